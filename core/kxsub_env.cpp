/*
 * Answers questions about file encodings, the PostgreSQL folder, name case and date literals. Only
 * GetPgInstallDir keeps its result, in GlobalPgInstallDir; the other functions work from their
 * arguments and, for lower-casing, the system locale.
 */
#include "core/kxsub_env.h"

#include <QLocale>

#include "core/kxreg.h"
#include "core/kxsub.h"
#include "platform/encoding/encoding.h"

const TEncoding* GetFileEncoding(int Encoding) {
    // The higher bits are masked off: 0x102 selects UTF-8, as 2 does.
    switch (Encoding & 0xFF) {
        case 1:
            return TEncoding::UTF7();
        case 2:
            return TEncoding::UTF8();
        case 3:
            return TEncoding::Unicode();
        case 4:
            return TEncoding::BigEndianUnicode();
        default:
            return TEncoding::ANSI();
    }
}

QString EncodeByFileEncoding(const QString& S, int Encoding) {
    const TEncoding* encoding = GetFileEncoding(Encoding);
    return encoding->GetString(encoding->GetBytes(S));
}

void GetPgInstallDir(TRegStore* MachineStore) {
    if (!GlobalPgInstallDir.isEmpty()) return;
    // A value that is missing or of another type reads as empty.
    TkxRegistry reg(nullptr, MachineStore);
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    reg.SetAccess(KEY_READ);
    // The first open only tests that the key exists; the second moves on to the key that is read.
    if (reg.OpenKeyReadOnly(u"\\SOFTWARE\\PostgreSQL"_qs) &&
        reg.OpenKeyReadOnly(u"\\SOFTWARE\\PostgreSQL Global Development Group\\PostgreSQL"_qs))
        GlobalPgInstallDir = reg.GetString(u"Location"_qs, QString());
    // Also tried when the first place exists but its Location is empty.
    if (GlobalPgInstallDir.isEmpty() && reg.OpenKeyReadOnly(u"\\SOFTWARE\\PostgreSQL\\Installations"_qs)) {
        QStringList names;
        reg.GetKeyNames(names);
        // Takes the last name in the order GetKeyNames returns, without comparing versions.
        if (!names.isEmpty() &&
            reg.OpenKeyReadOnly(u"\\SOFTWARE\\PostgreSQL\\Installations\\"_qs + names.last()))
            GlobalPgInstallDir = reg.GetString(u"Base Directory"_qs, QString());
    }
}

QString ApplyNameCase(const QString& S, bool UseLowerName) {
    return UseLowerName ? S : QLocale::system().toLower(S);
}

QString GetMinDateTimeLiteral(const QString& DateFormat) {
    if (DateFormat == u"yy/MM/dd") return u"00/01/01 00:00:00"_qs;
    // Day and month are both 01, so either order gives the same text.
    if (DateFormat == u"MM/dd/yy" || DateFormat == u"dd/MM/yy") return u"01/01/00 00:00:00"_qs;
    if (DateFormat == u"MM/dd/yyyy" || DateFormat == u"dd/MM/yyyy") return u"01/01/2000 00:00:00"_qs;
    return u"2000/01/01 00:00:00"_qs;
}
