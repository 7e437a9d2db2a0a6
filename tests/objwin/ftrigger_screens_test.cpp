// Screen grabs of the trigger and rule windows on the family fixture, on a real X server, for
// a reviewer's eye. The outer test starts a private X server and runs the inner one there; the
// grabs go to build/screenshots/.

#include <gtest/gtest.h>

#include <QDir>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QProcess>

#include "controls/kxmemo.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_msg.h"
#include "ftrigger_fixture.h"
#include "objwin/table/findex.h"
#include "objwin/table/fpolicy.h"
#include "testenv.h"
#include "xvfb.h"

namespace {

TEST(TriggerRuleScreens, OnAnXServer) {
    KX_REQUIRE_SERVER();
    kxtest::RunOnXServer(QStringLiteral("TriggerRuleScreensInner.*"));
}

// Runs only inside the outer test, on its X server.
class TriggerRuleScreensInner : public kxtest::TFamilyWindows {
protected:
    void SetUp() override {
        if (qEnvironmentVariable("KX_SCREENS_DIR").isEmpty())
            GTEST_SKIP() << "run by TriggerRuleScreens.OnAnXServer";
        TFamilyWindows::SetUp();
    }
    void Grab(QWidget* Form, const QString& Name) {
        ASSERT_NE(Form, nullptr) << Name.toStdString();
        QWidget* Frame = Form->parentWidget() ? Form->parentWidget() : Form;
        for (int I = 0; I < 20; ++I) QCoreApplication::processEvents();
        const QPixmap P = Frame->grab();
        EXPECT_FALSE(P.isNull());
        EXPECT_TRUE(P.save(QDir(qEnvironmentVariable("KX_SCREENS_DIR")).filePath(Name)));
    }
};

TEST_F(TriggerRuleScreensInner, TheTwoWindows) {
    TkxMsgAnswerScope Answers;
    Grab(Open<TfrmTrigger>(okTrigger, QStringLiteral("t"), QStringLiteral("trg_after_update")),
         QStringLiteral("trigger.png"));
    Grab(Open<TfrmRule>(okRule, QStringLiteral("q"), QStringLiteral("r1")), QStringLiteral("rule.png"));
}

TEST_F(TriggerRuleScreensInner, IndexAndPolicyWindows) {
    TkxMsgAnswerScope Answers;
    RegisterIndexWindow();
    RegisterPolicyWindow();
    Grab(Open<TfrmIndex>(okIndex, QString(), QStringLiteral("i1")), QStringLiteral("index.png"));
    Grab(TfrmPolicy::Open(W, QStringLiteral("s"), QStringLiteral("p1"), omDefine, QStringLiteral("q")),
         QStringLiteral("policy.png"));
    RegisterDefinitionWindow(QStringLiteral("TfrmIndex"), {});
    RegisterDefinitionWindow(QStringLiteral("TfrmPolicy"), {});
}

}  // namespace
