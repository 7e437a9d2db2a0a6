/*
 * Turns an operating system version record into display text. GetOSInfoText puts the caller's
 * default into the result and passes it by reference to GetPlatformText or GetOSVersionText, which
 * overwrite it when they have an answer, so an unknown kind or value keeps the default.
 * GetWindowsName picks the product name by major and minor version and leaves version 10 to
 * GetWindows10Name, which goes by build number. The overloads at the end apply the same functions
 * to GlobalOSVersionInfo.
 */
#include "core/kxsub.h"
#include "core/kxsub_env.h"

bool IsServerOS(const TOSVersionInfo& V) {
    return V.IsWindows && !V.Workstation;
}

// Name is changed only for a Windows record; otherwise the caller's text stays.
void GetWindows10Name(const TOSVersionInfo& V, QString& Name) {
    if (!V.IsWindows) return;
    if (IsServerOS(V)) {
        // The builds between the two limits are the middle case: 17763 gives 2019, as does 20347,
        // while 20348 gives 2022.
        if (V.Build <= 17762)
            Name = u"Windows Server 2016"_qs;
        else if (V.Build > 20347)
            Name = u"Windows Server 2022"_qs;
        else
            Name = u"Windows Server 2019"_qs;
    } else {
        // Both systems report major version 10, so the build decides: 21999 is still Windows 10,
        // 22000 is Windows 11.
        Name = V.Build > 21999 ? u"Windows 11"_qs : u"Windows 10"_qs;
    }
}

QString GetWindowsName(const TOSVersionInfo& V, const QString& Default) {
    if (!V.IsWindows) return V.ProductName.isEmpty() ? Default : V.ProductName;
    const bool workstation = V.Workstation;
    switch (V.Major) {
        case 5:
            if (V.Minor == 0) return u"Windows 2000"_qs;
            if (V.Minor == 1) return u"Windows XP"_qs;
            if (V.Minor == 2) {
                // Version 5.2 is shared by the 64-bit workstation and the server, so the
                // workstation flag and the architecture have to decide together.
                if (workstation && V.CpuArchitecture == u"x86_64") return u"Windows XP"_qs;
                // The record does not tell the R2 release apart.
                return u"Windows Server 2003"_qs;
            }
            break;
        case 6:
            switch (V.Minor) {
                case 0:
                    return workstation ? u"Windows Vista"_qs : u"Windows Server 2008"_qs;
                case 1:
                    return workstation ? u"Windows 7"_qs : u"Windows Server 2008 R2"_qs;
                case 2:
                    return workstation ? u"Windows 8 以降"_qs : u"Windows Server 2012 以降"_qs;
                case 3:
                    return IsServerOS(V) ? u"Windows Server 2012 R2"_qs : u"Windows 8.1"_qs;
            }
            break;
        case 10: {
            // The default goes in as the starting value, because GetWindows10Name may leave its
            // argument alone.
            QString name = Default;
            GetWindows10Name(V, name);
            return name;
        }
    }
    return Default;
}

void GetPlatformText(const TOSVersionInfo& V, int Kind, QString& Text) {
    // An architecture outside these four leaves Text as it came in.
    if (Kind == 0) {
        const QString& arch = V.CpuArchitecture;
        if (arch == u"i386" || arch == u"arm")
            Text = u"32ビット"_qs;
        else if (arch == u"x86_64" || arch == u"arm64")
            Text = u"64ビット"_qs;
    } else if (Kind == 5) {
        if (V.IsWindows) Text = u"Windows"_qs;
    }
}

void GetOSVersionText(const TOSVersionInfo& V, int Kind, QString& Text) {
    switch (Kind) {
        case 1:
            Text = QString::number(V.Build);
            break;
        case 2:
            Text = QString::number(V.Major);
            break;
        case 3:
            Text = QString::number(V.Minor);
            break;
        case 4:
            Text = GetWindowsName(V, u"Unknown"_qs);
            break;
        case 6:
            Text = u"%1.%2"_qs.arg(V.ServicePackMajor).arg(V.ServicePackMinor);
            break;
        case 7:
            Text = QString::number(V.ServicePackMajor);
            break;
        case 8:
            Text = QString::number(V.ServicePackMinor);
            break;
        case 9:
            Text = u"%1.%2.%3"_qs.arg(V.Major).arg(V.Minor).arg(V.Build);
            break;
    }
}

QString GetOSInfoText(const TOSVersionInfo& V, int Kind, const QString& Default) {
    QString text = Default;
    if (Kind == 0 || Kind == 5)
        GetPlatformText(V, Kind, text);
    else
        GetOSVersionText(V, Kind, text);
    return text;
}

bool IsServerOS() {
    return IsServerOS(GlobalOSVersionInfo);
}

QString GetWindowsName(const QString& Default) {
    return GetWindowsName(GlobalOSVersionInfo, Default);
}

QString GetOSInfoText(int Kind, const QString& Default) {
    return GetOSInfoText(GlobalOSVersionInfo, Kind, Default);
}
