#pragma once
// Roles a test made on the cluster (roles are cluster-wide): dropped with what they own.

#include <gtest/gtest.h>

#include <QStringList>

#include "platform/db/fdconnection.h"
#include "platform/db/fderror.h"

namespace kxtest {

// Drops the roles Names (quoted) and what they own, as the superuser connection Super; a
// failure fails the test.
inline void DropTestRoles(TFDConnection& Super, const QStringList& Names) {
    if (Names.isEmpty()) return;
    try {
        Super.ExecSQL(QStringLiteral("RESET ROLE"));
        Super.ExecSQL(QStringLiteral("DROP OWNED BY ") + Names.join(QStringLiteral(", ")) +
                      QStringLiteral(" CASCADE"));
        Super.ExecSQL(QStringLiteral("DROP ROLE ") + Names.join(QStringLiteral(", ")));
    } catch (const EFDException& E) {
        ADD_FAILURE() << E.what();
    }
}

}  // namespace kxtest
