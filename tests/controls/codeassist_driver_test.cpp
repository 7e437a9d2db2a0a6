// Completion against the sandbox: a window with an editor and a query on its connection asks
// for completion the way it answers the editor's request, and the popup shows what the catalog
// holds.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "controls/kxcodeassist.h"
#include "controls/kxmemo.h"
#include "controls/kxsourceinfo.h"
#include "core/kxsub.h"
#include "core/kxsub_options.h"
#include "core/kxsub_quote.h"
#include "dbcapture.h"
#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fderror.h"
#include "platform/db/fdquery.h"
#include "platform/registry/regstore.h"
#include "platform/ui/messages.h"
#include "sqlfixture.h"
#include "testenv.h"

namespace {

// A window that answers its editors' completion requests; errors are kept as a message box
// would show them.
class TAssistWindow : public QWidget {
public:
    using QWidget::QWidget;
    TFDQuery* Query = nullptr;
    int Version = 0;
    QStringList Errors;

    bool event(QEvent* E) override {
        if (auto* M = TkxMessageEvent::As(E, WM_CODEASSIST)) {
            auto* Request = static_cast<TkxCodeAssistEvent*>(M);
            try {
                CodeAssist(Request->Memo(), this, *Query, u"ca_w"_qs, Version, false, false,
                           Request->Point());
            } catch (const EKxException& Ex) {
                Errors << Ex.Message();
            }
            return true;
        }
        return QWidget::event(E);
    }
};

// A stand-in for the window of a stored routine, holding an editor frame.
class TSourceWindow : public QWidget, public TkxSourceObjectInfo {
public:
    int Kind = 52;
    bool New = false;
    qint64 Oid = -1;
    int SourceObjType() const override { return Kind; }
    bool SourceIsNew() const override { return New; }
    qint64 SourceOid() const override { return Oid; }
};

class CodeAssistDriver : public kxtest::PgDatabaseTest {
protected:
    void SetUp() override {
        KX_REQUIRE_SERVER();
        PgDatabaseTest::SetUp();
        Conn().ExecSQL(u"CREATE SCHEMA ca_w"_qs);
        Conn().ExecSQL(u"SET search_path = ca_w"_qs);
        kxtest::RunSqlFile(Conn(), KX_FIXTURE("codeassist.sql"));
        TFDQuery V(&Conn());
        V.Open(u"SELECT current_setting('server_version_num')::int"_qs);
        const int Num = V.Fields(0).AsInteger();
        Version = Num / 10000 * 10000 + Num % 10000 * 100;
        Query = std::make_unique<TFDQuery>(&Conn());
        SavedOption = GlobalOption;
        SavedWords = GlobalReserveWords;
        {
            // The options as the program starts with no settings yet.
            QTemporaryDir Dir;
            TRegStore Store(Dir.path());
            LoadOptions(&Store);
        }
        GlobalReserveWords = {u"FROM"_qs, u"USER"_qs, u"WHERE"_qs, u"SELECT"_qs};
        MakeWindow(nullptr);
    }
    void TearDown() override {
        if (Memo) Memo->CloseCodeAssist();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Top.reset();
        Query.reset();
        GlobalOption = SavedOption;
        GlobalReserveWords = SavedWords;
        PgDatabaseTest::TearDown();
    }

    // The answering window, inside Outer when given; the editor is its child and owned by it.
    void MakeWindow(std::unique_ptr<QWidget> Outer) {
        if (Memo) Memo->CloseCodeAssist();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Top = Outer ? std::move(Outer) : std::make_unique<TAssistWindow>();
        Window = dynamic_cast<TAssistWindow*>(Top.get());
        if (!Window) Window = new TAssistWindow(Top.get());
        Window->Query = Query.get();
        Window->Version = Version;
        Top->resize(700, 420);
        Window->setGeometry(0, 0, 700, 420);
        Memo = new TkxMemo(Window, Window);
        Memo->setGeometry(0, 0, 680, 400);
        Top->show();
    }

    // The editor's text with the caret at its end, then Ctrl+Space.
    void Request(const QString& Text) {
        Memo->setText(Text);
        const int Last = Memo->lines() - 1;
        Memo->setCursorPosition(Last, int(Memo->text(Last).size()));
        QTest::keyClick(Memo, Qt::Key_Space, Qt::ControlModifier);
    }

    int PopupCount() const {
        int N = 0;
        for (auto* P : Top->findChildren<TkxCodeAssist*>())
            if (!P->Closed()) ++N;
        return N;
    }
    QString Line0() const { return Memo->text(0).remove(u'\r').remove(u'\n'); }

    int Version = 0;
    TkxOption SavedOption;
    QStringList SavedWords;
    std::unique_ptr<TFDQuery> Query;
    std::unique_ptr<QWidget> Top;
    TAssistWindow* Window = nullptr;
    TkxMemo* Memo = nullptr;
};

}  // namespace

