#pragma once
// Roles a test made on the cluster (roles are cluster-wide): dropped with what they own.

#include <gtest/gtest.h>

#include <QStringList>
#include <QThread>

#include "platform/db/fdconnection.h"
#include "platform/db/fderror.h"

namespace kxtest {

// Runs SQL, which changes a row of a catalog that the whole cluster shares (a role, a tablespace's
// privileges), again after a short pause when a test running beside this one changed the same
// row at that moment ("tuple concurrently updated", SQLSTATE XX000). Other errors raise.
inline void ExecSharedCatalog(TFDConnection& C, const QString& SQL) {
    for (int Try = 0;; ++Try) {
        try {
            C.ExecSQL(SQL);
            return;
        } catch (const EFDDBEngineException& E) {
            if (Try >= 40 || E.SQLState() != QStringLiteral("XX000")) throw;
            QThread::msleep(20 + 10 * Try);
        }
    }
}

// Drops the roles Names (quoted) and what they own, as the superuser connection Super; a
// failure fails the test.
inline void DropTestRoles(TFDConnection& Super, const QStringList& Names) {
    if (Names.isEmpty()) return;
    try {
        Super.ExecSQL(QStringLiteral("RESET ROLE"));
        ExecSharedCatalog(Super, QStringLiteral("DROP OWNED BY ") + Names.join(QStringLiteral(", ")) +
                                     QStringLiteral(" CASCADE"));
        ExecSharedCatalog(Super, QStringLiteral("DROP ROLE ") + Names.join(QStringLiteral(", ")));
    } catch (const EFDException& E) {
        ADD_FAILURE() << E.what();
    }
}

}  // namespace kxtest
