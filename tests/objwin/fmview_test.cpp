// The materialized view window: its statement builders, and the window on the views fixture
// through a real connection window: scripts, definition and storage changes, the re-create
// from the source tab, REFRESH, delete, a new view, and the round trip of every fixture view.

#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include "controls/fprint.h"
#include "controls/kxgrid.h"
#include "controls/kxmemo.h"
#include "controls/kxprinter.h"
#include "controls/kxstdctl.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_msg.h"
#include "modalsteps.h"
#include "objwin/table/findex.h"
#include "objwin/table/fmview.h"
#include "objwin/table/fview_source.h"
#include "objwin/table/rstorage.h"
#include "pdfread.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/ui/actionlist.h"
#include "platform/ui/msgbox.h"
#include "sqlexec/rdata.h"
#include "sqlexec/rmemo.h"
#include "views_parts_fixture.h"

using namespace Qt::StringLiterals;

// GoogleTest finds PrintTo through the namespace of the printed type. The Qt types live in the
// global namespace, so both overloads stay out of the anonymous namespace below; inside it the
// lookup would miss them and failures would show raw character data.
static void PrintTo(const QString& S, std::ostream* Os) {
    *Os << '"' << S.toStdString() << '"';
}
// One entry per line, so a failed comparison of statement lists reads like a script.
static void PrintTo(const QStringList& L, std::ostream* Os) {
    *Os << L.join(u'\n').toStdString();
}