TEST_F(CodeAssistDriver, EmptyWordListsObjectsThenKeyWords) {
    Request(u"SELECT * FROM "_qs);
    TkxCodeAssist* P = ActiveCodeAssist(Memo);
    ASSERT_NE(P, nullptr);
    EXPECT_TRUE(P->isVisible());
    EXPECT_EQ(P->model()->headerData(0, Qt::Horizontal).toString(), u"オブジェクト名"_qs);
    EXPECT_EQ(P->model()->headerData(1, Qt::Horizontal).toString(), u"タイプ"_qs);
    ASSERT_GE(P->ItemCount(), 3);
    EXPECT_EQ(P->Item(0)->SubItems().value(0), u"TABLE"_qs);
    EXPECT_EQ(P->Item(0)->ImageIndex(), 45);
    EXPECT_TRUE(P->Item(0)->isSelected());
    const int Last = P->ItemCount() - 1;
    EXPECT_EQ(P->Item(Last)->Caption(), u"SELECT"_qs);
    EXPECT_EQ(P->Item(Last)->SubItems().value(0), u"KEYWORD"_qs);
    EXPECT_EQ(P->Item(Last)->ImageIndex(), 10);

    // A second request while it is open does nothing.
    Request(u"SELECT * FROM "_qs);
    EXPECT_EQ(PopupCount(), 1);
    EXPECT_EQ(ActiveCodeAssist(Memo), P);
}

TEST_F(CodeAssistDriver, ColumnsWithTheStarFirstAndKeyImages) {
    Memo->setText(u"SELECT emp"_qs);
    Memo->setCursorPosition(0, 10);
    QTest::keyClick(Memo, '.');
    TkxCodeAssist* P = ActiveCodeAssist(Memo);
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(P->model()->headerData(0, Qt::Horizontal).toString(), u"列名"_qs);
    EXPECT_EQ(P->model()->headerData(1, Qt::Horizontal).toString(), u"データ型"_qs);
    ASSERT_EQ(P->ItemCount(), 6);
    const QStringList Names{u"*"_qs, u"empno"_qs, u"name"_qs, u"nation"_qs, u"sal"_qs, u"code"_qs};
    for (int I = 0; I < 6; ++I) EXPECT_EQ(P->Item(I)->Caption(), Names[I]);
    EXPECT_EQ(P->Item(1)->ImageIndex(), 46);
    EXPECT_EQ(P->Item(2)->ImageIndex(), -1);
    const auto Icon = [P](int Row) {
        return P->model()->index(Row, 0).data(Qt::DecorationRole).value<QIcon>();
    };
    EXPECT_FALSE(Icon(1).isNull());
    EXPECT_TRUE(Icon(2).isNull());
    EXPECT_EQ(P->Item(5)->SubItems().value(0), u"bpchar(4)"_qs);
    // The star goes in as it stands.
    QTest::keyClick(P, Qt::Key_Return);
    EXPECT_EQ(Line0(), u"SELECT emp.*"_qs);
}

TEST_F(CodeAssistDriver, ASingleMatchGoesInAtOnce) {
    // An alias of the statement, and a key word that must stay unquoted.
    Request(u"SELECT * FROM emp e WHERE e.nam"_qs);
    EXPECT_EQ(PopupCount(), 0);
    EXPECT_EQ(Line0(), u"SELECT * FROM emp e WHERE e.name"_qs);
    Request(u"SEL"_qs);
    EXPECT_EQ(Line0(), u"SELECT"_qs);
    EXPECT_EQ(ActiveCodeAssist(Memo), nullptr);
    // A capitalised table is quoted when it goes in.
    Request(u"SELECT * FROM MyT"_qs);
    EXPECT_EQ(Line0(), u"SELECT * FROM \"MyTable\""_qs);
}

