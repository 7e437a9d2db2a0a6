// What a user sees right after logging on: the login schema's objects listed at once and the
// list header in the connection's colour, through the command-line logon and the dialog.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

#include "controls/kxCommonData.h"
#include "controls/kxcomctrls.h"
#include "controls/kxstdctl.h"
#include "controls/kxstsbar.h"
#include "fobject_fixture.h"
#include "main/flogon.h"
#include "main/fmain.h"
#include "main/fmain_cmdline.h"
#include "main/fobject.h"
#include "pgfixture.h"
#include "platform/ui/application.h"

namespace {

using kxtest::ConnectionWindow;

class FirstScreen : public ConnectionWindow {
protected:
    void SetUp() override {
        ConnectionWindow::SetUp();
        if (IsSkipped()) return;
        Conn().ExecSQL(u"CREATE TABLE \"Sales\".orders (id int PRIMARY KEY)"_qs);
        Conn().ExecSQL(u"CREATE TABLE \"Sales\".\"Line Items\" (id int)"_qs);
        Conn().ExecSQL(u"CREATE TABLE public.elsewhere (id int)"_qs);
        SetShowExceptionRoutine([this](std::exception_ptr Error) { Errors << ExceptionText(Error); });
    }
    void TearDown() override {
        SetShowExceptionRoutine({});
        ConnectionWindow::TearDown();
    }

    // The command line as the program receives it.
    TfrmObject* LogonFromCommandLine(const QString& Schema) {
        const kxtest::PgServer& S = kxtest::Server();
        const TkxCommandLineLogon L =
            ParseCommandLine({u"/U="_qs + S.user, u"/PS="_qs + S.password, u"/D="_qs + Database().Name(),
                              u"/H="_qs + S.host, u"/P="_qs + S.port, u"/S="_qs + Schema});
        EXPECT_TRUE(TfrmLogon::ShowWindow(L.Host, L.Port, L.DBName, L.Schema, L.UserID, L.Password, true));
        EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
        return dynamic_cast<TfrmObject*>(Main->CurrentForm());
    }

    // The logon dialog filled with the sandbox's values and confirmed, its colour box untouched.
    TfrmObject* LogonThroughTheDialog(const QString& Schema) {
        const kxtest::PgServer& S = kxtest::Server();
        QPointer<TfrmLogon> Seen;
        QTimer Timer;
        QObject::connect(&Timer, &QTimer::timeout, [&] {
            auto* D = qobject_cast<TfrmLogon*>(QApplication::activeModalWidget());
            if (!D || D == Seen) return;
            Seen = D;
            D->txtUserID->setText(S.user);
            D->txtPassword->setText(S.password);
            D->txtDatabase->setText(Database().Name());
            D->txtHost->setText(S.host);
            D->txtPort->setText(S.port);
            D->txtSchema->setText(Schema);
            D->btnOk->click();
        });
        Timer.start(10);
        Main->Form()->findChild<QAction*>(u"actDBLogon"_qs)->trigger();
        EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
        return dynamic_cast<TfrmObject*>(Main->CurrentForm());
    }

    static QStringList Captions(TfrmObject* W) {
        QStringList Out;
        for (int I = 0; I < W->lstObject->ItemCount(); ++I) Out << W->lstObject->Item(I)->Caption();
        return Out;
    }

    QStringList Errors;
};

TEST_F(FirstScreen, TheLogonListsTheObjectsOfTheNodeItSelects) {
    // The login schema's node is selected and its objects listed without a click, by the
    // command-line logon and by the dialog alike, with the options as they load.
    for (bool Dialog : {false, true}) {
        SCOPED_TRACE(Dialog ? "dialog" : "command line");
        TfrmObject* W = Dialog ? LogonThroughTheDialog(u"Sales"_qs) : LogonFromCommandLine(u"Sales"_qs);
        ASSERT_NE(W, nullptr);
        ASSERT_NE(W->lstTree->currentItem(), nullptr);
        EXPECT_EQ(W->lstTree->currentItem()->text(0), u"Sales"_qs);
        const QStringList Listed = Captions(W);
        EXPECT_TRUE(Listed.contains(u"orders"_qs)) << Listed.join(u", ").toStdString();
        EXPECT_TRUE(Listed.contains(u"Line Items"_qs)) << Listed.join(u", ").toStdString();
        EXPECT_TRUE(Listed.contains(u"orders_pkey"_qs)) << Listed.join(u", ").toStdString();
        EXPECT_FALSE(Listed.contains(u"elsewhere"_qs));
        EXPECT_EQ(Main->stsMain->PanelText(2),
                  QString::number(Listed.size()) + u"個のオブジェクトがあります。"_qs);
        W->close();
    }

    // Objects first, then schemas: the root is selected and lists the whole database.
    GlobalOption.TreeSort = 1;
    TfrmObject* W = LogonFromCommandLine(u"Sales"_qs);
    ASSERT_NE(W, nullptr);
    ASSERT_NE(W->lstTree->currentItem(), nullptr);
    EXPECT_EQ(W->lstTree->currentItem()->parent(), nullptr);
    EXPECT_TRUE(Captions(W).contains(u"elsewhere"_qs));
}

}  // namespace