namespace {

// ---- The builders, without a server

TEST(MViewSource, KeptOptionsJoinTheStorageWithList) {
    // Storage is the frame's own clause lines, Options the view's options as name=value, and
    // Expected the lines after the two are joined.
    struct TCase {
        QStringList Storage, Options, Expected;
    };
    // In the first case the view still has autovacuum_vacuum_threshold=50, but the frame already
    // writes that option, so it is not added again. Its line only gains a comma, because
    // fillfactor and toast.vacuum_truncate now follow it inside the same parentheses, each with
    // its value quoted.
    const TCase Cases[] = {
        // The frame's list gets the kept ones after its own.
        {{u"WITH ("_s, u"    AUTOVACUUM_VACUUM_THRESHOLD = 50"_s, u")"_s, u"TABLESPACE \"kx ts\""_s},
         {u"autovacuum_vacuum_threshold=50"_s, u"fillfactor=70"_s, u"toast.vacuum_truncate=false"_s},
         {u"WITH ("_s, u"    AUTOVACUUM_VACUUM_THRESHOLD = 50,"_s, u"    fillfactor = '70',"_s,
          u"    toast.vacuum_truncate = 'false'"_s, u")"_s, u"TABLESPACE \"kx ts\""_s}},
        // Without one: a list of their own before TABLESPACE.
        {{u"TABLESPACE pg_default"_s},
         {u"fillfactor=70"_s},
         {u"WITH ("_s, u"    fillfactor = '70'"_s, u")"_s, u"TABLESPACE pg_default"_s}},
        // Only options the frame shows: nothing added, also when the frame wrote nothing.
        {{}, {u"autovacuum_enabled=off"_s, u"toast.autovacuum_vacuum_cost_limit=5"_s}, {}},
        // A value that tries to end the literal stays one value.
        {{}, {u"x=a'b"_s}, {u"WITH ("_s, u"    x = 'a''b'"_s, u")"_s}},
    };
    // JoinKeptOptions changes the list in place, so each case works on a copy. The joined options
    // in the message tell which case failed.
    for (const TCase& C : Cases) {
        QStringList L = C.Storage;
        JoinKeptOptions(L, C.Options);
        EXPECT_EQ(L, C.Expected) << C.Options.join(u',').toStdString();
    }
}

// Three places for a semicolon: inside a literal, inside a line comment and at the end. In the
// second input the last one stands on a line of its own among blanks; that whole line goes, while
// the one after the dashes stays.
TEST(MViewSource, OnlyTheTerminatingSemicolonGoes) {
    EXPECT_EQ(MViewDefinitionLines(u" SELECT 'a;b'::text AS t\n  FROM s.base;"_s),
              (QStringList{u" SELECT 'a;b'::text AS t"_s, u"  FROM s.base"_s}));
    EXPECT_EQ(MViewDefinitionLines(u" SELECT 1 -- ;\n ;  \n"_s), (QStringList{u" SELECT 1 -- ;"_s}));
    EXPECT_EQ(MViewDefinitionLines(u" SELECT ';'"_s), (QStringList{u" SELECT ';'"_s}));
}

TEST(MViewSource, ColumnListBreaksAfterSeventyCharactersNeverAfterTheLast) {
    QStringList Names;
    // Each name is 13 characters, or 16 with its quotes and comma. After the indent and the
    // parenthesis (5), four names give 69 characters, so the fifth still joins the line. That
    // makes 85, which is over seventy, and the sixth name starts a new line.
    for (int I = 1; I <= 6; ++I) Names << u"column_name_%1"_s.arg(I);
    EXPECT_EQ(ViewColumnListLines(Names),
              (QStringList{u"    (\"column_name_1\",\"column_name_2\",\"column_name_3\",\"column_name_4\","
                           u"\"column_name_5\","_s,
                           u"    \"column_name_6\")"_s}));
    // 71 characters at the last name: no empty line after it.
    EXPECT_EQ(ViewColumnListLines({QString(64, u'x')}),
              (QStringList{u"    (\""_s + QString(64, u'x') + u"\")"_s}));
}

// The order matters: the old view is dropped before the new one takes its name, and the owner and
// the grants can only be set once the new view exists. The quote inside the owner's name must come
// out doubled. The grants bring their own semicolon entries, so none is added for them.
TEST(MViewSource, RecreateGivesTheOwnerBackOnlyWhenAnotherRoleOwnsTheView) {
    TMViewDefine D;
    D.Owner = u"o\"wn"_s;
    D.CurrentUser = u"me"_s;
    const QStringList Grants{u"GRANT SELECT ON \"s\".\"mv\" TO \"u\""_s, u";"_s};
    EXPECT_EQ(
        MViewRecreateStatements(D, u"\"s\"."_s, u"\"mv\""_s,
                                {u"CREATE MATERIALIZED VIEW x"_s, u"AS SELECT 1"_s}, Grants),
        (QStringList{u" DROP MATERIALIZED VIEW \"s\".\"mv\""_s, u";"_s, u"CREATE MATERIALIZED VIEW x"_s,
                     u"AS SELECT 1"_s, u";"_s, u"ALTER MATERIALIZED VIEW \"s\".\"mv\" OWNER TO \"o\"\"wn\""_s,
                     u";"_s, Grants[0], u";"_s}));
    // With the current user as owner there is no ALTER ... OWNER TO. The source here already ends
    // in a semicolon with blanks around it; it is kept as typed and no second one follows.
    D.Owner = u"me"_s;
    EXPECT_EQ(
        MViewRecreateStatements(D, u"\"s\"."_s, u"\"mv\""_s, {u"CREATE MATERIALIZED VIEW x"_s, u" ; "_s}, {}),
        (QStringList{u" DROP MATERIALIZED VIEW \"s\".\"mv\""_s, u";"_s, u"CREATE MATERIALIZED VIEW x"_s,
                     u" ; "_s}));
}

// ---- The window on the fixture

class MViewWindow : public kxtest::TViewsPartsWindows {
protected:
    // F is null when the base class has set up no fixture; the windows are not registered then.
    void SetUp() override {
        kxtest::TViewsPartsWindows::SetUp();
        if (!F) return;
        RegisterIndexWindow();
        RegisterMViewWindow();
    }
    // Gives null when the window does not open, as for a view that does not exist, so callers
    // assert the result before using it. On picks the connection window that the view is opened
    // on.
    TfrmMView* OpenMView(const QString& Name, TOpenMode Mode = omDefine, TfrmObject* On = nullptr) {
        return Open<TfrmMView>(okMaterializedView, u"s"_s, Name, Mode, On);
    }
    // With NewSchema and NewName left empty the script keeps the view's own names; otherwise the
    // copy's names replace them throughout.
    QString MScript(const QString& Name, const QString& NewSchema = {}, const QString& NewName = {}) {
        return Script(okMaterializedView, u"s"_s, Name, NewSchema, NewName);
    }
    static void Compile(TfrmMView* T) {
        RunGuarded([T] { static_cast<TkxDefineForm*>(T)->Compile(T); });
    }
    // The schema of the materialized views, as pg_dump writes it.
    QStringList Dump() const { return kxtest::DumpSchema(F->Db, u"s"_s); }
    // The lines of A that B lacks and those of B that A lacks.
    static QString Difference(const QStringList& A, const QStringList& B) {
        // Lines are compared by content, not by position, so lists that differ only in order or in
        // how often a line occurs leave D empty. The last line reports these as "(order)"; an
        // empty result therefore means that the lists are equal.
        QStringList D;
        for (const QString& L : A)
            if (!B.contains(L)) D << u"+ "_s + L;
        for (const QString& L : B)
            if (!A.contains(L)) D << u"- "_s + L;
        return D.isEmpty() && A != B ? u"(order)"_s : D.join(u'\n');
    }
    // Runs on a connection of its own, so it sees only what other sessions have committed. Gives
    // the first field of the first row as text, booleans as True or False, and an empty string
    // when there is no row.
    QString Value(const QString& SQL) {
        auto Conn = F->Db.Connect();
        TFDQuery Q(Conn.get());
        Q.Open(SQL);
        return Q.Eof() ? QString() : Q.Fields(0).AsString();
    }
};

TEST_F(MViewWindow, ScriptsOfTheFixtureViews) {
    // Storage brings the WITH and TABLESPACE clauses into the script. Without ViewCol no column
    // list stands between the view's name and WITH, which the expected start below relies on.
    GlobalScriptOption.Storage = true;
    GlobalScriptOption.ViewCol = false;
    const QString Full = MScript(u"mv_full"_s);
    EXPECT_TRUE(
        Full.startsWith(u"CREATE MATERIALIZED VIEW \"s\".\"mv_full\"\r\nWITH (\r\n"
                        u"    AUTOVACUUM_VACUUM_THRESHOLD = 50,\r\n    fillfactor = '70'\r\n)\r\n"
                        u"TABLESPACE \"kx ts\"\r\nAS\r\n SELECT base.id,\r\n"_s))
        << Full.toStdString();
    // The comments follow the body and the indexes come after them, each statement closed by a
    // semicolon on its own line. Quotes inside the comments are doubled.
    EXPECT_TRUE(
        Full.contains(u"  WHERE (base.id < 3)\r\n;\r\n"
                      u"COMMENT ON MATERIALIZED VIEW \"s\".\"mv_full\" IS 'the view''s rows'\r\n;\r\n"
                      u"COMMENT ON COLUMN \"s\".\"mv_full\".\"name\" IS '名前'\r\n;\r\n"
                      u"COMMENT ON COLUMN \"s\".\"mv_full\".\"Note\" IS 'it''s a note'\r\n;\r\n"
                      u"CREATE INDEX \"mv_full Lower\"\r\n"_s))
        << Full.toStdString();
    EXPECT_TRUE(Full.contains(u"CREATE UNIQUE INDEX \"mv_full_id\"\r\nON \"s\".\"mv_full\"\r\n"_s));
    EXPECT_FALSE(Full.contains(u"NO DATA"_s));

    // For a view that holds no data the clause belongs to the CREATE statement, so it stands
    // before the semicolon.
    const QString Empty = MScript(u"mv_empty"_s);
    EXPECT_TRUE(Empty.endsWith(u"   FROM s.base\r\nWITH NO DATA\r\n;\r\n"_s)) << Empty.toStdString();
    // The definition has semicolons inside its literals. They must survive, and only the closing
    // one moves to its own line.
    const QString Semi = MScript(u"mv_semi"_s);
    EXPECT_TRUE(Semi.contains(u"'a;b'::text AS t"_s) && Semi.contains(u"<> 'a;b'::text)\r\n;\r\n"_s))
        << Semi.toStdString();

    // Under another name: every name the copy's, no index.
    const QString Copy = MScript(u"mv_full"_s, u"t"_s, u"W x"_s);
    EXPECT_TRUE(Copy.startsWith(u"CREATE MATERIALIZED VIEW \"t\".\"W x\"\r\n"_s));
    EXPECT_TRUE(Copy.contains(u"COMMENT ON COLUMN \"t\".\"W x\".\"Note\""_s));
    EXPECT_FALSE(Copy.contains(u"mv_full"_s) || Copy.contains(u"INDEX"_s)) << Copy.toStdString();

    // A missing view: no script and no message from the writer; the window shows its message.
    TkxMsgAnswerScope Answers;
    EXPECT_EQ(MScript(u"kx_none"_s), QString());
    EXPECT_TRUE(Answers.Requests.isEmpty());
    EXPECT_EQ(OpenMView(u"kx_none"_s), nullptr);
    ASSERT_EQ(Answers.Requests.size(), 1);
    EXPECT_EQ(Answers.Requests[0].Text, u"定義情報を読み込めませんでした。"_s);
}

TEST_F(MViewWindow, DefinitionAndStorageChanges) {
    auto Conn = F->Db.Connect();
    // Moves the view away from its fixture tablespace before the window reads it, so that choosing
    // "kx ts" below is a real change.
    Conn->ExecSQL(u"ALTER MATERIALIZED VIEW s.mv_full SET TABLESPACE kx_ts2"_s);
    TkxMsgAnswerScope Answers;
    TfrmMView* T = OpenMView(u"mv_full"_s);
    ASSERT_NE(T, nullptr);
    // Cells takes the column first and then the row. Column 0 is the name, 1 the type and 3 the
    // comment; the view's columns start at row 1 with id, so row 2 is name and row 3 is Note.
    EXPECT_EQ(T->grdColumn->Cells(0, 2), u"name"_s);
    EXPECT_EQ(T->grdColumn->Cells(1, 2), u"character varying"_s);
    EXPECT_EQ(T->grdColumn->Cells(3, 3), u"it's a note"_s);
    EXPECT_EQ(T->txtComment->text(), u"the view's rows"_s);
    T->pagObject->setCurrentWidget(T->tabStorage);
    EXPECT_EQ(T->fraStorage->cmbTBS->Text(), u"kx_ts2"_s);
    // The view has a TOAST table: its target is offered.
    EXPECT_EQ(T->fraStorage->rdoVacuumTarget->Count(), 2);

    kxtest::TStatementCapture Sent;
    T->fraStorage->cmbTBS->SetText(u"kx ts"_s);
    T->SetModified(true);
    QStringList L;
    // The source list carries the semicolon as an entry of its own; the statement that Compile
    // sends, checked next, goes without it.
    T->GetMViewSource(L);
    EXPECT_EQ(L,
              (QStringList{u"ALTER MATERIALIZED VIEW \"s\".\"mv_full\" SET TABLESPACE \"kx ts\""_s, u";"_s}));
    Compile(T);
    EXPECT_EQ(DDL(Sent),
              (QStringList{u"ALTER MATERIALIZED VIEW \"s\".\"mv_full\" SET TABLESPACE \"kx ts\""_s}))
        << Sent.Texts().join(u'\n').toStdString();
    EXPECT_EQ(Answers.Requests.last().Text, u"コンパイルは正常に終了しました。"_s);
    // reltablespace is 0 for a relation in the database's default tablespace, and the join would
    // then find no row. A name here shows that the view was really moved.
    EXPECT_EQ(Value(u"SELECT spcname FROM pg_class c JOIN pg_tablespace t ON t.oid = c.reltablespace "
                    u"WHERE relname = 'mv_full'"_s),
              u"kx ts"_s);

    // A threshold: the storage frame's SET list, headed for a materialized view.
    Sent.Clear();
    T->fraStorage->txtVacuumThreshold->setText(u"60"_s);
    T->SetModified(true);
    Compile(T);
    ASSERT_EQ(DDL(Sent).size(), 1);
    EXPECT_TRUE(DDL(Sent)[0].startsWith(u"ALTER MATERIALIZED VIEW \"s\".\"mv_full\" SET ("_s))
        << DDL(Sent)[0].toStdString();
    EXPECT_TRUE(DDL(Sent)[0].contains(u"AUTOVACUUM_VACUUM_THRESHOLD = 60"_s));
    // PostgreSQL's SET replaces only the options it names and puts the new values at the end. The
    // old 50 is gone, 60 comes last, and fillfactor=70 has survived the change.
    EXPECT_EQ(Value(u"SELECT array_to_string(reloptions, ',') FROM pg_class WHERE relname = 'mv_full'"_s),
              u"fillfactor=70,autovacuum_vacuum_threshold=60"_s);

    // Comments: the view's emptied, one column's changed.
    T->pagObject->setCurrentWidget(T->tabDefine);
    // An empty comment is sent as '' and PostgreSQL then removes the comment. In the column's text
    // the quote must be doubled, or the literal would end after x and the rest would be read as
    // SQL.
    Sent.Clear();
    T->txtComment->setText(QString());
    T->grdColumn->SetCells(3, 1, u"x'; --"_s);
    T->SetModified(true);
    Compile(T);
    EXPECT_EQ(DDL(Sent), (QStringList{u"COMMENT ON MATERIALIZED VIEW \"s\".\"mv_full\" IS ''"_s,
                                      u"COMMENT ON COLUMN \"s\".\"mv_full\".\"id\" IS 'x''; --'"_s}));
    EXPECT_EQ(T->txtComment->text(), QString());
    EXPECT_EQ(T->grdColumn->Cells(3, 1), u"x'; --"_s);

    // Nothing changed.
    Sent.Clear();
    Compile(T);
    EXPECT_EQ(Answers.Requests.last().Text, u"変更箇所が見つかりませんでした。"_s);
    // Icon flags of the message box can share bits, so the masked value is compared with the whole
    // constant instead of being tested for nonzero.
    EXPECT_EQ(Answers.Requests.last().Flags & MB_ICONWARNING, unsigned(MB_ICONWARNING));
    EXPECT_TRUE(DDL(Sent).isEmpty());
}

TEST_F(MViewWindow, TheUnchangedSourceRecreatesTheSameView) {
    // The source tab writes the storage clauses only with this option.
    GlobalOption.ShowStorageSource = true;
    // Taken before the window is opened, as the state that the re-created view must match line for
    // line.
    const QStringList Before = Dump();
    TkxMsgAnswerScope Answers;
    TfrmMView* T = OpenMView(u"mv_full"_s, omSource);
    ASSERT_NE(T, nullptr);
    const QString Source = T->fraMemo->txtSQL->Lines.Text();
    // Dropping the view drops its indexes as well, so the source tab has to contain them or the
    // re-create would lose them.
    EXPECT_TRUE(Source.contains(u"CREATE UNIQUE INDEX \"mv_full_id\""_s)) << Source.toStdString();
    kxtest::TStatementCapture Sent;
    Compile(T);
    ASSERT_FALSE(Answers.Requests.isEmpty());
    EXPECT_EQ(Answers.Requests.last().Text, u"コンパイルは正常に終了しました。"_s);
    const QStringList D = DDL(Sent);
    ASSERT_GE(D.size(), 4);
    EXPECT_EQ(D[0], u"DROP MATERIALIZED VIEW \"s\".\"mv_full\""_s);
    EXPECT_TRUE(D[1].startsWith(u"CREATE MATERIALIZED VIEW \"s\".\"mv_full\""_s));
    // The fixture's view belongs to the group role and not to the connected user. The new view
    // would belong to whoever creates it, so the owner has to be given back.
    EXPECT_TRUE(D.contains(u"ALTER MATERIALIZED VIEW \"s\".\"mv_full\" OWNER TO \""_s + F->Group + u'"'));
    EXPECT_EQ(Dump(), Before);
    // The window reloaded the new view.
    EXPECT_EQ(T->fraMemo->txtSQL->Lines.Text(), Source);
    EXPECT_FALSE(T->Modified());
}

TEST_F(MViewWindow, AFailingSourceLeavesTheOldViewWhole) {
    const QStringList Before = Dump();
    TkxMsgAnswerScope Answers;
    TfrmMView* T = OpenMView(u"mv_full"_s, omSource);
    ASSERT_NE(T, nullptr);
    QString Source = T->fraMemo->txtSQL->Lines.Text();
    // The edited text still parses, but it names a column that the base table lacks, so the server
    // refuses the CREATE.
    Source.replace(u"base.price"_s, u"base.no_such_column"_s);
    T->fraMemo->txtSQL->Lines.SetText(Source);
    Compile(T);
    ASSERT_FALSE(Answers.Requests.isEmpty());
    EXPECT_TRUE(Answers.Requests.last().Text.contains(u"no_such_column"_s))
        << Answers.Requests.last().Text.toStdString();
    EXPECT_EQ(Answers.Requests.last().Flags & MB_ICONERROR, unsigned(MB_ICONERROR));
    EXPECT_TRUE(T->Modified());
    // The re-create puts the DROP ahead of the CREATE, so an equal dump shows that the drop did
    // not take effect when the statement after it failed. The window stays modified, with the
    // user's text still to be corrected.
    EXPECT_EQ(Dump(), Before);
}

TEST_F(MViewWindow, RefreshWithAndWithoutData) {
    TfrmMView* T = OpenMView(u"mv_full"_s, omData);
    ASSERT_NE(T, nullptr);
    // PostgreSQL accepts no INSERT, UPDATE or DELETE on a materialized view, so the data tab must
    // not offer updating.
    EXPECT_FALSE(T->fraDataTab->fraData->btnUpdate->isEnabled());
    EXPECT_EQ(T->fraDataTab->grdWhere->ColCount(), 7);
    {
        // Answers the question with Yes and the box ticked. The block limits this answer and the
        // capture to the first REFRESH; the second one below gets its own scope with the box
        // clear.
        TkxMsgAnswerScope Answers(TkxMsgAnswer{IDYES, {}, {true}});
        kxtest::TStatementCapture Sent;
        T->actSendCommandExecute();
        ASSERT_EQ(Answers.Requests.size(), 2);
        EXPECT_EQ(Answers.Requests[0].Text, u"REFRESHコマンドを送信しますか？"_s);
        EXPECT_EQ(Answers.Requests[0].CheckCaptions, QStringList{u"WITH NO DATA オプション"_s});
        EXPECT_EQ(Answers.Requests[1].Text, u"REFRESHコマンドを送信しました。"_s);
        EXPECT_EQ(DDL(Sent), QStringList{u"REFRESH MATERIALIZED VIEW \"s\".\"mv_full\" WITH NO DATA"_s});
    }
    // The view is now unpopulated, and its script must say so too, although the fixture's script
    // of mv_full has no such clause.
    EXPECT_EQ(Value(u"SELECT relispopulated FROM pg_class WHERE relname = 'mv_full'"_s), u"False"_s);
    EXPECT_TRUE(MScript(u"mv_full"_s).contains(u"(base.id < 3)\r\nWITH NO DATA\r\n;\r\n"_s));

    auto Conn = F->Db.Connect();
    // The view takes rows with id below 3, so it held 1 and 2. With 3 turned into 0 in the base
    // table, a REFRESH with data must give 0,1,2; stale rows would still read 1,2.
    Conn->ExecSQL(u"UPDATE s.base SET id = 0 WHERE id = 3"_s);
    {
        TkxMsgAnswerScope Answers(TkxMsgAnswer{IDYES, {}, {false}});
        T->actSendCommandExecute();
    }
    EXPECT_EQ(Value(u"SELECT string_agg(id::text, ',' ORDER BY id) FROM s.mv_full"_s), u"0,1,2"_s);
}

TEST_F(MViewWindow, RefreshWaitsForTheUsersCommit) {
    // The option is read while Pending logs on, so it must be off before that call and can be put
    // back right after it.
    GlobalOption.UpdateToCommit = false;
    TfrmObject* Pending = Logon();
    // Only this connection window waits for COMMIT; the option's store stays as the fixture's.
    GlobalOption.UpdateToCommit = true;
    TfrmMView* T = OpenMView(u"mv_empty"_s, omDefine, Pending);
    ASSERT_NE(T, nullptr);
    {
        TkxMsgAnswerScope Answers(TkxMsgAnswer{IDYES, {}, {}});
        T->actSendCommandExecute();
        // A refused REFRESH leaves the block usable.
        Pending->dbsMain().ExecSQL(u"SELECT 1"_s);
    }
    const QString Populated = u"SELECT relispopulated FROM pg_class WHERE relname = 'mv_empty'"_s;
    // Value reads from another session, so the view stays unpopulated there until the COMMIT on
    // the next line. True afterwards shows that the REFRESH was really run and was only waiting.
    EXPECT_EQ(Value(Populated), u"False"_s);
    Pending->dbsMain().ExecSQL(u"COMMIT"_s);
    EXPECT_EQ(Value(Populated), u"True"_s);
}

TEST_F(MViewWindow, DeleteAsksForCascade) {
    TfrmMView* T = OpenMView(u"mv_semi"_s);
    ASSERT_NE(T, nullptr);
    // Yes with the box ticked; the tick is what adds CASCADE to the statement.
    TkxMsgAnswerScope Answers(TkxMsgAnswer{IDYES, {}, {true}});
    kxtest::TStatementCapture Sent;
    T->actDeleteExecute();
    ASSERT_FALSE(Answers.Requests.isEmpty());
    EXPECT_EQ(Answers.Requests[0].CheckCaptions, QStringList{u"CASCADE オプション"_s});
    EXPECT_EQ(DDL(Sent), QStringList{u"DROP MATERIALIZED VIEW \"s\".\"mv_semi\" CASCADE"_s});
    EXPECT_EQ(Value(u"SELECT count(*) FROM pg_class WHERE relname = 'mv_semi'"_s), u"0"_s);
}

TEST_F(MViewWindow, ANewViewFromTheTemplate) {
    TkxMsgAnswerScope Answers;
    // An empty name opens the window for a new view. It starts on the source tab even though the
    // define mode is asked for, and the tabs that need an existing view are hidden.
    TfrmMView* T = OpenMView(QString());
    ASSERT_NE(T, nullptr);
    EXPECT_EQ(T->pagObject->currentWidget(), T->tabSource);
    for (QWidget* P : {T->tabDefine, T->tabData, T->tabStorage, T->tabGrant, T->tabCross})
        EXPECT_FALSE(T->pagObject->isTabVisible(T->pagObject->indexOf(P)));
    // The name goes into the text when the name box loses the focus, so the box must first have
    // it. The events are processed before the text is read.
    T->txtName->setFocus();
    T->txtName->setText(u"nv"_s);
    T->fraMemo->txtSQL->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(T->fraMemo->txtSQL->Lines.Text(), u"CREATE MATERIALIZED VIEW \"s\".\"nv\"\r\nAS SELECT"_s);
    // Leaving the name box again renames in the text.
    T->txtName->setFocus();
    T->txtName->setText(u"Nv"_s);
    T->fraMemo->txtSQL->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(T->fraMemo->txtSQL->Lines.Text(), u"CREATE MATERIALIZED VIEW \"s\".\"Nv\"\r\nAS SELECT"_s);
    // The focus is in the memo now, so setting the name box does not rename anything in the text.
    // Both are set by hand to the same name before compiling.
    T->txtName->setText(u"nv"_s);
    T->fraMemo->txtSQL->Lines.SetText(u"CREATE MATERIALIZED VIEW \"s\".\"nv\"\r\nAS SELECT 1 AS one"_s);
    kxtest::TStatementCapture Sent;
    Compile(T);
    // A new view has nothing to drop and no owner or grants to give back, so the CREATE is the
    // only statement.
    EXPECT_EQ(DDL(Sent), QStringList{u"CREATE MATERIALIZED VIEW \"s\".\"nv\"\r\nAS SELECT 1 AS one"_s});
    EXPECT_EQ(Answers.Requests.last().Text, u"コンパイルは正常に終了しました。"_s);
    EXPECT_FALSE(T->IsNew());
    EXPECT_EQ(Value(u"SELECT relkind FROM pg_class WHERE relname = 'nv'"_s), u"m"_s);
}

TEST_F(MViewWindow, SaveWritesTheScriptUnderSchemaAndName) {
    QTemporaryDir Dir;
    GlobalOption.FileDir = Dir.path() + u'/';
    QString Proposed;
    // The hook stands in for the save dialog: it notes the proposed name and accepts it unchanged.
    TfrmMView::SetSaveDialogHook([&](QWidget*, const TMemoSaveDialogRequest& R) {
        Proposed = R.FileName;
        EXPECT_EQ(R.Filters, (QStringList{u"SQLファイル(*.sql)"_s, u"すべてのファイル(*.*)"_s}));
        return TMemoSaveDialogAnswer{R.FileName, 0};
    });
    TkxMsgAnswerScope Answers;
    TfrmMView* T = OpenMView(u"mv_semi"_s);
    ASSERT_NE(T, nullptr);
    T->actSaveExecute();
    // The hook is set on the class, not on one window, and refers to the local Proposed, so it is
    // taken off as soon as the save is done.
    TfrmMView::SetSaveDialogHook({});
    EXPECT_EQ(Proposed, Dir.filePath(u"s.mv_semi.sql"_s));
    ASSERT_FALSE(Answers.Requests.isEmpty());
    EXPECT_EQ(Answers.Requests.last().Text, u"スクリプトが出力されました。"_s);
    QFile File(Proposed);
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    // The file must hold exactly what the script writer gives for the view, encoded as UTF-8.
    EXPECT_EQ(QString::fromUtf8(File.readAll()), MScript(u"mv_semi"_s));
    QString Schema, Name;
    T->MemoFileNameParts(Schema, Name);
    EXPECT_EQ(Schema + u'.' + Name, u"s.mv_semi"_s);
}

TEST_F(MViewWindow, PrintPutsTheFullScriptOnThePage) {
    TkxMsgAnswerScope Answers;
    QTemporaryDir Dir;
    const QString Pdf = Dir.path() + u"/out.pdf"_s;
    // Printing goes to the PDF printer, and the hook below supplies the file name, so the pages
    // can be read back as text.
    GlobalPrinter->SetPrinterIndex(TkxPrinter::PrinterNames().indexOf(TkxPrinter::PdfPrinterName()));
    GlobalPrinter->Refresh();
    TfrmPrint::SetPrintFileNameHook([&](QWidget*, const QString&) { return Pdf; });
    TfrmMView* T = OpenMView(u"mv_empty"_s);
    ASSERT_NE(T, nullptr);
    // Not while modified.
    T->Onchange();
    T->actList->UpdateActions();
    EXPECT_FALSE(T->actPrint->isEnabled() || T->actSave->isEnabled() || T->actOutput->isEnabled());
    EXPECT_TRUE(T->actSendCommand->isEnabled());
    T->SetModified(false);
    // The print dialog is modal and blocks the code that opens it, so its OK button is pressed
    // from a step that runs while the dialog is up. The actions are updated again first, since
    // actPrint is still disabled from the check above.
    kxtest::DriveModalSteps({[](QWidget* D) {
                                auto* P = qobject_cast<TfrmPrint*>(D);
                                ASSERT_NE(P, nullptr);
                                P->btnOk->click();
                            }},
                            [&] {
                                T->actList->UpdateActions();
                                T->actPrint->trigger();
                            });
    TfrmPrint::SetPrintFileNameHook({});
    const QList<QStringList> Pages = kxtest::PdfPages(Pdf);
    ASSERT_FALSE(Pages.isEmpty());
    const QString Text = Pages[0].join(u'\n');
    EXPECT_TRUE(Text.contains(u"s.mv_empty"_s) && Text.contains(u"CREATE MATERIALIZED VIEW"_s))
        << Text.toStdString();
    EXPECT_TRUE(Text.contains(u"WITH NO DATA"_s)) << Text.toStdString();
    // Printing needs the full script, but the window must be back in its display mode afterwards.
    EXPECT_EQ(T->SourceMode, TSourceMode::smShow);
}

TEST_F(MViewWindow, RoundTripOfEveryFixtureView) {
    GlobalScriptOption.Storage = true;
    const QStringList Views{u"mv_full"_s, u"mv_empty"_s, u"mv_semi"_s};
    // One string for all views, such as mv_empty=false. It is compared apart from the dump because
    // pg_dump writes every materialized view WITH NO DATA, so the dump cannot tell a populated
    // view from an empty one.
    const QString PopulatedSQL =
        u"SELECT string_agg(relname || '=' || relispopulated, ',' ORDER BY relname) FROM pg_class "
        u"WHERE relkind = 'm'"_s;
    // Scripts carry no owner: the round trip replays as the role that owns the views.
    auto Conn = F->Db.Connect();
    Conn->ExecSQL(u"ALTER MATERIALIZED VIEW s.mv_full OWNER TO CURRENT_USER"_s);
    // Taken after the change of owner, so that the new owner is part of what the replay has to
    // match.
    const QStringList Before = Dump();
    const QString Populated = Value(PopulatedSQL);
    QTemporaryDir Dir;
    QFile File(Dir.filePath(u"mv.sql"_s));
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    // Each view's grants follow its script in the same file, so the view already exists when the
    // replay reaches them.
    for (const QString& V : Views) {
        const TScriptOutcome R = W->OutputScript(okMaterializedView, u"s"_s, V, &File, {}, {}, TOid(), {});
        EXPECT_TRUE(R.HasWriter && !R.Failed) << R.Error.toStdString();
        W->OutputGrant(u"s"_s, V, &File, 1, u"MATERIALIZED VIEW"_s, QString());
    }
    // Closing writes out what is still buffered, and the file has to be closed before it can be
    // opened again for reading.
    File.close();
    for (const QString& V : Views) Conn->ExecSQL(u"DROP MATERIALIZED VIEW s."_s + V);
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    const QString Text = QString::fromUtf8(File.readAll());
    EXPECT_EQ(F->Replay(Text), QString()) << Text.toStdString();
    // The new dump comes first, so lines marked + appeared through the round trip and lines marked
    // - were lost in it.
    EXPECT_EQ(Difference(Dump(), Before), QString()) << Text.toStdString();
    EXPECT_EQ(Value(PopulatedSQL), Populated);
}

}  // namespace