// A word typed before the request narrows the statement; typing on filters what it fetched,
// and a prefix shortened past what it was narrowed by fetches again, so that no candidate goes
// missing. Names differing only in case, with blanks and outside ASCII are among them.
TEST_F(CodeAssistDriver, ANarrowedListIsFetchedAgainWhenThePrefixGetsShorter) {
    for (const char* Name : {"EMP", "Emp Ünïcode", "ſemp", "deptx"})
        Conn().ExecSQL(u"CREATE TABLE "_qs + QuoteRawIdent(QString::fromUtf8(Name)) + u" (id int)"_qs);
    Request(u"SELECT "_qs);
    TkxCodeAssist* Whole = ActiveCodeAssist(Memo);
    ASSERT_NE(Whole, nullptr);
    std::vector<TCodeAssistEntry> All;
    for (int I = 0; I < Whole->MatchCount(); ++I) All.push_back(Whole->Match(I));
    Memo->CloseCodeAssist();
    auto Expected = [&](const QString& Prefix) {
        QStringList Names;
        for (const TCodeAssistEntry& E : All)
            if (E.Caption.toUpper().startsWith(Prefix.toUpper())) Names << E.Caption + u' ' + E.SubItem;
        return Names;
    };
    auto Listed = [](TkxCodeAssist* P) {
        QStringList Names;
        for (int I = 0; I < P->MatchCount(); ++I) Names << P->Match(I).Caption + u' ' + P->Match(I).SubItem;
        return Names;
    };
    kxtest::TStatementCapture Sent;
    // The list statements run, by their parameters: the schema, then the bounds.
    auto Runs = [&] {
        std::vector<std::vector<std::optional<QByteArray>>> R;
        for (const auto& S : Sent.Sent)
            if (!S.Values.empty() && S.Values[0] == QByteArray("ca_w")) R.push_back(S.Values);
        Sent.Clear();
        return R;
    };

    Request(u"SELECT emp"_qs);
    TkxCodeAssist* P = ActiveCodeAssist(Memo);
    ASSERT_NE(P, nullptr);
    ASSERT_EQ(Runs().size(), 1u);
    EXPECT_LT(P->CandidateCount(), int(All.size()));
    EXPECT_EQ(Listed(P), Expected(u"EMP"_qs));
    EXPECT_GE(Listed(P).size(), 5);  // emp, EMP, Emp Ünïcode, the key's index and constraint

    struct TStep {
        char Key;  // 0: Backspace
        QString Prefix, Line;
        size_t Fetches;
    };
    const TStep Steps[] = {
        {'_', u"EMP_"_qs, u"SELECT emp_"_qs, 0}, {0, u"EMP"_qs, u"SELECT emp"_qs, 0},
        {0, u"EM"_qs, u"SELECT em"_qs, 0},       {0, u"E"_qs, u"SELECT e"_qs, 1},  // past the narrowed "EM"
        {0, QString(), u"SELECT "_qs, 1},                                          // everything
        {'d', u"d"_qs, u"SELECT d"_qs, 0},
    };
    for (const TStep& S : Steps) {
        SCOPED_TRACE(S.Line.toStdString());
        if (S.Key)
            QTest::keyClick(P, S.Key);
        else
            QTest::keyClick(P, Qt::Key_Backspace);
        ASSERT_EQ(ActiveCodeAssist(Memo), P);
        EXPECT_EQ(P->Buffer(), S.Prefix);
        EXPECT_EQ(Line0(), S.Line);
        const auto R = Runs();
        EXPECT_EQ(R.size(), S.Fetches);
        EXPECT_EQ(Listed(P), Expected(S.Prefix));
        if (S.Prefix.isEmpty()) {
            EXPECT_EQ(P->CandidateCount(), int(All.size()));
            ASSERT_FALSE(R.empty());
            EXPECT_EQ(R[0].size(), 1u);  // not narrowed
        }
    }
}

// Under the default options (upper-case names allowed) a name goes in bare unless the server would
// read it otherwise; key words never get quotes.
TEST_F(CodeAssistDriver, AcceptedNamesAreQuotedOnlyWhenNeededUnderTheDefaultOptions) {
    ASSERT_TRUE(GlobalOption.UseLowerName);
    ASSERT_TRUE(GlobalOption.CodeAssist);
    Conn().ExecSQL(u"CREATE TABLE my_table (id int)"_qs);
    Conn().ExecSQL(u"CREATE TABLE \"order-line\" (id int)"_qs);
    Conn().ExecSQL(u"CREATE TABLE 社員表 (id int)"_qs);
    Conn().ExecSQL(u"CREATE TABLE \"q\"\"t\" (id int)"_qs);
    Conn().ExecSQL(u"CREATE TABLE \"\"\"w1\"\"\" (id int)"_qs);
    struct {
        QString Typed, Result;
    } Cases[] = {
        {u"SELECT * FROM my_t"_qs, u"SELECT * FROM my_table"_qs},
        {u"SELECT * FROM myt"_qs, u"SELECT * FROM \"MyTable\""_qs},
        {u"SELECT * FROM ord"_qs, u"SELECT * FROM \"order-line\""_qs},
        {u"SELECT * FROM 社"_qs, u"SELECT * FROM 社員表"_qs},
        {u"SELECT * FROM q"_qs, u"SELECT * FROM \"q\"\"t\""_qs},
        {u"SELECT * FROM us"_qs, u"SELECT * FROM \"user\""_qs},  // a table named like a key word
        {u"SELECT * FROM my_table WHE"_qs, u"SELECT * FROM my_table WHERE"_qs},
        {u"SELECT * FROM emp e WHERE e.na"_qs, u"SELECT * FROM emp e WHERE e.name"_qs},
    };
    for (const auto& C : Cases) {
        Request(C.Typed);
        // A list of several goes in with the first row, the objects coming before the key words.
        if (TkxCodeAssist* P = ActiveCodeAssist(Memo)) QTest::keyClick(P, Qt::Key_Return);
        EXPECT_EQ(Line0(), C.Result) << C.Typed.toStdString();
        EXPECT_EQ(PopupCount(), 0);
    }
    // A catalog name that looks quoted is a name like any other.
    Request(u"SELECT * FROM "_qs);
    TkxCodeAssist* P = ActiveCodeAssist(Memo);
    ASSERT_NE(P, nullptr);
    int Row = -1;
    for (int I = 0; I < P->ItemCount(); ++I)
        if (P->Item(I)->Caption() == u"\"w1\""_qs) Row = I;
    ASSERT_GE(Row, 0);
    P->setCurrentItem(P->Item(Row));
    QTest::keyClick(P, Qt::Key_Return);
    EXPECT_EQ(Line0(), u"SELECT * FROM \"\"\"w1\"\"\""_qs);
}

