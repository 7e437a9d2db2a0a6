// Screen grabs of the view window on the views fixture, on a real X server, for a reviewer's
// eye: the definition tab with its options opened, and the explain tab. The grabs go to
// build/screenshots/.

#include <gtest/gtest.h>

#include <QDir>
#include <QPixmap>
#include <QTabWidget>
#include <QToolButton>

#include "core/kxsub_kinds.h"
#include "core/kxsub_msg.h"
#include "objwin/table/fview.h"
#include "testenv.h"
#include "views_parts_fixture.h"
#include "xvfb.h"

namespace {

TEST(ViewScreens, OnAnXServer) {
    KX_REQUIRE_SERVER();
    kxtest::RunOnXServer(QStringLiteral("ViewScreensInner.*"));
}

// Runs only inside the outer test, on its X server.
class ViewScreensInner : public kxtest::TViewsPartsWindows {
protected:
    void SetUp() override {
        if (qEnvironmentVariable("KX_SCREENS_DIR").isEmpty()) GTEST_SKIP() << "run by ViewScreens.OnAnXServer";
        TViewsPartsWindows::SetUp();
        RegisterViewWindow();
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

TEST_F(ViewScreensInner, OptionsAndPlan) {
    TkxMsgAnswerScope Answers;
    auto* V = Open<TfrmView>(okView, QStringLiteral("s"), QStringLiteral("v_opt"));
    ASSERT_NE(V, nullptr);
    V->btnOptionOpener->click();
    EXPECT_EQ(V->pnlFieldTop->height(), 100);
    Grab(V, QStringLiteral("view_options.png"));
    V->pagObject->setCurrentWidget(V->tabExplan);
    Grab(V, QStringLiteral("view_explain.png"));
    EXPECT_TRUE(Answers.Requests.isEmpty());
}

}  // namespace
