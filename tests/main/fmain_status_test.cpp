// The main window's status texts from a real connection window: the object counts as the list's
// selection changes, and the timeout warning when libpq speaks Japanese.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QMdiArea>
#include <QTcpServer>
#include <QTest>
#include <QTreeWidget>

#include <clocale>
#include <string>

#include "controls/kxcomctrls.h"
#include "controls/kxstsbar.h"
#include "core/kxsub_msg.h"
#include "fobject_fixture.h"
#include "platform/db/fderror.h"
#include "platform/exception.h"
#include "platform/ui/application.h"

namespace {

using kxtest::ConnectionWindow;

TEST_F(ConnectionWindow, TheStatusCountsTheSelectedObjectsAsTheUserClicks) {
    // The last two names come already quoted for SQL: one keeps its capitals and space, the other
    // doubles the inner quote and so names a"q. The four tables are the 4 in the counts below.
    for (const char* Name : {"emp", "dept", "\"Mixed Case\"", "\"a\"\"q\""})
        Conn().ExecSQL(u"CREATE TABLE \"Sales\".%1 (id int)"_qs.arg(QString::fromLatin1(Name)));
    GlobalOption.ShowTable = true;
    GlobalOption.ShowLevel1 = true;
    GlobalOption.Progress = false;
    TfrmObject* W = Logon(u"Sales"_qs);
    Main->show();
    SelectKind(W, u"Sales"_qs, u"TABLE"_qs);
    ASSERT_EQ(W->lstObject->ItemCount(), 4);
    EXPECT_EQ(Main->stsMain->PanelText(2), u"4個のオブジェクトがあります。"_qs);

    auto Click = [W](int Row, Qt::KeyboardModifiers Keys) {
        // visualRect answers in viewport coordinates, so the click has to go to the viewport and
        // not to the list itself.
        const QRect R = W->lstObject->visualRect(W->lstObject->model()->index(Row, 0));
        QTest::mouseClick(W->lstObject->viewport(), Qt::LeftButton, Keys, R.center());
    };
    Click(0, Qt::NoModifier);
    EXPECT_EQ(Main->stsMain->PanelText(2), u"4個中 1個のオブジェクトを選択中。"_qs);
    Click(2, Qt::ControlModifier);
    EXPECT_EQ(Main->stsMain->PanelText(2), u"4個中 2個のオブジェクトを選択中。"_qs);
    // The shift click extends from row 2 to row 3 while row 0 stays selected, so 1 + 2 gives 3.
    Click(3, Qt::ShiftModifier);
    EXPECT_EQ(Main->stsMain->PanelText(2), u"4個中 3個のオブジェクトを選択中。"_qs);
    // Nothing selected again: back to the plain count.
    W->lstObject->clearSelection();
    EXPECT_EQ(Main->stsMain->PanelText(2), u"4個のオブジェクトがあります。"_qs);
}

// LC_MESSAGES (and LANGUAGE) set for libpq's own texts while it lives.
class TMessageLocale {
public:
    explicit TMessageLocale(const char* Name) : FLanguage(qgetenv("LANGUAGE")) {
        // A null name only queries the locale. The result is copied into a string because a later
        // setlocale call may overwrite the buffer it points to.
        const char* Was = std::setlocale(LC_MESSAGES, nullptr);
        FWas = Was ? Was : "C";
        // A set LANGUAGE takes precedence over LC_MESSAGES in gettext, so it has to go for the
        // requested locale to decide.
        qunsetenv("LANGUAGE");
        FSet = std::setlocale(LC_MESSAGES, Name) != nullptr;
    }
    ~TMessageLocale() {
        std::setlocale(LC_MESSAGES, FWas.c_str());
        // A null array means the variable was not set before, and then it stays unset.
        if (!FLanguage.isNull()) qputenv("LANGUAGE", FLanguage);
    }
    TMessageLocale(const TMessageLocale&) = delete;
    TMessageLocale& operator=(const TMessageLocale&) = delete;
    bool Set() const { return FSet; }

private:
    std::string FWas;
    QByteArray FLanguage;
    bool FSet = false;
};

TEST_F(ConnectionWindow, ATimeoutInJapaneseShowsTheTimeoutWarning) {
    TMessageLocale Japanese("ja_JP.UTF-8");
    ASSERT_TRUE(Japanese.Set()) << "the ja_JP.UTF-8 locale is not generated";
    // The system completes the TCP connection for a listening socket, but nothing here ever writes
    // a reply, so the client waits until its login timeout ends.
    QTcpServer Silent;
    ASSERT_TRUE(Silent.listen(QHostAddress::LocalHost));
    const QString Port = QString::number(Silent.serverPort());
    // libpq itself answers in Japanese here.
    {
        TFDConnection C;
        C.Params().SetValue(u"Server"_qs, u"127.0.0.1"_qs);
        C.Params().SetValue(u"Port"_qs, Port);
        C.Params().SetValue(u"Database"_qs, u"x"_qs);
        C.Params().SetValue(u"User_Name"_qs, u"u"_qs);
        C.Params().SetValue(u"LoginTimeout"_qs, u"2"_qs);
        try {
            C.Open();
            ADD_FAILURE() << "connected to a silent listener";
        } catch (const EKxException& E) {
            EXPECT_TRUE(E.Message().contains(u"タイムアウト期間が過ぎました"_qs))
                << E.Message().toStdString();
        }
    }
    TfrmObject::LoginTimeout = 2;
    TkxMsgAnswerScope Msg;
    // The constructor itself throws, so there is no window to delete.
    EXPECT_THROW(new TfrmObject(Main.get(), u"127.0.0.1"_qs, Port, u"x"_qs, u"s"_qs, u"u"_qs, u"p"_qs, 0),
                 EAbort);
    // Restored before the first ASSERT, which would leave the test on failure and keep the short
    // timeout in this static member.
    TfrmObject::LoginTimeout = 15;
    ASSERT_EQ(Msg.Requests.size(), 1);
    EXPECT_EQ(Msg.Requests[0].Text, u"タイムアウト時間が過ぎました。"_qs);
    EXPECT_EQ(Main->cmbDBName()->count(), 0);
    EXPECT_TRUE(Main->mdiArea()->subWindowList().isEmpty());
}

}  // namespace
