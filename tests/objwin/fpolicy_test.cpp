// The policy window on the family fixture, through a real main window and connection window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "controls/fddlexec.h"
#include "controls/kxcomctrls.h"
#include "controls/kxmemo.h"
#include "controls/kxstdctl.h"
#include "core/kxsub.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_quote.h"
#include "dbcapture.h"
#include "family_fixture.h"
#include "main/fmain.h"
#include "main/fobject.h"
#include "objwin/table/fpolicy.h"
#include "platform/db/fdquery.h"
#include "platform/exception.h"
#include "platform/ui/msgbox.h"

using namespace Qt::Literals::StringLiterals;

namespace {

class PolicyWindow : public ::testing::Test {
protected:
    void SetUp() override {
        KX_REQUIRE_SERVER();
        InitializeCoreServices();
        F = std::make_unique<kxtest::TFamilyDatabase>();
        Conn = F->Db.Connect();
        // Commit on every edit (the default): a compile is committed when it ends, so the
        // catalog reads and dumps of the test's own connection see it.
        Saved = GlobalOption;
        GlobalOption.UpdateToCommit = true;
        GlobalOption.ShowDDL = false;
        RegisterPolicyWindow();
        Main = std::make_unique<TfrmMain>();
        Main->resize(1100, 800);
        Main->show();
        QApplication::setActiveWindow(Main.get());
        const kxtest::PgServer& S = kxtest::Server();
        Window = new TfrmObject(Main.get(), S.host, S.port, F->Db.Name(), u"public"_s, S.user, S.password,
                                0x00F0CAA6);
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        for (TfrmDDLExec* D : TfrmDDLExec::OpenDialogs()) delete D;
        if (Main) Main->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Main.reset();
        RegisterDefinitionWindow(u"TfrmPolicy"_s, {});
        Conn.reset();
        F.reset();
        GlobalOption = Saved;
        FinalizeCoreServices();
    }

    TfrmPolicy* Open(const QString& Table, const QString& Name, TOpenMode Mode = omDefine) {
        auto* W = qobject_cast<TfrmPolicy*>(TfrmPolicy::Open(Window, u"s"_s, Name, Mode, Table));
        QCoreApplication::processEvents();
        return W;
    }
    // Compiles W, closing the execution dialog once it has finished.
    void Compile(TfrmPolicy* W) {
        auto* T = new QTimer(Main.get());
        T->setInterval(0);
        QObject::connect(T, &QTimer::timeout, [T] {
            const QList<TfrmDDLExec*> Open = TfrmDDLExec::OpenDialogs();
            if (Open.isEmpty() || Open.last()->btnCancel->text() != u"終了(&X)"_s) return;
            Open.last()->close();
            T->stop();
            T->deleteLater();
        });
        T->start();
        W->Compile(W);
        QCoreApplication::processEvents();
    }
    QString Scalar(const QString& Sql) {
        TFDQuery Q(Conn.get());
        Q.Open(Sql);
        return Q.Eof() ? u"(none)"_s : Q.Fields(0).AsString();
    }
    static QStringList CheckedItems(const TkxListView* L) {
        QStringList R;
        for (int I = 0; I < L->ItemCount(); ++I)
            if (L->Item(I)->Checked()) R << L->Item(I)->Caption();
        return R;
    }
    static TListItem* ItemOf(const TkxListView* L, const QString& Name) {
        for (int I = 0; I < L->ItemCount(); ++I)
            if (L->Item(I)->Caption() == Name) return L->Item(I);
        return nullptr;
    }

