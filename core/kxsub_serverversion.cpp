/*
 * Turns the server's version text, or the number libpq reports, into one comparable DBVer number.
 * ServerIdentityOf runs the text through GetVersionToken and VersionNumberOfToken, then looks for
 * the flavour and platform words in the whole text.
 */
#include "core/kxsub_serverversion.h"

#include <QStringList>

namespace {

// "11beta2" -> "11.0": the marker becomes "." and the token ends with a "0" after it.
QString CutMarker(const QString& Token, const QString& Marker) {
    // At lies before the marker and stays valid after the replacement. For "9.6rc1" it is 3: the
    // text becomes "9.6.1", its first 4 characters "9.6." remain, and "0" is added.
    const int At = Token.indexOf(Marker);
    if (At < 0) return Token;
    QString T = Token;
    T.replace(Marker, u"."_qs);
    return T.left(At + 1) + u'0';
}

}  // namespace

QString GetVersionToken(const QString& VersionText) {
    const int Start = VersionText.indexOf(u' ');
    if (Start < 0) return QString();
    int End = -1;
    for (int I = Start + 1; I < VersionText.size(); ++I)
        if (VersionText.at(I) == u',' || VersionText.at(I) == u' ') {
            End = I;
            break;
        }
    if (End < 0) return QString();
    QString Token = VersionText.mid(Start + 1, End - Start - 1);
    Token = CutMarker(CutMarker(Token, u"beta"_qs), u"rc"_qs);
    const QStringList Parts = Token.split(u'.');
    if (Parts.size() > 3) Token = Parts.mid(0, 3).join(u'.');
    return Token;
}

int VersionNumberOfToken(const QString& Token) {
    if (Token.isEmpty()) return 999999;
    const QStringList Parts = Token.split(u'.');
    // "9.6.24" gives 90000 + 600 + 24 = 90624, and "15.4" gives 150400.
    static constexpr int Weights[] = {10000, 100, 1};
    int Number = 0;
    for (int I = 0; I < Parts.size() && I < 3; ++I) {
        bool Ok = false;
        const int Part = Parts.at(I).toInt(&Ok);
        // 999999 compares above real versions; an empty part, as in "15.", ends here too.
        if (!Ok || Part < 0) return 999999;
        Number += Part * Weights[I];
    }
    return Number;
}

TServerIdentity ServerIdentityOf(const QString& VersionText) {
    TServerIdentity Id;
    Id.DBVer = VersionNumberOfToken(GetVersionToken(VersionText));
    Id.PostgresPlus = VersionText.contains(u"EnterpriseDB"_qs, Qt::CaseInsensitive);
    Id.LinuxVer = VersionText.contains(u"linux"_qs);
    return Id;
}

int DBVerOfServerVersion(int ServerVersion) {
    // Unknown is 0 here, unlike the 999999 of the text route.
    if (ServerVersion <= 0) return 0;
    // From 10 on the number is major * 10000 + minor; before it already had the DBVer form.
    if (ServerVersion >= 100000) return ServerVersion / 10000 * 10000 + ServerVersion % 10000 * 100;
    return ServerVersion;
}
