// The wait that the core services install: Escape during a running statement cancels it,
// and other input meanwhile is held back.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "core/kxsub.h"
#include "pgfixture.h"
#include "platform/db/fderror.h"
#include "platform/db/fdconnection.h"

namespace {

class EscapeCancelTest : public kxtest::PgDatabaseTest {
protected:
    void SetUp() override {
        InitializeCoreServices();
        PgDatabaseTest::SetUp();
    }
    void TearDown() override {
        PgDatabaseTest::TearDown();
        FinalizeCoreServices();
    }
};

TEST_F(EscapeCancelTest, EscapeStopsARunningStatementAndOtherKeysWait) {
    QLineEdit edit;
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    // Typed while the statement runs: the letter must not reach the edit, Escape must stop it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    // Through the window, as the window system delivers keys.
    QTimer::singleShot(200, &edit, [&edit] {
        QTest::keyClick(edit.windowHandle(), Qt::Key_A);
        QTest::keyClick(edit.windowHandle(), Qt::Key_Escape);
    });
    QString state;
    try {
        Conn().ExecSQL(QStringLiteral("SELECT pg_sleep(30)"));
    } catch (const EFDDBEngineException& e) {
        state = e.SQLState();
    }
    EXPECT_EQ(state, u"57014"_qs) << "the statement was not cancelled";
    EXPECT_TRUE(edit.text().isEmpty()) << "input reached a window while the statement ran";
    // The connection goes on.
    EXPECT_NO_THROW(Conn().ExecSQL(QStringLiteral("SELECT 1")));
}

}  // namespace
