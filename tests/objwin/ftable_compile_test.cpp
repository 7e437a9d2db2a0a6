// The table window's compile on twin databases: each edit is made in the real window on A
// (offscreen, ShowDDL off, CloseDDL on) and its reference statement runs on B; the dumps and
// the rows of both are compared. ALTER of changed cells, the re-create decision from the grid,
// the error stop, the rebuild through a copy, its rollback and its refusals.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QTabWidget>

#include <algorithm>
#include <functional>
#include <memory>

#include "controls/fddlexec.h"
#include "controls/kxgrid.h"
#include "controls/kxmemo.h"
#include "controls/kxstdctl.h"
#include "core/kxsub.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "dbcapture.h"
#include "ddlsteps.h"
#include "family_fixture.h"
#include "main/fmain.h"
#include "main/fobject.h"
#include "objwin/objwin.h"
#include "objwin/table/ftable.h"
#include "objwin/table/ftable_alter.h"
#include "objwin/table/rstorage.h"
#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/ui/application.h"
#include "platform/ui/msgbox.h"
#include "sqlexec/rmemo.h"
#include "sqlfixture.h"
#include "table_ddl_fixture.h"

using namespace Qt::StringLiterals;

[[maybe_unused]] static void PrintTo(const QString& S, std::ostream* Os) {
    *Os << '"' << S.toStdString() << '"';
}
#define EXPECT_LINES(A, B) EXPECT_EQ((A).join(u'\n').toStdString(), (B).join(u'\n').toStdString())

