#pragma once
// SQL windows on connection windows of a real main window against the sandbox: a table t (a
// int) in public, a history folder of the test's own, and every message answered by a hook
// that records it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTemporaryDir>

#include <functional>

#include "controls/kxmemo.h"
#include "controls/kxstsbar.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "main/fobject_fixture.h"
#include "sqlexec/fsql.h"
#include "sqlexec/rmemo.h"
#include "sqlexec/sqlexec.h"

namespace kxtest {

class SqlWindowTest : public ConnectionWindow {
protected:
    void SetUp() override {
        SavedOption = GlobalOption;  // the main window loads the stored options over it
        ConnectionWindow::SetUp();
        if (HasFatalFailure() || !Main) return;
        SavedList = GlobalSQLLogList;
        GlobalSQLLogList.clear();
        GlobalOption.TempDir = Temp.path() + u"/temp/"_qs;
        GlobalOption.SQLBuf = 3;
        GlobalOption.UsePartial = false;
        GlobalOption.Encoding = 2;
        RegisterSqlExecWindows();
        SetMsgAnswerHook([this](const TkxMsgRequest& R) {
            Requests << R;
            return Answer ? Answer(R) : TkxMsgAnswer();
        });
        Conn().ExecSQL(u"CREATE TABLE public.t (a int)"_qs);
        Main->resize(1100, 800);
        Main->show();
        QApplication::setActiveWindow(Main.get());
    }
    void TearDown() override {
        SetMsgAnswerHook({});
        GlobalSQLLogList = SavedList;
        ConnectionWindow::TearDown();
        GlobalOption = SavedOption;
    }

    // An SQL window opened for O, as the main window's command opens it.
    TfrmSQL* Open(TfrmObject* O) {
        TfrmSQL* W = TfrmSQL::Create(O);
        EXPECT_TRUE(W);
        QApplication::processEvents();
        return W;
    }
    // The editor text replaced by Text (a change, as typing is), then run.
    static void Run(TfrmSQL* W, const QString& Text) {
        W->fraMemo->txtSQL->Lines.SetText(Text);
        W->actExecExecute();
        QApplication::processEvents();
    }
    static void CloseWindow(QWidget* W) {
        if (auto* Sub = qobject_cast<QMdiSubWindow*>(W->parentWidget()))
            Sub->close();
        else
            W->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QString Status() const { return Main->stsMain->PanelText(2); }
    QList<TkxMsgRequest> Take() {
        QList<TkxMsgRequest> R = Requests;
        Requests.clear();
        return R;
    }

    QTemporaryDir Temp;
    TkxOption SavedOption;
    QStringList SavedList;
    QList<TkxMsgRequest> Requests;
    std::function<TkxMsgAnswer(const TkxMsgRequest&)> Answer;
};

}  // namespace kxtest
