#pragma once
// Runs a generated statement list on a connection as the DDL execution window ends its
// statements: at lines that are exactly ";", all in one transaction.

#include <QString>
#include <QStringList>

#include "platform/db/fdconnection.h"

namespace kxtest {

// The error text, or empty when the whole list committed; a failure rolls everything back.
inline QString RunStatements(TFDConnection& C, const QStringList& Lines) {
    QStringList Statement;
    C.StartTransaction();
    try {
        for (const QString& L : Lines) {
            if (L != u";") {
                Statement << L;
                continue;
            }
            C.ExecSQL(Statement.join(u'\n'));
            Statement.clear();
        }
        C.Commit();
    } catch (const std::exception& E) {
        C.Rollback();
        const QString Message = QString::fromUtf8(E.what());
        return Message.isEmpty() ? QStringLiteral("failed") : Message;
    }
    return QString();
}

}  // namespace kxtest