    std::unique_ptr<kxtest::TFamilyDatabase> F;
    std::unique_ptr<TFDConnection> Conn;
    std::unique_ptr<TfrmMain> Main;
    TfrmObject* Window = nullptr;
    TkxOption Saved;
};

TEST_F(PolicyWindow, ShowsThePolicyAndItsScriptsReplayToTheSameDump) {
    TfrmPolicy* W = Open(u"q"_s, u"p1"_s, omSource);
    ASSERT_NE(W, nullptr);
    EXPECT_TRUE(W->windowTitle().startsWith(u"POLICY - s.q.p1 @ "_s)) << W->windowTitle().toStdString();
    // Always the definition tab; the command is fixed; SELECT has no WITH CHECK.
    EXPECT_EQ(W->pagObject->currentWidget(), W->tabDefine);
    EXPECT_TRUE(W->rdoSelect->isChecked());
    EXPECT_FALSE(W->grpCommandType->isEnabled());
    EXPECT_TRUE(W->txtWithCheck->ReadOnly());
    EXPECT_TRUE(W->txtWithCheck->Lines.Text().isEmpty());
    EXPECT_EQ(W->txtSecurity->Lines.Text(), u"(id > 0)"_s);
    EXPECT_EQ(CheckedItems(W->lstUser), QStringList{F->Login});
    EXPECT_EQ(CheckedItems(W->lstRole), QStringList{F->Group});
    EXPECT_FALSE(W->Modified());
    // A second open brings the first window to the front and makes none.
    EXPECT_THROW(Open(u"q"_s, u"p1"_s), EAbort);

    TfrmPolicy* P2 = Open(u"q"_s, u"p2"_s);
    ASSERT_NE(P2, nullptr);
    EXPECT_TRUE(CheckedItems(P2->lstUser).isEmpty() && CheckedItems(P2->lstRole).isEmpty());

    // Scripts through the connection window, then dropped and replayed.
    const QStringList Before = F->Dump();
    struct TCase {
        QString Table, Name;
    } Cases[] = {{u"q"_s, u"p1"_s}, {u"q"_s, u"p2"_s}, {u"Mixed Case"_s, u"x.\"a\";drop/**/y;--"_s}};
    QString Script;
    for (const TCase& C : Cases) {
        QBuffer Buffer;
        Buffer.open(QIODevice::WriteOnly);
        const TScriptOutcome Outcome =
            Window->OutputScript(okPolicy, u"s"_s, C.Name, &Buffer, QString(), QString(), TOid(), C.Table);
        EXPECT_TRUE(Outcome.HasWriter && !Outcome.Failed) << C.Name.toStdString() << Outcome.Error.toStdString();
        const QByteArray Bytes = Buffer.data();
        Script += QString::fromUtf16(reinterpret_cast<const char16_t*>(Bytes.constData()), Bytes.size() / 2);
        Conn->ExecSQL(u"DROP POLICY "_s + QuoteRawIdent(C.Name) + u" ON s."_s + QuoteRawIdent(C.Table));
    }
    EXPECT_TRUE(Script.contains(u"AS RESTRICTIVE\r\nFOR SELECT\r\n"_s)) << Script.toStdString();
    EXPECT_NE(F->Dump(), Before);
    EXPECT_EQ(F->Replay(Script), QString());
    EXPECT_EQ(F->Dump(), Before);
}

TEST_F(PolicyWindow, CompileAltersRecreatesAndCreates) {
    // Unchecking every role gives the policy to PUBLIC.
    TfrmPolicy* W = Open(u"q"_s, u"p1"_s);
    ASSERT_NE(W, nullptr);
    ItemOf(W->lstUser, F->Login)->SetChecked(false);
    ItemOf(W->lstRole, F->Group)->SetChecked(false);
    W->SetModified(true);
    {
        kxtest::TStatementCapture Capture;
        Compile(W);
        const auto Sent = Capture.Starting({u"ALTER"_s});
        ASSERT_EQ(Sent.size(), 1u);
        EXPECT_EQ(Sent[0].Text, u"ALTER POLICY \"p1\" ON \"s\".\"q\"\nTO PUBLIC\nUSING (\n(id > 0)\n)"_s);
    }
    EXPECT_EQ(Scalar(u"SELECT array_to_string(roles, ',') FROM pg_policies WHERE policyname = 'p1'"_s), u"public"_s);
    EXPECT_FALSE(W->Modified());
    EXPECT_TRUE(CheckedItems(W->lstUser).isEmpty());

    // From the source tab, unchanged: dropped and created again, the same as before.
    TfrmPolicy* P2 = Open(u"q"_s, u"p2"_s);
    ASSERT_NE(P2, nullptr);
    const QStringList Before = F->Dump();
    P2->pagObject->setCurrentWidget(P2->tabSource);
    QCoreApplication::processEvents();
    ASSERT_EQ(P2->pagObject->currentWidget(), P2->tabSource);
    EXPECT_TRUE(P2->txtSource->Lines.Text().startsWith(u"CREATE POLICY \"p2\" ON \"s\".\"q\"\r\nFOR ALL\r\n"_s));
    {
        kxtest::TStatementCapture Capture;
        Compile(P2);
        EXPECT_EQ(Capture.Starting({u"DROP"_s}).size(), 1u);
        EXPECT_EQ(Capture.Starting({u"CREATE"_s}).size(), 1u);
    }
    EXPECT_EQ(F->Dump(), Before);

    // A new one: validation first, then CREATE, and the window becomes the policy's.
    TfrmPolicy* N = Open(u"q"_s, QString());
    ASSERT_NE(N, nullptr);
    EXPECT_EQ(N->windowTitle(), u"POLICY - 新規"_s);
    EXPECT_FALSE(N->pagObject->isTabVisible(N->pagObject->indexOf(N->tabSource)));
    {
        TkxMsgAnswerScope Answers;
        kxtest::TStatementCapture Capture;
        EXPECT_THROW(N->Compile(N), EAbort);
        ASSERT_EQ(Answers.Requests.size(), 1);
        EXPECT_EQ(Answers.Requests[0].Text, u"名前を入力して下さい。"_s);
        EXPECT_TRUE(Capture.Starting({u"CREATE"_s}).empty());
    }
    N->txtName->setText(u"pn"_s);
    N->rdoSelect->click();
    ItemOf(N->lstUser, F->Login)->SetChecked(true);
    N->txtSecurity->Lines.SetText(u"id > 0"_s);
    Compile(N);
    EXPECT_EQ(Scalar(u"SELECT cmd || ' ' || array_to_string(roles, ',') || ' ' || qual FROM pg_policies "
                     "WHERE policyname = 'pn'"_s),
              u"SELECT "_s + F->Login + u" (id > 0)"_s);
    EXPECT_FALSE(N->IsNew());
    EXPECT_TRUE(N->windowTitle().startsWith(u"POLICY - s.q.pn @ "_s));
}

TEST_F(PolicyWindow, DeleteSpaceAndMissing) {
    const QString Hostile = u"x.\"a\";drop/**/y;--"_s;
    TfrmPolicy* W = Open(u"Mixed Case"_s, Hostile);
    ASSERT_NE(W, nullptr);

    // Space toggles every selected item once, the focused one by the list itself.
    TkxListView* L = W->lstRole->ItemCount() >= 2 ? W->lstRole : W->lstUser;
    ASSERT_GE(L->ItemCount(), 2);
    L->setFocus();
    L->Item(0)->SetSelected(true);
    L->Item(1)->SetSelected(true);
    L->setCurrentIndex(L->model()->index(1, 0));
    L->Item(0)->SetSelected(true);
    const bool A = L->Item(0)->Checked(), B = L->Item(1)->Checked();
    QKeyEvent Press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, u" "_s);
    QApplication::sendEvent(L, &Press);
    EXPECT_NE(L->Item(0)->Checked(), A);
    EXPECT_NE(L->Item(1)->Checked(), B);
    EXPECT_TRUE(W->Modified());
    W->SetModified(false);