namespace {

// Rows whose keys in the sort column are equal come in name order, whatever order the server
// sends them in (here the order of creation) and however often the list is filled.
TEST_F(FirstScreen, EqualSortKeysKeepNameOrderOnEveryFill) {
    Conn().ExecSQL(u"DROP TABLE \"Sales\".orders, \"Sales\".\"Line Items\""_qs);
    for (const char* Sql :
         {"CREATE TABLE \"Sales\".zeta (id int)", "CREATE TABLE \"Sales\".orders (id int PRIMARY KEY)",
          "CREATE TABLE \"Sales\".alpha (id int)", "CREATE INDEX alpha_idx ON \"Sales\".alpha (id)",
          "CREATE TABLE \"Sales\".mid (id int)"})
        Conn().ExecSQL(QString::fromUtf8(Sql));
    TfrmObject* W = Logon(u"Sales"_qs);
    auto Rows = [W] {
        QStringList Out;
        for (int I = 0; I < W->lstObject->ItemCount(); ++I) {
            const TListItem* It = W->lstObject->Item(I);
            Out << It->Caption() + u"/"_qs + It->SubItems().value(1);
        }
        return Out;
    };
    struct Case {
        int SortKey;
        QStringList Expected;
    };
    const Case Cases[] = {
        {3,
         {u"orders_pkey/CONSTRAINT"_qs, u"alpha_idx/INDEX"_qs, u"orders_pkey/INDEX"_qs, u"alpha/TABLE"_qs,
          u"mid/TABLE"_qs, u"orders/TABLE"_qs, u"zeta/TABLE"_qs}},
        {-3,
         {u"alpha/TABLE"_qs, u"mid/TABLE"_qs, u"orders/TABLE"_qs, u"zeta/TABLE"_qs, u"alpha_idx/INDEX"_qs,
          u"orders_pkey/INDEX"_qs, u"orders_pkey/CONSTRAINT"_qs}},
        // Equal names: the schema, then the kind decide.
        {1,
         {u"alpha/TABLE"_qs, u"alpha_idx/INDEX"_qs, u"mid/TABLE"_qs, u"orders/TABLE"_qs,
          u"orders_pkey/CONSTRAINT"_qs, u"orders_pkey/INDEX"_qs, u"zeta/TABLE"_qs}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.SortKey);
        W->lstObject->SetSortKey(C.SortKey);
        for (int Fill = 0; Fill < 3; ++Fill) {
            W->ShowObject(false);
            EXPECT_EQ(Rows().join(u", ").toStdString(), C.Expected.join(u", ").toStdString());
        }
    }
}

}  // namespace

namespace {

// A logon that names no colour paints the find box and the list header in the default colour,
// the button face, never in an unset (black) one.
TEST_F(FirstScreen, TheListHeaderTakesTheDefaultColourWhenNoneIsChosen) {
    const QColor Face = QApplication::palette().color(QPalette::Button);
    for (bool Dialog : {false, true}) {
        SCOPED_TRACE(Dialog ? "dialog" : "command line");
        TfrmObject* W = Dialog ? LogonThroughTheDialog(u"Sales"_qs) : LogonFromCommandLine(u"Sales"_qs);
        ASSERT_NE(W, nullptr);
        for (QWidget* Panel : {W->pnlFind, W->pnlListHeader})
            EXPECT_EQ(Panel->palette().color(QPalette::Window).name().toStdString(),
                      Face.name().toStdString())
                << Panel->objectName().toStdString();
        W->close();
    }
}

}  // namespace