TEST_F(CodeAssistDriver, NothingToShow) {
    Request(u"SELECT myfunc."_qs);
    EXPECT_EQ(PopupCount(), 0);
    Request(u"SELECT a.b.c.d.e"_qs);
    EXPECT_EQ(PopupCount(), 0);
    GlobalOption.CodeAssist = false;
    Request(u"SELECT emp."_qs);
    EXPECT_EQ(PopupCount(), 0);
}

TEST_F(CodeAssistDriver, LostPreparedStatementsArePreparedAgain) {
    Request(u"SELECT emp."_qs);
    ASSERT_NE(ActiveCodeAssist(Memo), nullptr);
    Memo->CloseCodeAssist();
    Conn().ExecSQL(u"DEALLOCATE ALL"_qs);
    Request(u"SELECT emp."_qs);
    ASSERT_NE(ActiveCodeAssist(Memo), nullptr);
    EXPECT_EQ(ActiveCodeAssist(Memo)->ItemCount(), 6);
}

TEST_F(CodeAssistDriver, AFailedLookupLeavesNoPopup) {
    Conn().ExecSQL(u"BEGIN"_qs);
    kxtest::FailTransaction(Conn());
    Request(u"SELECT emp."_qs);
    ASSERT_EQ(Window->Errors.size(), 1);
    EXPECT_FALSE(Window->Errors[0].isEmpty());
    EXPECT_EQ(PopupCount(), 0);
    EXPECT_EQ(ActiveCodeAssist(Memo), nullptr);
    Conn().ExecSQL(u"ROLLBACK"_qs);
    Request(u"SELECT emp."_qs);
    EXPECT_NE(ActiveCodeAssist(Memo), nullptr);
}

TEST_F(CodeAssistDriver, ARoutineWindowOffersItsArgumentsFirst) {
    Conn().ExecSQL(
        u"CREATE FUNCTION f(a int, OUT b text, INOUT c int) LANGUAGE sql AS $$ SELECT 'x'::text, 1 $$"_qs);
    TFDQuery O(&Conn());
    O.Open(u"SELECT 'ca_w.f(int, int)'::regprocedure::oid::bigint"_qs);
    // The answering editor frame sits inside the routine's window.
    auto Outer = std::make_unique<TSourceWindow>();
    TSourceWindow* Source = Outer.get();
    Source->Oid = O.Fields(0).AsVariant().toLongLong();
    MakeWindow(std::move(Outer));
    ASSERT_NE(static_cast<QWidget*>(Window), static_cast<QWidget*>(Source));

    auto Ask = [&] {
        Request(QString());
        return ActiveCodeAssist(Memo);
    };
    TkxCodeAssist* P = Ask();
    ASSERT_NE(P, nullptr);
    ASSERT_GE(P->ItemCount(), 4);
    const QStringList Args{u"a"_qs, u"b"_qs, u"c"_qs};
    for (int I = 0; I < 3; ++I) {
        EXPECT_EQ(P->Item(I)->Caption(), Args[I]);
        EXPECT_EQ(P->Item(I)->ImageIndex(), 80 + I);
    }
    EXPECT_EQ(P->Item(3)->SubItems().value(0), u"TABLE"_qs);
    P->Close();

    for (auto Change : {+[](TSourceWindow& S) { S.New = true; },
                        +[](TSourceWindow& S) {
                            S.New = false;
                            S.Kind = 54;
                            S.Oid = -1;
                        }}) {
        Change(*Source);
        P = Ask();
        ASSERT_NE(P, nullptr);
        EXPECT_EQ(P->Item(0)->SubItems().value(0), u"TABLE"_qs);
        P->Close();
    }
}