    {
        TkxMsgAnswer Yes;
        Yes.Button = IDYES;
        TkxMsgAnswerScope Answers(Yes);
        kxtest::TStatementCapture Capture;
        W->actDelete->trigger();
        QCoreApplication::processEvents();
        const auto Sent = Capture.Starting({u"DROP"_s});
        ASSERT_EQ(Sent.size(), 1u);
        EXPECT_EQ(Sent[0].Text, u"DROP POLICY \"x.\"\"a\"\";drop/**/y;--\" ON \"s\".\"Mixed Case\""_s);
        ASSERT_EQ(Answers.Requests.size(), 2);
        EXPECT_TRUE(Answers.Requests[0].CheckCaptions.isEmpty());
        EXPECT_EQ(Answers.Requests[1].Text, u"オブジェクトが削除されました。"_s);
    }
    EXPECT_EQ(Scalar(u"SELECT count(*) FROM pg_policies WHERE tablename = 'Mixed Case'"_s), u"0"_s);

    // A missing policy: the message in a window, nothing at all in a script.
    {
        TkxMsgAnswerScope Answers;
        EXPECT_THROW(Open(u"q"_s, u"nosuch"_s), EAbort);
        ASSERT_EQ(Answers.Requests.size(), 1);
        EXPECT_EQ(Answers.Requests[0].Text, u"定義情報を読み込めませんでした。"_s);
        EXPECT_EQ(Answers.Requests[0].Flags & MB_ICONMASK, unsigned(MB_ICONERROR));
    }
    {
        TkxMsgAnswerScope Answers;
        QBuffer Buffer;
        Buffer.open(QIODevice::WriteOnly);
        Window->OutputScript(okPolicy, u"s"_s, u"nosuch"_s, &Buffer, QString(), QString(), TOid(), u"q"_s);
        EXPECT_TRUE(Buffer.data().isEmpty());
        for (const TkxMsgRequest& R : Answers.Requests) EXPECT_NE(R.Text, u"定義情報を読み込めませんでした。"_s);
    }
}

}  // namespace
