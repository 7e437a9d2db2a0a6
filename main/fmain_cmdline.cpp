/*
 * Fills the logon fields from arguments such as /D=sales through a table that pairs each prefix
 * with a member pointer.
 */
#include "main/fmain_cmdline.h"

#include <utility>

TkxCommandLineLogon ParseCommandLine(const QStringList& Arguments) {
    TkxCommandLineLogon L;
    const std::pair<QString, QString TkxCommandLineLogon::*> Prefixes[] = {
        {u"/U="_qs, &TkxCommandLineLogon::UserID}, {u"/PS="_qs, &TkxCommandLineLogon::Password},
        {u"/D="_qs, &TkxCommandLineLogon::DBName}, {u"/H="_qs, &TkxCommandLineLogon::Host},
        {u"/P="_qs, &TkxCommandLineLogon::Port},   {u"/S="_qs, &TkxCommandLineLogon::Schema},
    };
    for (const QString& Argument : Arguments) {
        const QString Upper = Argument.toUpper();
        for (const auto& [Prefix, Field] : Prefixes)
            if (Upper.startsWith(Prefix)) {
                // Cut from the original argument, not the upper-case copy, so "/ps=aB" gives "aB".
                L.*Field = Argument.mid(Prefix.size());
                break;
            }
    }
    return L;
}