namespace {

// app.t for the ALTER table, app.f for the rebuild (serial and now() defaults, a check, a
// "Mixed Case" column, indexes, a trigger, a grant, comments, another table's key), rf for the
// refusals.
const QString Fixture =
    u"CREATE SCHEMA app;"
    u"CREATE TABLE app.t (id integer CONSTRAINT pk_t PRIMARY KEY, name varchar(20), note text, qty integer);"
    u"COMMENT ON TABLE app.t IS 'テーブル';"
    u"INSERT INTO app.t VALUES (1, 'a', 'abc', NULL), (2, 'O''Brien', '12', 3);"
    u"CREATE TABLE app.f (id serial PRIMARY KEY, code text DEFAULT 'x' NOT NULL,"
    u" amount numeric(10,2) CONSTRAINT f_amount_check CHECK (amount >= 0), gone text, \"Mixed Case\" text,"
    u" made timestamp DEFAULT now());"
    u"COMMENT ON COLUMN app.f.code IS '''コード''';"
    u"CREATE INDEX f_code ON app.f (code);"
    u"CREATE INDEX f_gone ON app.f (gone) WHERE gone <> 'x';"
    u"CREATE FUNCTION app.tf() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NEW; END $$;"
    u"CREATE TRIGGER tr1 BEFORE UPDATE ON app.f FOR EACH ROW EXECUTE FUNCTION app.tf();"
    u"CREATE TABLE app.o (x integer CONSTRAINT o_f_fk REFERENCES app.f (id));"
    u"INSERT INTO app.f (code, amount, gone, \"Mixed Case\", made) VALUES"
    u" ('a', 1.5, 'g1', 'M', '2024-01-05 10:11:12'), ('b''c', 2, NULL, NULL, '2024-01-06');"
    u"INSERT INTO app.o VALUES (1);"
    u"GRANT SELECT ON app.f TO PUBLIC;"
    u"CREATE SCHEMA rf;"
    u"CREATE TABLE rf.t_del (a integer, b text);"
    u"CREATE VIEW rf.\"v w\" AS SELECT a FROM rf.t_del;"
    u"CREATE TABLE rf.pt (a integer) PARTITION BY RANGE (a);"
    u"CREATE TABLE rf.pt1 PARTITION OF rf.pt FOR VALUES FROM (0) TO (10);"_s;

QString Blanks(int N) {
    return QString(N, u' ');
}

// Counts the refresh messages (0x8002) a connection window gets while it lives.
// The options the compile tests run under.
void SetCompileOptions() {
    GlobalOption.UpdateToCommit = true;
    GlobalOption.ShowDDL = false;
    GlobalOption.CloseDDL = true;
    GlobalOption.BackupData = true;
    GlobalOption.SaveBeforeSrc = GlobalOption.SaveAfterSrc = false;
}

// Closes the dialogs and the main window, the options given back before the window stores them
// for the tests after these.
void CloseCompileWindows(TfrmMain* Main, const TkxOption& Saved) {
    for (TfrmDDLExec* D : TfrmDDLExec::OpenDialogs()) delete D;
    GlobalOption = Saved;
    {
        TkxMsgAnswerScope Answers(TkxMsgAnswer{IDNO, {}, {}});
        if (Main) Main->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct TRefreshCount : QObject {
    QObject* Window;
    int N = 0;
    explicit TRefreshCount(QObject* W) : Window(W) { Window->installEventFilter(this); }
    ~TRefreshCount() override { Window->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* E) override {
        if (int(E->type()) == 0x8002) ++N;
        return false;
    }
};

class TableCompile : public ::testing::Test {
protected:
    void SetUp() override {
        KX_REQUIRE_SERVER();
        InitializeCoreServices();
        A = std::make_unique<kxtest::TPgTempDatabase>(u"kxtca"_s);
        B = std::make_unique<kxtest::TPgTempDatabase>(u"kxtcb"_s);
        CA = A->Connect();
        CB = B->Connect();
        for (const QString& S : kxtest::SplitSqlScript(Fixture)) {
            CA->ExecSQL(S);
            CB->ExecSQL(S);
        }
        RegisterObjWinWindows();
        Main = std::make_unique<TfrmMain>();
        // The options as the main window read them; given back before it stores them.
        Saved = GlobalOption;
        Main->resize(1100, 800);
        Main->show();
        // After the main window, which loads the options.
        GlobalOption.UseLowerName = false;
        SetCompileOptions();  // each compile is committed where the dumps see it
        const kxtest::PgServer& S = kxtest::Server();
        W = new TfrmObject(Main.get(), S.host, S.port, A->Name(), u"app"_s, S.user, S.password, 0x00F0CAA6);
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        CloseCompileWindows(Main.get(), Saved);
        Main.reset();
        CA.reset();
        CB.reset();
        A.reset();
        B.reset();
        FinalizeCoreServices();
    }

    TfrmTable* Open(const QString& Schema, const QString& Name, TOpenMode Mode = omDefine) {
        QWidget* Form = W->OpenObject(okTable, Schema, Name, Mode, false, 0, TOid(), QString());
        QCoreApplication::processEvents();
        return qobject_cast<TfrmTable*>(Form);
    }
    // The window's compile as the command runs it; the DDL it sent, in order.
    static QStringList Compile(TfrmTable* T) {
        kxtest::TStatementCapture Sent;
        T->SetModified(true);
        RunGuarded([T] { T->Compile(T); });
        TfrmDDLExec::WaitProc();
        QStringList R;
        for (const QString& S : Sent.Texts())
            for (const char* Word : {"ALTER ", "COMMENT ", "CREATE ", "DROP ", "INSERT ", "GRANT "})
                if (S.startsWith(QLatin1String(Word))) R << S;
        return R;
    }
    // Closes the execution dialog once its run has ended (it stays open after errors); Before
    // looks at it first.
    void CloseWhenDone(std::function<void(TfrmDDLExec&)> Before = {}) {
        kxtest::EveryTick(Main.get(), [Before] {
            TfrmDDLExec* F = kxtest::LastDDLDialog();
            if (!F || F->Running() || F->btnCancel->text() != u"終了(&X)"_s) return false;
            if (Before) Before(*F);
            // Refused while the window is busy outside an event loop of its own: again later.
            return F->close();
        });
    }
    // Edits leave the in-place editor first, as a click elsewhere does.
    static void SetCell(TfrmTable* T, int Col, int Row, const QString& Text) {
        T->grdColumn->SetEditorMode(false);
        T->grdColumn->SetCells(Col, Row, Text);
    }
    // "列の削除" on Row.
    static void DeleteColumn(TfrmTable* T, int Row) {
        T->grdColumn->SetEditorMode(false);
        T->grdColumn->SetRow(Row);
        T->btnColDeleteClick();
    }
    // Types a new column into the input row, which becomes a data row above a new input row.
    static void AddColumn(TfrmTable* T, const QStringList& Cells) {
        TkxStringGrid* G = T->grdColumn;
        G->SetEditorMode(false);
        const int Row = G->RowCount() - 1;
        for (int C = 0; C < Cells.size(); ++C) G->SetCells(C, Row, Cells[C]);
        G->SetRowCount(Row + 2);
        for (int C = 0; C < G->ColCount(); ++C) {
            G->SetCells(C, Row + 1, QString());
            G->SetObjects(C, Row + 1, nullptr);
        }
    }
    // The dumps of both schemas and their rows agree.
    void ExpectTwins(const QString& Rows = QString()) {
        EXPECT_LINES(kxtest::DumpSchema(*A, u"app"_s), kxtest::DumpSchema(*B, u"app"_s));
        if (!Rows.isEmpty()) {
            EXPECT_EQ(Scalar(*CA, Rows), Scalar(*CB, Rows));
        }
    }
    static QString Scalar(TFDConnection& C, const QString& Sql) {
        TFDQuery Q(&C);
        Q.Open(Sql);
        return Q.Fields(0).AsString();
    }
    static QString Tables(TFDConnection& C) {
        return Scalar(C, u"SELECT string_agg(relname, ',' ORDER BY relname) FROM pg_class "
                         u"WHERE relnamespace = 'app'::regnamespace AND relkind = 'r'"_s);
    }

    TkxOption Saved;
    std::unique_ptr<kxtest::TPgTempDatabase> A, B;
    std::unique_ptr<TFDConnection> CA, CB;
    std::unique_ptr<TfrmMain> Main;
    TfrmObject* W = nullptr;
};

const QString TRows = u"SELECT string_agg(t::text, ';' ORDER BY id) FROM app.t t"_s;

// Each edit of app.t sends exactly the ALTER statements of its cells, and A then equals B after
// the reference statement.
TEST_F(TableCompile, AlterStatementsOfChangedCells) {
    TkxMsgAnswerScope Answers(TkxMsgAnswer{IDYES, {}, {}});
    TfrmTable* T = Open(u"app"_s, u"t"_s);
    ASSERT_NE(T, nullptr);
    struct TCase {
        const char* What;
        std::function<void()> Edit;
        QStringList Sent;
        QString Reference;
    };
    const QString Alter = u"ALTER TABLE app.t\n"_s;
    const QList<TCase> Cases = {
        {"size 40", [&] { SetCell(T, 3, 2, u"40"_s); },
         {Alter + u"    ALTER COLUMN name"_s + Blanks(27) + u" TYPE character varying(40)"_s},
         u"ALTER TABLE app.t ALTER COLUMN name TYPE varchar(40)"_s},
        {"size 60 and rename",
         [&] {
             SetCell(T, 3, 2, u"60"_s);
             SetCell(T, 1, 2, u"title"_s);
         },
         {Alter + u"    ALTER COLUMN name"_s + Blanks(27) + u" TYPE character varying(60)"_s,
          u"ALTER TABLE app.t RENAME COLUMN name TO title"_s},
         u"ALTER TABLE app.t ALTER COLUMN name TYPE varchar(60); ALTER TABLE app.t RENAME name TO title"_s},
        {"add memo", [&] { AddColumn(T, {{}, u"memo"_s, u"text"_s, {}, u"1"_s, u"'x'"_s}); },
         {Alter + u"ADD COLUMN memo"_s + Blanks(27) + u" text DEFAULT 'x' NOT NULL"_s},
         u"ALTER TABLE app.t ADD COLUMN memo text DEFAULT 'x' NOT NULL"_s},
        {"qty not null and default 0",
         [&] {
             CA->ExecSQL(u"UPDATE app.t SET qty = 0 WHERE qty IS NULL"_s);
             CB->ExecSQL(u"UPDATE app.t SET qty = 0 WHERE qty IS NULL"_s);
             SetCell(T, 4, 4, u"1"_s);
             SetCell(T, 5, 4, u"0"_s);
         },
         {Alter + u"    ALTER COLUMN qty"_s + Blanks(28) + u" SET NOT NULL"_s,
          Alter + u"    ALTER COLUMN qty"_s + Blanks(28) + u" SET DEFAULT 0"_s},
         u"ALTER TABLE app.t ALTER qty SET NOT NULL, ALTER qty SET DEFAULT 0"_s},
        {"qty default emptied", [&] { SetCell(T, 5, 4, QString()); },
         {Alter + u"    ALTER COLUMN qty"_s + Blanks(28) + u" DROP DEFAULT "_s},
         u"ALTER TABLE app.t ALTER qty DROP DEFAULT"_s},
        {"key (id, title)",
         [&] {
             SetCell(T, 0, 2, u"1"_s);
             SetCell(T, 4, 2, u"1"_s);
         },
         {u"ALTER TABLE app.t DROP CONSTRAINT pk_t"_s, Alter + u"    ALTER COLUMN title"_s + Blanks(26) + u" SET NOT NULL"_s,
          u"ALTER TABLE app.t ADD CONSTRAINT pk_t\nPRIMARY KEY (id, title)"_s},
         u"ALTER TABLE app.t DROP CONSTRAINT pk_t, ALTER title SET NOT NULL, ADD CONSTRAINT pk_t PRIMARY KEY (id, title)"_s},
        {"key off",
         [&] {
             SetCell(T, 0, 1, QString());
             SetCell(T, 0, 2, QString());
         },
         {u"ALTER TABLE app.t DROP CONSTRAINT pk_t"_s}, u"ALTER TABLE app.t DROP CONSTRAINT pk_t"_s},
        {"comments",
         [&] {
             T->txtComment->setText(QString());
             SetCell(T, 6, 3, u"メモ"_s);
         },
         {u"COMMENT ON TABLE app.t IS ''"_s, u"COMMENT ON COLUMN app.t.note IS 'メモ'"_s},
         u"COMMENT ON TABLE app.t IS ''; COMMENT ON COLUMN app.t.note IS 'メモ'"_s},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        C.Edit();
        EXPECT_FALSE(NeedsCreate(T->TableState()));
        EXPECT_LINES(Compile(T), C.Sent);
        for (const QString& S : kxtest::SplitSqlScript(C.Reference)) CB->ExecSQL(S);
        ExpectTwins(TRows);
        EXPECT_FALSE(T->Modified());
    }
    EXPECT_TRUE(T->PKCol.isEmpty());
}

// A cast the server refuses fails and nothing is applied; the edit stays in the window.
TEST_F(TableCompile, RefusedCastAppliesNothing) {
    TfrmTable* T = Open(u"app"_s, u"t"_s);
    ASSERT_NE(T, nullptr);
    SetCell(T, 2, 3, u"integer"_s);
    SetCell(T, 3, 2, u"40"_s);
    TkxMsgAnswerScope Answers(TkxMsgAnswer{IDYES, {}, {}});
    kxtest::DDLAtStop(Main.get(), [](TfrmDDLExec& F) { F.close(); });
    const QStringList Sent = Compile(T);
    ASSERT_GE(Sent.size(), 1);
    EXPECT_EQ(Sent[0], u"ALTER TABLE app.t\n    ALTER COLUMN name"_s + Blanks(27) + u" TYPE character varying(40)"_s);
    EXPECT_TRUE(Sent.contains(u"ALTER TABLE app.t\n    ALTER COLUMN note"_s + Blanks(27) + u" TYPE integer"_s));
    ExpectTwins(TRows);
    EXPECT_EQ(T->grdColumn->Cells(2, 3), u"integer"_s);
    EXPECT_TRUE(T->Modified());
}

// The grid decides a re-create: a move, a delete, an insert or two added columns; one added at
// the end or a rename is an ALTER.
TEST_F(TableCompile, ReCreateDecisionFromTheGrid) {
    TkxMsgAnswerScope Answers(TkxMsgAnswer{IDNO, {}, {}});
    TfrmTable* T = Open(u"app"_s, u"t"_s);
    ASSERT_NE(T, nullptr);
    struct TCase {
        const char* What;
        std::function<void(TkxStringGrid*)> Edit;
        bool ReCreate;
    };
    const QList<TCase> Cases = {
        {"move",
         [T](TkxStringGrid* G) {
             G->SetEditorMode(false);
             G->SetRow(2);
             T->actColUpExecute();
         },
         true},
        {"delete", [T](TkxStringGrid*) { DeleteColumn(T, 3); }, true},
        {"insert",
         [T](TkxStringGrid* G) {
             G->SetEditorMode(false);
             G->SetRow(2);
             T->btnColInsertClick();
             SetCell(T, 1, 2, u"x"_s);
             SetCell(T, 2, 2, u"text"_s);
         },
         true},
        {"two added",
         [T](TkxStringGrid*) {
             AddColumn(T, {{}, u"x"_s, u"text"_s});
             AddColumn(T, {{}, u"y"_s, u"text"_s});
         },
         true},
        {"one added", [T](TkxStringGrid*) { AddColumn(T, {{}, u"x"_s, u"text"_s}); }, false},
        {"rename", [T](TkxStringGrid*) { SetCell(T, 1, 3, u"memo"_s); }, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        T->LoadDefine();
        C.Edit(T->grdColumn);
        EXPECT_EQ(NeedsCreate(T->TableState()), C.ReCreate);
    }
    // Without the copy the loss question comes first; No sends nothing and keeps the edit.
    GlobalOption.BackupData = false;
    T->LoadDefine();
    DeleteColumn(T, 3);
    EXPECT_TRUE(Compile(T).isEmpty());
    ASSERT_FALSE(Answers.Requests.isEmpty());
    EXPECT_TRUE(Answers.Requests.last().Text.startsWith(u"テーブルを再作成する為、既存のデータは全て失われます。"_s))
        << Answers.Requests.last().Text.toStdString();
    EXPECT_EQ(Answers.Requests.last().Flags, unsigned(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2));
    EXPECT_EQ(T->grdColumn->Cells(1, 3), u"qty"_s);
    ExpectTwins(TRows);
}

// Size, SET NOT NULL over NULLs and a comment in one compile: closing at the stop applies
// nothing; 継続 applies the other two.
TEST_F(TableCompile, ErrorStopAndContinue) {
    TkxMsgAnswerScope Answers(TkxMsgAnswer{IDYES, {}, {}});
    TfrmTable* T = Open(u"app"_s, u"t"_s);
    ASSERT_NE(T, nullptr);
    auto Edit = [T] {
        SetCell(T, 3, 2, u"40"_s);
        SetCell(T, 4, 4, u"1"_s);
        SetCell(T, 6, 3, u"メモ"_s);
    };
    Edit();
    kxtest::DDLAtStop(Main.get(), [](TfrmDDLExec& F) { F.close(); });
    EXPECT_EQ(Compile(T).size(), 2);  // the stop at the second statement
    ExpectTwins(TRows);
    EXPECT_TRUE(T->Modified());

    kxtest::DDLAtStop(Main.get(), [](TfrmDDLExec& F) { F.btnOK->click(); });
    CloseWhenDone();
    EXPECT_EQ(Compile(T).size(), 3);
    CB->ExecSQL(u"ALTER TABLE app.t ALTER name TYPE varchar(40)"_s);
    CB->ExecSQL(u"COMMENT ON COLUMN app.t.note IS 'メモ'"_s);
    ExpectTwins(TRows);
}

const QString FRows =
    u"SELECT string_agg(format('%s|%s|%s|%s|%s', id, code, amount, \"Mixed Case\", made), ';' ORDER BY id) "
    u"FROM app.f"_s;

// app.f without a column equals DROP COLUMN on B: rows, dependents, grants, the serial and the
// other table's key once. The index on the removed column fails after the core; 継続 commits
// without it. No CASCADE or COMMIT is sent, and the copy is gone after the commit.
TEST_F(TableCompile, RebuildWithoutAColumnEqualsDropColumn) {
    TkxMsgAnswerScope Answers(TkxMsgAnswer{IDYES, {}, {}});
    TfrmTable* T = Open(u"app"_s, u"f"_s);
    ASSERT_NE(T, nullptr);
    DeleteColumn(T, 4);  // gone
    ASSERT_TRUE(NeedsCreate(T->TableState()));
    kxtest::DDLAtStop(Main.get(), [](TfrmDDLExec& F) { F.btnOK->click(); });
    CloseWhenDone();
    const QStringList Sent = Compile(T);
    EXPECT_FALSE(Sent.join(u'\n').contains(u"CASCADE"_s));
    EXPECT_EQ(Sent.filter(u"o_f_fk"_s).size(), 2);  // dropped and added once
    EXPECT_TRUE(Sent.last().startsWith(u"DROP TABLE app.\"f_"_s)) << Sent.last().toStdString();
    CB->ExecSQL(u"ALTER TABLE app.f DROP COLUMN gone"_s);
    ExpectTwins(FRows);
    EXPECT_EQ(Tables(*CA), Tables(*CB));
    EXPECT_FALSE(T->Modified());
    EXPECT_EQ(T->grdColumn->RowCount(), 7);
}

// Two added columns re-create app.f; it equals ADD COLUMN on B, the new columns with their
// defaults; a typed default is quoted, the loaded now() is not sent again.
TEST_F(TableCompile, RebuildWithTwoColumnsEqualsAddColumn) {
    GlobalOption.DefaultAutoQuote = true;
    TkxMsgAnswerScope Answers(TkxMsgAnswer{IDYES, {}, {}});
    TfrmTable* T = Open(u"app"_s, u"f"_s);
    ASSERT_NE(T, nullptr);
    AddColumn(T, {{}, u"x1"_s, u"text"_s, {}, {}, u"abc"_s});
    AddColumn(T, {{}, u"x2"_s, u"numeric"_s, u"5,1"_s, u"1"_s, u"12.5"_s});
    const QStringList Sent = Compile(T);
    EXPECT_TRUE(Answers.Requests.isEmpty()) << Answers.Requests.value(0).Text.toStdString();
    const QString Create = Sent.filter(u"CREATE TABLE app.f\n"_s).value(0);
    EXPECT_TRUE(Create.contains(u"    x1"_s + Blanks(29) + u" text DEFAULT 'abc',"_s)) << Create.toStdString();
    EXPECT_TRUE(Create.contains(u" numeric(5,1) DEFAULT 12.5 NOT NULL"_s)) << Create.toStdString();
    EXPECT_TRUE(Create.contains(u" timestamp without time zone DEFAULT now()"_s)) << Create.toStdString();
    CB->ExecSQL(u"ALTER TABLE app.f ADD COLUMN x1 text DEFAULT 'abc', ADD COLUMN x2 numeric(5,1) DEFAULT 12.5 NOT NULL"_s);
    ExpectTwins(FRows + u" UNION ALL SELECT string_agg(x1 || x2, ';' ORDER BY id) FROM app.f"_s);
    EXPECT_EQ(Tables(*CA), Tables(*CB));
}

// A failure before the dependents rolls the whole re-create back once the run returns, also with
// the stop off: the message, the table unchanged, no copy, the edits kept.
TEST_F(TableCompile, FailedCoreRollsBack) {
    TkxMsgAnswerScope Answers(TkxMsgAnswer{IDYES, {}, {}});
    TfrmTable* T = Open(u"app"_s, u"t"_s);
    ASSERT_NE(T, nullptr);
    for (const bool StopOff : {true, false}) {
        SCOPED_TRACE(StopOff ? "stop off" : "継続");
        Answers.Requests.clear();
        T->LoadDefine();
        DeleteColumn(T, 4);              // qty
        SetCell(T, 2, 3, u"integer"_s);  // note over 'abc'
        if (StopOff)
            kxtest::DDLErrorStopOff(Main.get());
        else
            kxtest::DDLAtStop(Main.get(), [](TfrmDDLExec& F) { F.btnOK->click(); });
        bool Logged = false;
        CloseWhenDone([&Logged](TfrmDDLExec& F) {
            Logged = F.txtLog->text().contains(u"エラーが発生したため、テーブルの再作成はロールバックされました。"_s);
        });
        Compile(T);
        EXPECT_TRUE(Logged);
        ASSERT_FALSE(Answers.Requests.isEmpty());
        EXPECT_EQ(Answers.Requests.last().Text, u"エラーが発生したため、テーブルの再作成はロールバックされました。"_s);
        EXPECT_EQ(Answers.Requests.last().Flags & 0xF0u, unsigned(MB_ICONERROR));
        ExpectTwins(TRows);
        EXPECT_EQ(Tables(*CA), Tables(*CB));
        EXPECT_EQ(T->grdColumn->Cells(2, 3), u"integer"_s);
        EXPECT_TRUE(T->Modified());
    }
}

// The row policy tab sends its switch; after the commit a refused drop of the copy is shown,
// the copy stays, and the window still reloads and the object lists are told.
TEST_F(TableCompile, PolicySwitchAndARefusedCopyDrop) {
    TkxMsgAnswerScope Answers(TkxMsgAnswer{IDYES, {}, {}});
    TfrmTable* T = Open(u"app"_s, u"t"_s);
    ASSERT_NE(T, nullptr);
    T->pagObject->setCurrentWidget(T->tabPolicy);
    QCoreApplication::processEvents();
    T->chkPolicyEnable->setChecked(true);
    EXPECT_LINES(Compile(T), QStringList{u"ALTER TABLE \"app\".\"t\" ENABLE ROW LEVEL SECURITY"_s});
    CB->ExecSQL(u"ALTER TABLE app.t ENABLE ROW LEVEL SECURITY"_s);
    ExpectTwins(TRows);

    auto Super = A->ConnectSuperuser();
    Super->ExecSQL(u"CREATE FUNCTION public.no_copy_drop() RETURNS event_trigger LANGUAGE plpgsql AS $$ "
                   u"BEGIN IF EXISTS (SELECT FROM pg_event_trigger_dropped_objects() WHERE object_name LIKE 't\\_%') "
                   u"THEN RAISE EXCEPTION 'copies stay'; END IF; END $$"_s);
    Super->ExecSQL(u"CREATE EVENT TRIGGER no_copy_drop ON sql_drop EXECUTE FUNCTION public.no_copy_drop()"_s);
    T->pagObject->setCurrentWidget(T->tabDefine);
    QCoreApplication::processEvents();
    DeleteColumn(T, 4);  // qty
    TRefreshCount Refreshed(W);
    QStringList Shown;
    SetShowExceptionRoutine([&Shown](std::exception_ptr E) {
        try {
            std::rethrow_exception(E);
        } catch (const std::exception& X) {
            Shown << QString::fromUtf8(X.what());
        }
    });
    CloseWhenDone();
    Compile(T);
    SetShowExceptionRoutine({});
    Super->ExecSQL(u"DROP EVENT TRIGGER no_copy_drop"_s);
    EXPECT_TRUE(Shown.join(u'\n').contains(u"copies stay"_s)) << Shown.join(u'\n').toStdString();
    EXPECT_TRUE(Tables(*CA).startsWith(u"f,o,t,t_"_s)) << Tables(*CA).toStdString();
    EXPECT_EQ(T->grdColumn->RowCount(), 5);  // reloaded without qty
    EXPECT_FALSE(T->Modified());
    EXPECT_GE(Refreshed.N, 1);
}

// What cannot be re-created is refused with its causes before anything is sent.
TEST_F(TableCompile, RefusedRebuilds) {
    struct TCase {
        const char* Table;
        QStringList Causes;
    };
    const QList<TCase> Cases = {
        {"t_del", {u"依存オブジェクトがあります: view rf.\"v w\""_s}},
        {"pt", {u"パーティションテーブルです。"_s, u"依存オブジェクトがあります: table rf.pt1"_s}},
        {"pt1", {u"パーティションです。"_s}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Table);
        TkxMsgAnswerScope Answers(TkxMsgAnswer{IDYES, {}, {}});
        TfrmTable* T = Open(u"rf"_s, QString::fromUtf8(C.Table));
        ASSERT_NE(T, nullptr);
        AddColumn(T, {{}, u"x"_s, u"text"_s});
        AddColumn(T, {{}, u"y"_s, u"text"_s});
        kxtest::TStatementCapture Sent;
        T->SetModified(true);
        RunGuarded([T] { T->Compile(T); });
        for (const QString& S : Sent.Texts()) EXPECT_FALSE(S.startsWith(u"CREATE"_s) || S.startsWith(u"DROP"_s));
        ASSERT_EQ(Answers.Requests.size(), 1);
        EXPECT_EQ(Answers.Requests[0].Text, (QStringList{u"このテーブルは再作成できません。"_s} + C.Causes).join(u'\n'));
        EXPECT_EQ(Answers.Requests[0].Flags & 0xF0u, unsigned(MB_ICONWARNING));
        EXPECT_TRUE(T->Modified());
        T->SetModified(false);
        T->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The source tab shows the CREATE of an existing table; compiled, it re-creates the table and
// keeps the old rows in the copy.
TEST_F(TableCompile, SourceTabRebuilds) {
    TkxMsgAnswerScope Answers(TkxMsgAnswer{IDYES, {}, {}});
    TfrmTable* T = Open(u"app"_s, u"t"_s, omSource);
    ASSERT_NE(T, nullptr);
    ASSERT_EQ(T->pagObject->currentWidget(), T->tabSource);
    ASSERT_NE(T->fraMemo, nullptr);
    const QString Text = T->fraMemo->txtSQL->Lines.Text();
    EXPECT_TRUE(Text.startsWith(u"CREATE TABLE app.t\r\n"_s)) << Text.toStdString();
    T->fraMemo->txtSQL->Lines.SetText(QString(Text).replace(u"note"_s, u"remark"_s));
    const QStringList Sent = Compile(T);
    ASSERT_FALSE(Answers.Requests.isEmpty());
    EXPECT_TRUE(Answers.Requests[0].Text.startsWith(u"ソース修正時には、既存のデータは別テーブルに退避され"_s));
    EXPECT_TRUE(Sent.filter(QRegularExpression(u"^INSERT"_s)).isEmpty());
    EXPECT_EQ(Scalar(*CA, u"SELECT count(*) FROM app.t"_s), u"0"_s);
    const QString Copies = Tables(*CA);
    EXPECT_TRUE(Copies.startsWith(u"f,o,t,t_"_s)) << Copies.toStdString();
    EXPECT_EQ(Scalar(*CA, u"SELECT string_agg(attname, ',' ORDER BY attnum) FROM pg_attribute "
                          u"WHERE attrelid = 'app.t'::regclass AND attnum > 0"_s),
              u"id,name,remark,qty"_s);
}

// A new table: its CREATE; one that fails with the stop off stays new with its edits.
TEST_F(TableCompile, NewTable) {
    TkxMsgAnswerScope Answers(TkxMsgAnswer{IDYES, {}, {}});
    TfrmTable* T = Open(u"app"_s, QString());
    ASSERT_NE(T, nullptr);
    ASSERT_TRUE(T->IsNew());
    T->txtName->setText(u"n"_s);
    AddColumn(T, {u"1"_s, u"id"_s, u"integer"_s, {}, u"1"_s});
    AddColumn(T, {{}, u"bad"_s, u"no_such_type"_s});
    kxtest::DDLErrorStopOff(Main.get());
    CloseWhenDone();
    Compile(T);
    EXPECT_TRUE(T->IsNew());
    EXPECT_EQ(T->grdColumn->Cells(2, 2), u"no_such_type"_s);
    EXPECT_EQ(Scalar(*CA, u"SELECT count(*) FROM pg_class WHERE relname = 'n'"_s), u"0"_s);

    SetCell(T, 2, 2, u"text"_s);
    EXPECT_LINES(Compile(T), (QStringList{u"CREATE TABLE app.n\n(\n    id"_s + Blanks(29) + u" integer NOT NULL,\n    bad"_s +
                                              Blanks(28) + u" text,\n    CONSTRAINT pk_n PRIMARY KEY (id) USING INDEX TABLESPACE \"pg_default\"\n)"_s}));
    EXPECT_FALSE(T->IsNew());
    EXPECT_EQ(T->grdColumn->Cells(1, 2), u"bad"_s);
}

// A new temporary table: created in the connection's session, then the window tells where to
// find it and closes without asking to save; the object lists are told.
TEST_F(TableCompile, NewTemporaryTableClosesTheWindow) {
    TkxMsgAnswerScope Answers(TkxMsgAnswer{IDYES, {}, {}});
    QPointer<TfrmTable> T = Open(u"app"_s, QString());
    ASSERT_NE(T, nullptr);
    T->txtName->setText(u"Tmp \"x\""_s);
    AddColumn(T, {{}, u"id"_s, u"integer"_s});
    T->fraStorage->cmbStorageType->SetText(u"一時表"_s);
    T->fraStorage->cmbStorageTypeChange();
    ASSERT_EQ(T->fraStorage->GetStorageType(), TStorageType::ptTemp);
    TRefreshCount Refreshed(W);
    EXPECT_LINES(Compile(T), QStringList{u"CREATE TEMPORARY TABLE \"Tmp \"\"x\"\"\"\n(\n    id"_s + Blanks(29) +
                                         u" integer\n)"_s});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(Answers.Requests.size(), 1);
    EXPECT_EQ(Answers.Requests[0].Text, u"一時表は「pg_temp」スキーマから\n画面を呼び出してご確認ください。"_s);
    EXPECT_EQ(Answers.Requests[0].Flags & 0xF0u, unsigned(MB_ICONINFORMATION));
    EXPECT_TRUE(T.isNull());
    EXPECT_GE(Refreshed.N, 1);
    EXPECT_EQ(Scalar(W->dbsMain(), u"SELECT count(*) FROM pg_class WHERE relname = 'Tmp \"x\"' AND relpersistence = 't'"
                                   u" AND relnamespace = pg_my_temp_schema()"_s),
              u"1"_s);
}

// Validation stops before anything is sent.
TEST_F(TableCompile, Validation) {
    TfrmTable* T = Open(u"app"_s, QString());
    ASSERT_NE(T, nullptr);
    T->txtName->setText(u"n"_s);
    struct TCase {
        QStringList Row;
        QString Message;
    };
    const QList<TCase> Cases = {
        {{{}, {}, u"text"_s}, u"列の名前を指定して下さい。"_s},
        {{{}, u"a"_s}, u"列の型を指定して下さい。"_s},
        {{{}, {}, {}, {}, {}, {}, u"comment only"_s}, u"項目列を１つ以上指定して下さい。"_s},
    };
    for (const TCase& C : Cases) {
        T->grdColumn->SetRowCount(2);
        for (int Col = 0; Col < 7; ++Col) T->grdColumn->SetCells(Col, 1, QString());
        AddColumn(T, C.Row);
        TkxMsgAnswerScope Answers;
        kxtest::TStatementCapture Sent;
        RunGuarded([T] { T->Compile(T); });
        ASSERT_EQ(Answers.Requests.size(), 1);
        EXPECT_EQ(Answers.Requests[0].Text, C.Message);
        EXPECT_TRUE(Sent.Starting({u"CREATE"_s}).empty());
    }
}

// ---- On the table DDL fixture: app.f carries every constraint kind, a self key, seven index
// methods, an enabled and a disabled trigger, a rule, a permissive and a restrictive policy
// with FORCE, grants with grant option, to PUBLIC and on a column, reloptions, a tablespace,
// storage settings and quoted Japanese comments; app.o holds o_f_fk.

class TableCompileFixture : public ::testing::Test {
protected:
    void SetUp() override {
        KX_REQUIRE_SERVER();
        InitializeCoreServices();
        A = std::make_unique<kxtest::TTableDdlDatabase>();
        B = std::make_unique<kxtest::TTableDdlDatabase>();
        RegisterObjWinWindows();
        Main = std::make_unique<TfrmMain>();
        // The options as the main window read them; given back before it stores them.
        Saved = GlobalOption;
        Main->resize(1100, 800);
        Main->show();
        SetCompileOptions();
        const kxtest::PgServer& S = kxtest::Server();
        W = new TfrmObject(Main.get(), S.host, S.port, A->Db.Name(), u"app"_s, S.user, S.password, 0x00F0CAA6);
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        CloseCompileWindows(Main.get(), Saved);
        Main.reset();
        A.reset();
        B.reset();
        FinalizeCoreServices();
    }
    // A's dump with B's role names, for comparing with B's.
    QStringList DumpAsB() const {
        QStringList L = A->Dump();
        for (QString& Line : L)
            Line.replace(A->Alice, B->Alice).replace(A->A, B->A).replace(A->B, B->B);
        std::sort(L.begin(), L.end());
        return L;
    }
    QStringList DumpB() const {
        QStringList L = B->Dump();
        std::sort(L.begin(), L.end());
        return L;
    }
    void Reference(const QString& Sql) {
        auto C = B->Db.Connect();
        C->ExecSQL(Sql);
    }
    // Compiles T; 継続 at every error stop (an unexpected one fails the comparison instead of
    // waiting), and the dialog closed once the run has ended.
    QStringList CompileContinuing(TfrmTable* T) {
        kxtest::EveryTick(Main.get(), [] {
            TfrmDDLExec* F = kxtest::LastDDLDialog();
            if (kxtest::DDLStopped(F)) {
                F->btnOK->click();
                return false;
            }
            return F && !F->Running() && F->btnCancel->text() == u"終了(&X)"_s && F->close();
        });
        kxtest::TStatementCapture Sent;
        T->SetModified(true);
        RunGuarded([T] { T->Compile(T); });
        TfrmDDLExec::WaitProc();
        return Sent.Texts();
    }

    TkxOption Saved;
    std::unique_ptr<kxtest::TTableDdlDatabase> A, B;
    std::unique_ptr<TfrmMain> Main;
    TfrmObject* W = nullptr;
};

TEST_F(TableCompileFixture, RebuildsOfAppFEqualDropAndAddColumn) {
    // The rows below a deleted one keep their loaded defaults unquoted.
    GlobalOption.DefaultAutoQuote = true;
    TkxMsgAnswerScope Answers(TkxMsgAnswer{IDYES, {}, {}});
    TfrmTable* T = qobject_cast<TfrmTable*>(W->OpenObject(okTable, u"app"_s, u"f"_s, omDefine, false, 0, TOid(), QString()));
    ASSERT_NE(T, nullptr);
    const QStringList RowsBefore = A->Rows(u"app.o"_s);

    // Minus created: its BRIN index fails after the core, 継続 commits without it.
    int Row = 0;
    for (int R = 1; R < T->grdColumn->RowCount(); ++R)
        if (T->grdColumn->Cells(1, R) == u"created") Row = R;
    ASSERT_GT(Row, 0);
    T->grdColumn->SetEditorMode(false);
    T->grdColumn->SetRow(Row);
    T->btnColDeleteClick();
    QStringList Sent = CompileContinuing(T);
    for (const QString& S : Sent) EXPECT_FALSE(S.contains(u"CASCADE"_s)) << S.toStdString();
    Reference(u"ALTER TABLE app.f DROP COLUMN created"_s);
    EXPECT_LINES(DumpAsB(), DumpB());
    EXPECT_EQ(A->Rows(u"app.f"_s), B->Rows(u"app.f"_s));
    EXPECT_EQ(A->Rows(u"app.o"_s), RowsBefore);
    EXPECT_FALSE(T->Modified());

    // Plus two columns.
    T->grdColumn->SetEditorMode(false);
    for (const QStringList& Cells : {QStringList{{}, u"x1"_s, u"text"_s, {}, {}, u"'a''b'"_s},
                                     QStringList{{}, u"Mixed Case"_s, u"integer"_s, {}, u"1"_s, u"7"_s}}) {
        TkxStringGrid* G = T->grdColumn;
        const int Input = G->RowCount() - 1;
        for (int C = 0; C < Cells.size(); ++C) G->SetCells(C, Input, Cells[C]);
        G->SetRowCount(Input + 2);
        for (int C = 0; C < G->ColCount(); ++C) {
            G->SetCells(C, Input + 1, QString());
            G->SetObjects(C, Input + 1, nullptr);
        }
    }
    Sent = CompileContinuing(T);
    Reference(u"ALTER TABLE app.f ADD COLUMN x1 text DEFAULT 'a''b', ADD COLUMN \"Mixed Case\" integer DEFAULT 7 NOT NULL"_s);
    EXPECT_LINES(DumpAsB(), DumpB());
    EXPECT_EQ(A->Rows(u"app.f"_s), B->Rows(u"app.f"_s));
    EXPECT_TRUE(Answers.Requests.isEmpty()) << Answers.Requests.value(0).Text.toStdString();
}

}  // namespace
