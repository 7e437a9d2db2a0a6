// The data tab: the SELECT built from the tab's state, and the tab run in a window of a real
// connection window against the sandbox.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTemporaryDir>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

#include "controls/ffldlist.h"
#include "controls/kxdbgridh.h"
#include "controls/kxdbgridv.h"
#include "controls/kxforms.h"
#include "controls/kxgrid.h"
#include "controls/kxstdctl.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_workspace.h"
#include "dbcapture.h"
#include "objwin/table/kxdatatab.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/inifile/inifile.h"
#include "platform/ui/application.h"
#include "platform/ui/msgbox.h"
#include "sqlexec/framehost.h"
#include "sqlexec/rdata.h"

using namespace Qt::StringLiterals;

// Failures show the texts.
[[maybe_unused]] static void PrintTo(const QString& S, std::ostream* Out) {
    *Out << '"' << S.toStdString() << '"';
}

namespace {

// ---------------------------------------------------------------------------------------------
// The statement, without controls

// Columns a, b, d integer and c text of "s"."t"; a, b, c shown.
TDataTabState Plain() {
    TDataTabState S;
    S.Schema = u"s"_s;
    S.Name = u"t"_s;
    // The rows stand in the order a, b, c, d, and the expected statements and sort cells follow
    // that order. d gets a condition row although it is left out of ShowFld below, so a case can
    // filter or sort by a column that is not selected.
    for (const auto& [Name, Type] : {std::pair{u"a"_s, u"integer"_s}, std::pair{u"b"_s, u"integer"_s},
                                     std::pair{u"c"_s, u"text"_s}, std::pair{u"d"_s, u"integer"_s}}) {
        TDataTabCondition C;
        C.Name = Name;
        C.Type = Type;
        S.Conditions << C;
    }
    S.ShowFld = {u"a"_s, u"b"_s, u"c"_s};
    return S;
}

// Returns a reference into S.Conditions, good until that list changes. The name is compared
// exactly. An unknown name records a failure and falls back to the first row, so the list must not
// be empty.
TDataTabCondition& Row(TDataTabState& S, const QString& Name) {
    for (TDataTabCondition& C : S.Conditions)
        if (C.Name == Name) return C;
    ADD_FAILURE() << "no row " << Name.toStdString();
    return S.Conditions.front();
}

// The state after the loader's rebuild: the automatic quoting applied as in a run.
TDataTabState Rebuilt(TDataTabState S) {
    // The rows serve as both the old rows and the columns, so each row finds itself and keeps its
    // values; what changes is the quoting, for example abc to 'abc' in a text column. ShowFld is
    // passed as a list the call may edit, which touches just the local copy here.
    S.Conditions = RebuildConditions(S.Conditions, S.Conditions, S.WhereAutoQuote, S.ShowFld);
    return S;
}

// Common start of the expected statements for a Plain state. d is missing since it is not in
// ShowFld.
const QString Select = uR"(SELECT "a", "b", "c" FROM "s"."t")"_s;

// Fill types values into a fresh Plain state. SQL is the whole expected statement without a LIMIT,
// and SortCells holds what the sort cells of a, b, c and d show after the priorities are
// renumbered.
struct TCase {
    const char* Title;
    std::function<void(TDataTabState&)> Fill;
    QString SQL;
    QStringList SortCells;  // empty: all cells empty
};

// The cases of the issue, also run against the server below.
const std::vector<TCase>& Cases() {
    // Built once, on the first call from a running test, when Select above is already initialised.
    // Later calls return the same list.
    static const std::vector<TCase> C = {
        {"nothing", [](TDataTabState&) {}, Select, {}},
        {"conditions, free condition and sort",
         [](TDataTabState& S) {
             // An integer value goes in unquoted. The condition on a comes before the one on b
             // because conditions follow the rows, whatever the sort priorities are.
             Row(S, u"a"_s).Equal = u"10"_s;
             // Both bounds on one row become a single BETWEEN 1 AND 5. The grid's conditions end
             // in a blank and the free condition brings its own " AND ", hence the two blanks in
             // the expected text.
             Row(S, u"b"_s).Lower = u"1"_s;
             Row(S, u"b"_s).Upper = u"5"_s;
             S.Where = u"c IS NULL"_s;
             // The priorities decide the order: b has 1 and a has 2, so b comes first in the ORDER
             // BY. The lower-case desc comes back as DESC in the cell.
             Row(S, u"a"_s).Sort = u"2"_s;
             Row(S, u"b"_s).Sort = u"1 desc"_s;
         },
         Select + uR"( WHERE "a" = 10 AND "b" BETWEEN 1 AND 5  AND c IS NULL ORDER BY "b" DESC,"a")"_s,
         {u"2"_s, u"1 DESC"_s, QString(), QString()}},
        {"upper bound only", [](TDataTabState& S) { Row(S, u"b"_s).Upper = u"5"_s; },
         Select + uR"( WHERE "b" <= 5 )"_s, {}},
        {"sort priorities renumbered",
         [](TDataTabState& S) {
             // A direction without a number ranks ahead of the numbered ones, so d gets 1, b moves
             // from 1 to 2 and a stays at 3. The x on c is neither a number nor a direction: it
             // adds nothing to the ORDER BY and its cell is emptied.
             Row(S, u"a"_s).Sort = u"3"_s;
             Row(S, u"b"_s).Sort = u"1 desc"_s;
             Row(S, u"c"_s).Sort = u"x"_s;
             Row(S, u"d"_s).Sort = u"DESC"_s;
         },
         Select + uR"( ORDER BY "d" DESC,"b" DESC,"a")"_s, {u"3"_s, u"2 DESC"_s, QString(), u"1 DESC"_s}},
        {"text equal quoted", [](TDataTabState& S) { Row(S, u"c"_s).Equal = u"abc"_s; },
         Select + uR"( WHERE "c" = 'abc' )"_s, {}},
        {"LIKE wrapped", [](TDataTabState& S) { Row(S, u"c"_s).Like = u"ab"_s; },
         Select + uR"( WHERE "c" LIKE '%ab%' )"_s, {}},
        {"LIKE with a wildcard kept", [](TDataTabState& S) { Row(S, u"c"_s).Like = u"a_c"_s; },
         Select + uR"( WHERE "c" LIKE 'a_c' )"_s, {}},
    };
    return C;
}

TEST(DataTabSelect, TheIssuesCases) {
    for (const TCase& Case : Cases()) {
        SCOPED_TRACE(Case.Title);
        // A new state for each case, so no condition carries over to the next.
        TDataTabState S = Plain();
        Case.Fill(S);
        // The rebuild has to come first: quoting text values and wrapping LIKE patterns happens
        // there, while BuildSelectSQL inserts the values as they stand.
        const TDataTabSelect R = BuildSelectSQL(Rebuilt(S));
        EXPECT_FALSE(R.LimitRefused);
        EXPECT_EQ(R.SQL, Case.SQL);
        // An empty SortCells in the case stands for four empty cells, one per row, as the result
        // has an entry for unsorted rows too.
        EXPECT_EQ(R.SortCells, Case.SortCells.isEmpty() ? QStringList(4, QString()) : Case.SortCells);
    }
}

TEST(DataTabSelect, ConditionForms) {
    // Where is the text expected after Select, including the blank that closes the grid's
    // conditions. A free condition alone has no such blank.
    struct TForm {
        std::function<void(TDataTabState&)> Fill;
        QString Where;
    };
    const std::vector<TForm> Forms = {
        // = and LIKE on one row: two conditions; <> and a lower bound alone.
        {[](TDataTabState& S) {
             // Within a row the = condition comes before LIKE. The pattern is typed with its
             // quotes and stays so.
             Row(S, u"a"_s).Equal = u"1"_s;
             Row(S, u"a"_s).Like = u"'1%'"_s;
         },
         uR"( WHERE "a" = 1 AND "a" LIKE '1%' )"_s},
        {[](TDataTabState& S) {
             // The two rows are joined by AND in row order, and d can be filtered without being
             // among the shown columns.
             Row(S, u"a"_s).NotEqual = u"2"_s;
             Row(S, u"d"_s).Lower = u"3"_s;
         },
         uR"( WHERE "a" <> 2 AND "d" >= 3 )"_s},
        // Blanks are a value, inserted as they stand.
        {[](TDataTabState& S) { Row(S, u"a"_s).Equal = u"  "_s; }, uR"( WHERE "a" =    )"_s},
        // A quoted text value stays, the inequality and bounds of text are quoted too.
        {[](TDataTabState& S) {
             Row(S, u"c"_s).Equal = u"'abc'"_s;
             // The quote inside the value is doubled: it's becomes 'it''s'. The three conditions
             // of the row come out in the order =, <>, >=.
             Row(S, u"c"_s).NotEqual = u"it's"_s;
             Row(S, u"c"_s).Lower = u"a"_s;
         },
         uR"( WHERE "c" = 'abc' AND "c" <> 'it''s' AND "c" >= 'a' )"_s},
        // The free condition alone.
        {[](TDataTabState& S) { S.Where = u"a and b"_s; }, u" WHERE a and b"_s},
        // Without automatic quoting text values stay as typed.
        {[](TDataTabState& S) {
             // The option governs the wrapping of LIKE as well: ab stays ab and gets no percent
             // signs.
             S.WhereAutoQuote = false;
             Row(S, u"c"_s).Equal = u"abc"_s;
             Row(S, u"c"_s).Like = u"ab"_s;
         },
         uR"( WHERE "c" = abc AND "c" LIKE ab )"_s},
    };
    for (const TForm& F : Forms) {
        TDataTabState S = Plain();
        F.Fill(S);
        EXPECT_EQ(BuildSelectSQL(Rebuilt(S)).SQL, Select + F.Where);
    }
}

TEST(DataTabSelect, HostileNamesAndTheQuotingOption) {
    TDataTabState S;
    // The dot belongs to the schema's name, so schema and table must be quoted separately:
    // "s.x"."t""y". Joined first, the name would have three parts.
    S.Schema = u"s.x"_s;
    S.Name = u"t\"y"_s;
    // Each name tests another trap: upper case with a blank, an inner quote, a dot, a name that
    // itself begins and ends with quotes, a reserved word, and a plain one for contrast. The
    // quotes of "looks" are part of the name, so they are doubled and not taken for quoting
    // already done.
    const QStringList Names = {u"Mixed Case"_s, u"has\"quote"_s, u"dot.ted"_s, u"\"looks\""_s, u"select"_s,
                               u"plain"_s};
    for (const QString& N : Names) {
        TDataTabCondition C;
        C.Name = N;
        C.Type = u"integer"_s;
        C.Equal = u"1"_s;
        // The rows share priority 1. Ties keep the order of the rows, which is what the expected
        // ORDER BY below relies on.
        C.Sort = u"1"_s;
        S.Conditions << C;
    }
    S.ShowFld = Names;
    const QString From = uR"(SELECT "Mixed Case", "has""quote", "dot.ted", """looks""", "select", "plain")"
                         uR"( FROM "s.x"."t""y")"_s;
    const QStringList On = {uR"("Mixed Case")"_s, uR"("has""quote")"_s, uR"("dot.ted")"_s,
                            uR"("""looks""")"_s,  uR"("select")"_s,     uR"("plain")"_s};
    // With UseLowerName off, just the last name changes: plain needs no quotes and loses them in
    // the conditions and the ORDER BY. The select list in From keeps them with either setting.
    QStringList Off = On;
    Off.last() = u"plain"_s;
    for (const bool Lower : {true, false}) {
        S.UseLowerName = Lower;
        const QStringList& N = Lower ? On : Off;
        QStringList Where, Order;
        for (const QString& Q : N) {
            Where << Q + u" = 1"_s;
            Order << Q;
        }
        // The state is passed without Rebuilt because integer values need no quoting. The two
        // blanks before ORDER BY are the one that ends the conditions and the one that starts the
        // sort part.
        EXPECT_EQ(BuildSelectSQL(S).SQL, From + u" WHERE "_s + Where.join(u" AND "_s) + u"  ORDER BY "_s +
                                             Order.join(u',')) << "UseLowerName " << Lower;
    }
}

TEST(DataTabSelect, RowLimitAndHistory) {
    // Zero, a fraction below one and a zero written with two digits are refused alike.
    for (const QString& Bad : {u"0"_s, u"0.5"_s, u"00"_s}) {
        TDataTabState S = Plain();
        S.RecordLimit = Bad;
        // There is a condition to record, so the check that the history is unchanged means
        // something.
        S.Where = u"x > 1"_s;
        const TDataTabSelect R = BuildSelectSQL(S);
        EXPECT_TRUE(R.LimitRefused) << Bad.toStdString();
        EXPECT_TRUE(R.SQL.isEmpty());
        EXPECT_FALSE(R.HistoryChanged) << "nothing recorded";
    }
    TDataTabState S = Plain();
    S.RecordLimit = u"100"_s;
    // The limit is accepted but does not appear in the SQL.
    EXPECT_EQ(BuildSelectSQL(S).SQL, Select) << "the LIMIT is the frame's";
    // An empty free condition is not an entry for the history.
    EXPECT_FALSE(BuildSelectSQL(S).HistoryChanged);

    // The same condition in another case replaces the older entry at the top.
    for (const QString& W : {u"x > 1"_s, u"y = 2"_s, u"X > 1"_s}) {
        // After the first two passes the history is y = 2, x > 1. X > 1 then removes x > 1,
        // compared without regard to case, and goes to the top, which leaves two entries.
        S.Where = W;
        const TDataTabSelect R = BuildSelectSQL(S);
        EXPECT_TRUE(R.HistoryChanged);
        // BuildSelectSQL returns the new history and leaves the state as it was, so the test hands
        // it on to the next pass.
        S.History = R.History;
    }
    EXPECT_EQ(S.History, (QStringList{u"X > 1"_s, u"y = 2"_s}));
}

TEST(DataTabSelect, RebuildFollowsTheColumns) {
    // The old rows are A, gone and v; the new columns are v, new and a. The result follows the new
    // columns, and typed values move with the name: the 1 typed for A ends up in the third row,
    // and what was typed for gone is lost.
    QVector<TDataTabCondition> Old(3);
    Old[0].Name = u"A"_s;
    Old[0].Equal = u"1"_s;
    Old[0].Sort = u"1"_s;
    Old[1].Name = u"gone"_s;
    Old[1].Equal = u"2"_s;
    Old[2].Name = u"v"_s;
    Old[2].Like = u"'x'"_s;
    QVector<TDataTabCondition> Columns(3);
    Columns[0].Name = u"v"_s;
    Columns[0].Type = u"character varying"_s;
    Columns[0].Comment = u"comment"_s;
    Columns[1].Name = u"new"_s;
    Columns[2].Name = u"a"_s;  // another case: the same column
    Columns[2].Type = u"integer"_s;
    // The list is edited in place. V stands for column v and keeps its own spelling.
    QStringList Shown = {u"gone"_s, u"V"_s};
    const QVector<TDataTabCondition> Rows = RebuildConditions(Old, Columns, true, Shown);
    ASSERT_EQ(Rows.size(), 3);
    EXPECT_EQ(Rows[0].Name, u"v"_s);
    EXPECT_EQ(Rows[0].Comment, u"comment"_s);
    EXPECT_EQ(Rows[0].Like, u"'x'"_s) << "typed with quotes: not quoted again";
    EXPECT_TRUE(Rows[1].Equal.isEmpty());
    EXPECT_EQ(Rows[2].Equal, u"1"_s) << "integer: as typed";
    EXPECT_EQ(Rows[2].Sort, u"1"_s);
    EXPECT_EQ(Shown, QStringList{u"V"_s}) << "a dropped column leaves the list";
    // With gone as the sole choice nothing would be left to select, so the list is filled with the
    // new columns in their order.
    Shown = {u"gone"_s};
    RebuildConditions(Old, Columns, true, Shown);
    EXPECT_EQ(Shown, (QStringList{u"v"_s, u"new"_s, u"a"_s})) << "every chosen column dropped: all shown";

    // Exactly the nine text names, compared by case.
    for (const char* T : {"character", "char", "character varying", "varchar", "character[]", "char[]",
                          "character varying[]", "varchar[]", "text"})
        EXPECT_TRUE(IsDataTabTextType(QString::fromLatin1(T))) << T;
    // A type with its size does not count as text, which is why the loader of the window below
    // asks for types without it.
    for (const char* T : {"Text", "bpchar", "character(1)", "varchar(20)", "text[]", "name"})
        EXPECT_FALSE(IsDataTabTextType(QString::fromLatin1(T))) << T;
}

// ---------------------------------------------------------------------------------------------
// The tab in a window of a real connection window

// The window the tab stands in: its column grid (name 1, type 2 without its size, comment 6, an
// empty last row) and key read from the catalog by its loader; Reload runs the tab, as on the
// data tab.
class TDataTabTestHost : public TkxForm, public TDataTabHost {
public:
    // The tab gets this window twice, as its form and as the TDataTabHost it asks for names and
    // columns. Schema and name are set before the body runs, so they are ready when the tab is
    // created.
    TDataTabTestHost(TfrmObject* Owner, const QString& Schema, const QString& Name)
        : TkxForm(Owner), FSchema(Schema), FName(Name) {
        SetObjType(45);
        auto* Layout = new QVBoxLayout(this);
        Layout->setContentsMargins(0, 0, 0, 0);
        Tab = new TkxDataTab(this, this);
        Layout->addWidget(Tab);
        resize(900, 600);
    }

    // The interface method is const but must return a form the tab can change, hence the cast. The
    // tests create these windows as non-const objects.
    TkxForm* DataTabForm() const override { return const_cast<TDataTabTestHost*>(this); }
    QString DataTabSchema() const override { return FSchema; }
    QString DataTabName() const override { return FName; }
    // One more than the columns: 5 for the four columns of s.t.
    int DataTabColumnRowCount() const override { return int(Columns.size()) + 1; }
    QString DataTabColumnCell(int Col, int Row) const override {
        // Rows count from 1, so row 1 is Columns[0]. Row 0 and rows past the end yield an empty
        // text instead of an index outside the list.
        if (Row < 1 || Row > Columns.size()) return {};
        const QStringList& R = Columns.at(Row - 1);
        return Col == 1 ? R.at(0) : Col == 2 ? R.at(1) : Col == 6 ? R.at(2) : QString();
    }
    QStringList DataTabPrimary() const override { return Primary; }
    // Refills Columns and Primary and then has the tab rebuild its condition rows from them. The
    // tests call it directly to get the rows before typing; a run of the tab comes through here as
    // well, and that is when typed values are quoted.
    void DataTabLoad() override {
        ++Loads;
        TFDQuery Q(&OwnerForm()->dbsMain());
        // The NULL passed to format_type drops the size, so varchar(20) arrives as character
        // varying and counts as a text type. quote_ident lets names with dots or quotes resolve.
        // The LEFT JOIN keeps the columns of a table without a primary key, and the coalesce turns
        // their missing key flag into false.
        Q.SetSQL(
            u"SELECT a.attname, format_type(a.atttypid, NULL), coalesce(col_description(a.attrelid, "
            u"a.attnum), ''), coalesce(a.attnum = ANY (i.indkey), false) FROM pg_attribute a LEFT JOIN "
            u"pg_index i ON i.indrelid = a.attrelid AND i.indisprimary WHERE a.attrelid = "
            u"(quote_ident(:S) || '.' || quote_ident(:N))::regclass AND a.attnum > 0 AND NOT a.attisdropped "
            u"ORDER BY a.attnum"_s);
        Q.ParamByName(u"S"_s).SetAsString(FSchema);
        Q.ParamByName(u"N"_s).SetAsString(FName);
        Q.Open();
        // The loader runs repeatedly in one window, so the old entries must go or the columns
        // would be doubled. Clearing after Open means a query that fails leaves the former lists
        // in place.
        Columns.clear();
        Primary.clear();
        for (Q.First(); !Q.Eof(); Q.Next()) {
            Columns << QStringList{Q.Fields(0).AsString(), Q.Fields(1).AsString(), Q.Fields(2).AsString()};
            // Booleans are compared by their text here, which is "True". The key columns are
            // gathered in the order of the table's columns.
            if (Q.Fields(3).AsString() == u"True"_s) Primary << Q.Fields(0).AsString();
        }
        Q.Close();
        // Must follow the loop: the tab takes the new columns from this window.
        Tab->RebuildConditions();
        SetModified(false);
    }
    // The way back from the tab to its own Run; choosing columns uses it to show the new
    // selection.
    void Reload(QObject* Sender) override {
        Q_UNUSED(Sender);
        Tab->Run();
    }

    TkxDataTab* Tab;
    // One entry per table column, as name, type, comment, in table order. DataTabColumnCell maps
    // grid columns 1, 2 and 6 onto these three.
    QList<QStringList> Columns;
    QStringList Primary;
    // Counts the loads, so a test can tell that one keystroke caused exactly one run.
    int Loads = 0;

protected:
    // Releases the data with the window. A test may have torn the tab down already, so Teardown
    // has to bear a second call.
    void FormClose(TCloseAction& Action) override {
        Q_UNUSED(Action);
        Tab->Teardown();
    }

private:
    QString FSchema, FName;
};

// Gives each test the table s.t and at most one tab window, made by Open. The tests type through
// Fill, run the tab, and compare its rows with what Independent reads for the same statement.
class DataTabRun : public kxtest::FrameHostTest {
protected:
    void SetUp() override {
        kxtest::FrameHostTest::SetUp();
        // A fatal failure in the base's SetUp ends just that function, so it is checked here.
        // Without a window there is no point in creating the tables.
        if (HasFatalFailure() || !Window) return;
        ASSERT_TRUE(FTemp.isValid());
        // The directory is removed with the fixture, so files kept under it do not reach the next
        // test. The slash is part of the setting.
        GlobalOption.TempDir = FTemp.path() + u'/';
        GlobalOption.UpdateToCommit = false;
        GlobalOption.UpdateMode = true;
        Conn().ExecSQL(u"CREATE SCHEMA s"_s);
        Conn().ExecSQL(u"CREATE TABLE s.t (a int PRIMARY KEY, b int, c text, d int)"_s);
        // The 40 rows let the cases find something. Row 10 has b = 3 and c NULL, so it meets a =
        // 10, b between 1 and 5 and c IS NULL together. '%ab%' finds abc and xaby, 16 rows; in
        // 'a_c' the underscore matches one character, so abc, a_c and azc are found, 24 rows.
        Conn().ExecSQL(
            u"INSERT INTO s.t SELECT i, i % 7, CASE i % 5 WHEN 0 THEN NULL WHEN 1 THEN 'abc' WHEN 2 THEN "
            u"'xaby' WHEN 3 THEN 'a_c' ELSE 'azc' END, i % 3 FROM generate_series(1, 40) i"_s);
        Conn().ExecSQL(u"COMMENT ON COLUMN s.t.c IS 'the text'"_s);
    }
    void TearDown() override {
        // The tab's window goes before the base takes down what it stands on. Deleting a null
        // pointer is harmless, so a test that opened nothing passes through here too.
        delete Tab;
        kxtest::FrameHostTest::TearDown();
    }

    // Replaces the former window, so pointers from an earlier call are dead afterwards. The events
    // are processed so that the window is shown before the test goes on.
    TDataTabTestHost* Open(const QString& Schema, const QString& Name) {
        delete Tab;
        Tab = CreateForm<TDataTabTestHost>(Window, Schema, Name);
        Tab->show();
        QCoreApplication::processEvents();
        return Tab;
    }
    // Fills the grid's cells of the rows named in State, and the free condition.
    // Typed while the grid has no editor open, as after leaving it.
    static void Fill(TkxDataTab* T, const TDataTabState& State) {
        // Moving the focus to the combo and closing the editor first keeps an open cell editor
        // from getting in the way of the cells written below.
        T->cmbWhere->setFocus();
        QCoreApplication::processEvents();
        T->grdWhere->SetEditorMode(false);
        // Row 0 is the header. The grid needs its rows already, from a load or a run; otherwise
        // the loop finds nothing to fill.
        for (int R = 1; R < T->grdWhere->RowCount(); ++R)
            for (const TDataTabCondition& C : State.Conditions) {
                // Rows are matched by the exact name in column 0. A grid row without a match in
                // State keeps its cells, and a name in State without a grid row is passed over
                // silently.
                if (C.Name != T->grdWhere->Cells(0, R)) continue;
                const int E = T->EqualCol();
                // The order must be that of the grid's six neighbouring columns from EqualCol on,
                // as the index is used as the offset. Empty values are written too and clear their
                // cells.
                const QStringList Cells = {C.Equal, C.NotEqual, C.Lower, C.Upper, C.Like, C.Sort};
                for (int I = 0; I < Cells.size(); ++I) T->grdWhere->SetCells(E + I, R, Cells.at(I));
            }
        T->cmbWhere->SetText(State.Where);
    }
    static QStringList SortCells(TkxDataTab* T) {
        QStringList Cells;
        for (int R = 1; R < T->grdWhere->RowCount(); ++R) Cells << T->grdWhere->Cells(T->SortCol(), R);
        return Cells;
    }
    // Reads from the first row to the end and leaves the query there. A NULL becomes <null>, so it
    // differs from an empty text in comparisons.
    static QList<QStringList> Rows(TFDQuery& Q) {
        QList<QStringList> All;
        for (Q.First(); !Q.Eof(); Q.Next()) {
            QStringList R;
            for (int I = 0; I < Q.FieldCount(); ++I)
                R << (Q.Fields(I).IsNull() ? u"<null>"_s : Q.Fields(I).AsString());
            All << R;
        }
        return All;
    }
    // Reads the statement with its own query, without the tab or its frame, as the measure for the
    // rows they show.
    QList<QStringList> Independent(const QString& SQL) {
        TFDQuery Q(&Conn());
        Q.Open(SQL);
        return Rows(Q);
    }

    QTemporaryDir FTemp;
    // Turns null when the window is deleted elsewhere, so the deletes in Open and TearDown cannot
    // hit it twice.
    QPointer<TDataTabTestHost> Tab;
};

TEST_F(DataTabRun, EachCaseIsSentAndShowsTheServersRows) {
    TDataTabTestHost* H = Open(u"s"_s, u"t"_s);
    TkxDataTab* T = H->Tab;
    T->SetShowFld({u"a"_s, u"b"_s, u"c"_s});
    // No limit, one above the 40 rows of the table and one below, which really cuts the result.
    for (const QString& Limit : {QString(), u"100"_s, u"3"_s}) {
        T->txtRecord->setText(Limit);
        for (const TCase& Case : Cases()) {
            SCOPED_TRACE(std::string(Case.Title) + " limit " + Limit.toStdString());
            H->DataTabLoad();  // a first load gives the grid its rows
            TDataTabState S = Plain();
            Case.Fill(S);
            Fill(T, S);
            // Starts after the load and the typing, so it holds what the run itself sends.
            kxtest::TStatementCapture Capture;
            T->Run();
            // The frame's SQL stays free of the LIMIT even when one is set; it is put on a line of
            // its own in what is sent.
            EXPECT_EQ(T->fraData->SQL(), Case.SQL);
            EXPECT_EQ(SortCells(T), Case.SortCells.isEmpty() ? QStringList(4, QString()) : Case.SortCells);
            const QString Sent = Limit.isEmpty() ? Case.SQL : Case.SQL + u"\nLIMIT "_s + Limit;
            bool Found = false;
            // Looks for the statement inside the captured texts, so text around it does not
            // matter. Without a limit the same text must also be free of LIMIT.
            for (const QString& X : Capture.Texts())
                Found = Found || (X.contains(Case.SQL) && (Limit.isEmpty() ? !X.contains(u"LIMIT"_s)
                                                                            : X.contains(u"\nLIMIT "_s + Limit)));
            EXPECT_TRUE(Found) << Capture.Texts().join(u"\n"_s).toStdString();
            ASSERT_TRUE(T->fraData->qryData->Active());
            QList<QStringList> Shown = Rows(*T->fraData->qryData);
            QList<QStringList> Read = Independent(Sent);
            // Without ORDER BY the server promises no order, so two reads of the full result are
            // sorted before they are compared. With an ORDER BY the order itself is part of the
            // test.
            if (!Case.SQL.contains(u"ORDER BY"_s) && Limit.isEmpty()) {
                std::sort(Shown.begin(), Shown.end());
                std::sort(Read.begin(), Read.end());
            }
            EXPECT_EQ(Shown, Read);
            // Two empty results would be equal as well, so this makes sure the case found rows.
            EXPECT_FALSE(Read.isEmpty());
            EXPECT_EQ(T->fraData->Primary(), QStringList{u"a"_s});
            // The next case starts empty.
            for (int R = 1; R < T->grdWhere->RowCount(); ++R)
                for (int C = T->EqualCol(); C <= T->SortCol(); ++C) T->grdWhere->SetCells(C, R, QString());
            T->cmbWhere->SetText(QString());
        }
    }
}

TEST_F(DataTabRun, ARowLimitBelowOneRunsNothing) {
    TDataTabTestHost* H = Open(u"s"_s, u"t"_s);
    TkxDataTab* T = H->Tab;
    for (const QString& Bad : {u"0"_s, u"0.5"_s, u"00"_s}) {
        T->txtRecord->setText(Bad);
        // A condition waits to be recorded, so the empty list and the missing file below prove
        // that the refusal comes before the history.
        T->cmbWhere->SetText(u"a > 1"_s);
        // Collects the messages, so no box waits for a user and the texts can be checked.
        TkxMsgAnswerScope Answers;
        kxtest::TStatementCapture Capture;
        // The message has been shown by then, and the silent abort ends the run without a second
        // one.
        EXPECT_THROW(T->Run(), EAbort) << Bad.toStdString();
        ASSERT_EQ(Answers.Requests.size(), 1);
        EXPECT_EQ(Answers.Requests[0].Text, u"表示件数には1以上の整数を入力して下さい。"_s);
        for (const QString& X : Capture.Texts()) EXPECT_FALSE(X.contains(uR"(FROM "s"."t")"_s)) << "nothing run";
        EXPECT_FALSE(T->fraData->qryData->Active());
        EXPECT_EQ(T->cmbWhere->count(), 0) << "nothing recorded";
        EXPECT_FALSE(QFile::exists(WhereHistoryFileName(u"s"_s, u"t"_s)));
    }
    // Enter in the box shows it itself.
    TkxMsgAnswerScope Answers;
    int Key = Qt::Key_Return;
    // The box still holds 00 from the loop. The key handler deals with the abort itself: one
    // message, and no exception leaves the call.
    T->txtRecordKeyDown(Key, Qt::NoModifier);
    EXPECT_EQ(Answers.Requests.size(), 1);
}

TEST_F(DataTabRun, HistoryAndWidthsShareTheObjectsFile) {
    // The schema s.x with table t.y is chosen because a plain join with dots gives s.x.t.y, the
    // same as schema s with table x.t.y. The last check of this test depends on that.
    Conn().ExecSQL(u"CREATE SCHEMA \"s.x\""_s);
    Conn().ExecSQL(u"CREATE TABLE \"s.x\".\"t.y\" (x int PRIMARY KEY, y int)"_s);
    Conn().ExecSQL(u"INSERT INTO \"s.x\".\"t.y\" SELECT i, i % 3 FROM generate_series(1, 5) i"_s);
    for (const auto& [Schema, Name] : {std::pair{u"s.x"_s, u"t.y"_s}, std::pair{u"s"_s, u"t"_s}}) {
        SCOPED_TRACE(Name.toStdString());
        TDataTabTestHost* H = Open(Schema, Name);
        TkxDataTab* T = H->Tab;
        const QString File = WhereHistoryFileName(Schema, Name);
        const QString Col = Schema == u"s"_s ? u"a"_s : u"x"_s;
        const QString Other = Schema == u"s"_s ? u"b"_s : u"y"_s;
        // The third condition is the first in upper case. It is still valid SQL, as the server
        // folds unquoted names to lower case, and in the history it replaces the first.
        for (const QString& W : {Col + u" > 1"_s, Other + u" = 2"_s, Col.toUpper() + u" > 1"_s}) {
            T->cmbWhere->SetText(W);
            T->Run();
            EXPECT_TRUE(T->fraData->qryData->Active());
        }
        T->fraData->Prepare();  // closes: the widths are written
        {
            // Read anew from the file, so this checks what was stored. The entries are numbered
            // with two digits, the newest at 00; three runs left two entries.
            const TMemIniFile Ini(File, nullptr);
            EXPECT_EQ(Ini.ReadString(u"WHERE"_s, u"00"_s, {}), Col.toUpper() + u" > 1"_s);
            EXPECT_EQ(Ini.ReadString(u"WHERE"_s, u"01"_s, {}), Other + u" = 2"_s);
            EXPECT_FALSE(Ini.ValueExists(u"WHERE"_s, u"02"_s));
            EXPECT_TRUE(Ini.ValueExists(u"COLWIDTH_V"_s, Col));
        }
        // The conditions run from > 100 to > 120, one more than the file keeps. Its 20 entries go
        // from > 120 at 00 down to > 101 at 19, and > 100 falls out along with the earlier ones.
        for (int I = 0; I < 21; ++I) {
            T->cmbWhere->SetText(Col + u" > "_s + QString::number(100 + I));
            T->Run();
        }
        EXPECT_GE(T->cmbWhere->count(), 21) << "the list grows while the window is open";
        {
            const TMemIniFile Ini(File, nullptr);
            EXPECT_EQ(Ini.ReadString(u"WHERE"_s, u"00"_s, {}), Col + u" > 120"_s);
            EXPECT_EQ(Ini.ReadString(u"WHERE"_s, u"19"_s, {}), Col + u" > 101"_s);
            EXPECT_FALSE(Ini.ValueExists(u"WHERE"_s, u"20"_s));
            EXPECT_TRUE(Ini.ValueExists(u"COLWIDTH_V"_s, Col)) << "the widths stay";
        }
        // A new window of the object offers the stored conditions.
        TDataTabTestHost* Again = Open(Schema, Name);
        // The former window is gone, so these 20 entries come from the file, although its combo
        // had grown longer.
        EXPECT_EQ(Again->Tab->cmbWhere->count(), 20);
        EXPECT_EQ(Again->Tab->cmbWhere->itemText(0), Col + u" > 120"_s);
        // The stored conditions are offered but none is applied.
        EXPECT_TRUE(Again->Tab->cmbWhere->Text().isEmpty());
    }
    // Were the file named by joining schema and name with dots, this object would share the file
    // of s.x and t.y written above.
    EXPECT_FALSE(QFile::exists(WhereHistoryFileName(u"s"_s, u"x.t.y"_s)));
}

TEST_F(DataTabRun, CopyPutsTheStatementWithoutLimitOnTheClipboard) {
    TDataTabTestHost* H = Open(u"s"_s, u"t"_s);
    TkxDataTab* T = H->Tab;
    H->DataTabLoad();
    T->SetShowFld({u"a"_s, u"b"_s, u"c"_s});
    T->txtRecord->setText(u"100"_s);
    TDataTabState S = Plain();
    Row(S, u"c"_s).Equal = u"abc"_s;  // typed after the last run: not quoted yet
    // A lone priority is renumbered too: 5 desc becomes 1 DESC in the cell, as checked below.
    Row(S, u"a"_s).Sort = u"5 desc"_s;
    S.Where = u"b > 0"_s;
    Fill(T, S);
    TkxMsgAnswerScope Answers;
    kxtest::TStatementCapture Capture;
    // Builds the statement from the cells as they are, without the loader. That is why abc goes
    // out unquoted and not even the catalog query is sent.
    T->btnExecSQLClick();
    EXPECT_EQ(QApplication::clipboard()->text(),
              Select + uR"( WHERE "c" = abc  AND b > 0 ORDER BY "a" DESC)"_s);
    ASSERT_EQ(Answers.Requests.size(), 1);
    EXPECT_EQ(Answers.Requests[0].Text, u"指定した条件のSELECT文を、\r\nクリップボードに出力しました。"_s);
    EXPECT_EQ(Answers.Requests[0].Flags & MB_ICONINFORMATION, unsigned(MB_ICONINFORMATION));
    EXPECT_TRUE(Capture.Sent.empty()) << "nothing runs";
    EXPECT_EQ(SortCells(T).at(0), u"1 DESC"_s);
    // Copying records the condition in the combo and in the file just as a run does.
    EXPECT_EQ(T->cmbWhere->itemText(0), u"b > 0"_s);
    EXPECT_EQ(TMemIniFile(WhereHistoryFileName(u"s"_s, u"t"_s), nullptr).ReadString(u"WHERE"_s, u"00"_s, {}),
              u"b > 0"_s);
    // The run quotes it.
    T->Run();
    EXPECT_TRUE(T->fraData->SQL().contains(uR"("c" = 'abc')"_s));
}

TEST_F(DataTabRun, AMalformedConditionKeepsTheTabAndThePendingRow) {
    TDataTabTestHost* H = Open(u"s"_s, u"t"_s);
    TkxDataTab* T = H->Tab;
    T->Run();
    TfraData* F = T->fraData;
    ASSERT_TRUE(F->qryData->Active());
    // A row inserted through the grid, pending in the transaction.
    F->btnUpdate->setChecked(true);
    // setChecked does not emit clicked, so the button's handler is called by hand.
    F->btnUpdateClick();
    ASSERT_TRUE(F->qryData->CanModify());
    F->qryData->Append();
    // Lies outside the keys 1 to 40, so the new row meets no duplicate.
    F->qryData->FieldByName(u"a"_s).SetAsInteger(1000);
    F->qryData->FieldByName(u"c"_s).SetAsString(u"pending"_s);
    F->qryData->Post();
    TFDConnection& C = Window->dbsMain();
    // The posted row is not committed yet; the rest of the test is about its survival.
    ASSERT_TRUE(C.InTransaction());

    TDataTabState S = Plain();
    Row(S, u"a"_s).Equal = u"10"_s;
    // The 7 makes the renumbering visible: it turns into 1 although the statement fails
    // afterwards.
    Row(S, u"b"_s).Sort = u"7"_s;
    S.Where = u"nosuchcol = 1"_s;
    Fill(T, S);
    try {
        // Caught by hand, not with EXPECT_THROW, so that the message can be searched for the
        // unknown column.
        T->Run();
        ADD_FAILURE() << "no error";
    } catch (const std::exception& E) {
        EXPECT_TRUE(QString::fromUtf8(E.what()).contains(u"nosuchcol"_s)) << E.what();
    }
    EXPECT_EQ(T->grdWhere->Cells(T->EqualCol(), 1), u"10"_s) << "the grid kept";
    EXPECT_EQ(SortCells(T).at(1), u"1"_s) << "the sort renumbered";
    // The condition is recorded before the server rejects the statement, so it can be picked again
    // and corrected.
    EXPECT_EQ(T->cmbWhere->itemText(0), u"nosuchcol = 1"_s);
    EXPECT_EQ(T->cmbWhere->Text(), u"nosuchcol = 1"_s);
    EXPECT_TRUE(C.InTransaction());
    // An error normally puts a PostgreSQL transaction into a failed state where it can just be
    // rolled back, which would lose the pending row. Here it must still be usable, so that the
    // commit stores the row.
    EXPECT_FALSE(C.InFailedTransaction());
    C.Commit();
    EXPECT_EQ(Independent(u"SELECT c FROM s.t WHERE a = 1000"_s), QList<QStringList>{{u"pending"_s}});
}

TEST_F(DataTabRun, AMillionRowsOpenPaged) {
    Conn().ExecSQL(u"CREATE TABLE s.big (id int PRIMARY KEY, v text)"_s);
    Conn().ExecSQL(u"INSERT INTO s.big SELECT i, md5(i::text) FROM generate_series(1, 1000000) i"_s);
    TDataTabTestHost* H = Open(u"s"_s, u"big"_s);
    TkxDataTab* T = H->Tab;
    TkxMsgAnswerScope Answers;
    QStringList Errors;
    // Gathers errors that would be displayed and not thrown to the test, so the empty list at the
    // end also covers those.
    SetShowExceptionRoutine([&](std::exception_ptr E) { Errors << ExceptionText(E); });
    T->Run();
    for (const TkxMsgRequest& R : Answers.Requests) ADD_FAILURE() << R.Text.toStdString();
    TFDQuery* Q = T->fraData->qryData;
    ASSERT_TRUE(Q->Active());
    EXPECT_TRUE(Q->CursorBased());
    // What is held in memory is bounded by page size times cached pages, whatever the size of the
    // table.
    EXPECT_LE(Q->RowsHeld(), Q->FetchPageSize() * Q->MaxCachedPages());
    EXPECT_TRUE(Q->CanModify()) << "editable by its key";
    // Opening must not page through the table: one page at most is there.
    EXPECT_LE(Q->PagesHeld(), 1);
    // The routine refers to the local list, so it has to be gone before the list is.
    SetShowExceptionRoutine({});
    EXPECT_EQ(Errors, QStringList());
}

TEST_F(DataTabRun, HostileNamesRunWithEitherQuotingOption) {
    // The table's name has upper case, a blank and quotes at once. The schema's dot must not be
    // read as a separator.
    Conn().ExecSQL(u"CREATE SCHEMA \"s.x\""_s);
    Conn().ExecSQL(
        uR"(CREATE TABLE "s.x"."T ""y""" ("Mixed Case" int PRIMARY KEY, "has""quote" varchar(20), )"
        uR"("dot.ted" int, "select" text, plain int))"_s);
    Conn().ExecSQL(
        uR"(INSERT INTO "s.x"."T ""y""" SELECT i, 'v' || i % 4, i % 3, 's''' || i, i FROM )"
        uR"(generate_series(1, 30) i)"_s);
    for (const bool Lower : {true, false}) {
        SCOPED_TRACE(Lower);
        // Set before the window is opened, so the loader and the run both work under this setting.
        GlobalOption.UseLowerName = Lower;
        TDataTabTestHost* H = Open(u"s.x"_s, u"T \"y\""_s);
        TkxDataTab* T = H->Tab;
        H->DataTabLoad();
        // Names and typed values are enough: Fill copies no type, and the run takes the types from
        // the catalog.
        TDataTabState S;
        TDataTabCondition C;
        C.Name = u"has\"quote"_s;
        C.Like = u"v"_s;  // quoted and wrapped by the run
        S.Conditions << C;
        C = {};
        C.Name = u"dot.ted"_s;
        // A direction without a number ranks first, then plain with 1 and select with 2, which
        // gives the ORDER BY expected below.
        C.Sort = u"desc"_s;
        S.Conditions << C;
        C = {};
        C.Name = u"select"_s;
        C.NotEqual = u"s'1"_s;
        C.Sort = u"2"_s;
        S.Conditions << C;
        C = {};
        C.Name = u"plain"_s;
        C.Lower = u"3"_s;
        C.Sort = u"1"_s;
        S.Conditions << C;
        Fill(T, S);
        T->Run();
        // The option shows in the conditions and the sort alone. plain is quoted in the select
        // list either way.
        const QString P = Lower ? uR"("plain")"_s : u"plain"_s;
        EXPECT_EQ(T->fraData->SQL(),
                  uR"(SELECT "Mixed Case", "has""quote", "dot.ted", "select", "plain" FROM "s.x"."T ""y""")"
                  uR"( WHERE "has""quote" LIKE '%v%' AND "select" <> 's''1' AND )"_s +
                      P + uR"( >= 3  ORDER BY "dot.ted" DESC,)"_s + P + uR"(,"select")"_s);
        ASSERT_TRUE(T->fraData->qryData->Active());
        const QList<QStringList> Read = Independent(T->fraData->SQL());
        // Compared without sorting: plain differs in each row and is part of the ORDER BY, so the
        // order is fixed.
        EXPECT_EQ(Rows(*T->fraData->qryData), Read);
        // plain runs from 1 to 30 and the bound of 3 leaves 28 rows. The LIKE matches each of
        // them, and s'1 belongs to the row with plain = 1, which the bound has removed already.
        EXPECT_EQ(Read.size(), 28);
    }
}

TEST_F(DataTabRun, EnterInTheComboRunsAndTheGridToggles) {
    // Set before Open, since the new tab takes the state of its button and grid from it.
    GlobalOption.ShowWhereGrid = true;
    TDataTabTestHost* H = Open(u"s"_s, u"t"_s);
    TkxDataTab* T = H->Tab;
    EXPECT_TRUE(T->btnWhere->isChecked());
    EXPECT_FALSE(T->grdWhere->isHidden());
    EXPECT_TRUE(T->btnExec->text().isEmpty()) << "the table's button has its hint only";
    EXPECT_EQ(T->btnExec->toolTip(), u"データを表示"_s);
    const int Loads = H->Loads;
    T->cmbWhere->setFocus();
    T->cmbWhere->SetText(u"a = 7"_s);
    // Goes to the combo's inner edit, where a user's typing arrives.
    QTest::keyClick(T->cmbWhere->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(H->Loads, Loads + 1);
    ASSERT_TRUE(T->fraData->qryData->Active());
    // a is the primary key, so a = 7 finds a single row.
    EXPECT_EQ(T->fraData->qryData->RecordCount(), 1);
    EXPECT_EQ(T->cmbWhere->count(), 1) << "recorded once, not inserted by the combo";
    EXPECT_EQ(T->grdWhere->Row(), 1);
    // After the run the grid stands on the first row's = cell; columns 0 and 1 hold the name and
    // the comment.
    EXPECT_EQ(T->grdWhere->Col(), 2);

    // The grid off: the condition line alone.
    T->btnWhere->click();
    // isHidden reports the control's own state and does not depend on whether its parents are
    // visible.
    EXPECT_TRUE(T->grdWhere->isHidden());
    EXPECT_TRUE(T->btnGrdWhereClear->isHidden());
    EXPECT_TRUE(T->btnExecSQL->isHidden());
    EXPECT_EQ(T->pnlWhere->height(), 24);
    T->btnWhere->click();
    EXPECT_FALSE(T->grdWhere->isHidden());
    EXPECT_GE(T->pnlWhere->height(), 5 * 24);

    // Clearing asks; names and comments stay.
    T->grdWhere->SetCells(T->EqualCol(), 1, u"1"_s);
    T->grdWhere->SetCells(T->SortCol(), 3, u"1"_s);
    {
        // The answer holds for this block, so the scope for No has ended before the one for Yes
        // begins.
        TkxMsgAnswerScope No(TkxMsgAnswer{IDNO, {}, {}});
        T->btnGrdWhereClearClick();
        ASSERT_EQ(No.Requests.size(), 1);
        EXPECT_EQ(No.Requests[0].Text, u"抽出条件・ソート順をクリアしますか？"_s);
        // Answering No leaves the typed value in place.
        EXPECT_EQ(T->grdWhere->Cells(T->EqualCol(), 1), u"1"_s);
    }
    TkxMsgAnswerScope Yes(TkxMsgAnswer{IDYES, {}, {}});
    T->btnGrdWhereClearClick();
    EXPECT_TRUE(T->grdWhere->Cells(T->EqualCol(), 1).isEmpty());
    EXPECT_TRUE(T->grdWhere->Cells(T->SortCol(), 3).isEmpty());
    EXPECT_EQ(T->grdWhere->Cells(0, 3), u"c"_s);
    EXPECT_EQ(T->grdWhere->Cells(1, 3), u"the text"_s);
}

TEST_F(DataTabRun, TheColumnChoiceReloadsWithTheChosenColumns) {
    TDataTabTestHost* H = Open(u"s"_s, u"t"_s);
    TkxDataTab* T = H->Tab;
    T->Run();
    // Nothing was chosen before, so the first load fills the list with the four columns.
    EXPECT_EQ(T->ShowFld(), (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s}));
    // Picks d, then a, in the dialog and confirms.
    bool Picked = false;
    // btnFieldClick does not return while the modal dialog is open, so the picking has to come
    // from a timer that fires inside the dialog's event loop.
    QTimer Pick;
    QObject::connect(&Pick, &QTimer::timeout, [&] {
        auto* D = qobject_cast<TfrmFieldList*>(QApplication::activeModalWidget());
        // The timer may fire before the dialog is up; it then tries again 20 ms later.
        if (!D || !D->isVisible()) return;
        // Stopped before the clicks, so the picking is not entered a second time.
        Pick.stop();
        // Starting from an empty choice makes the order of the picks, d and then a, the order of
        // the columns. It differs from the table's order on purpose.
        D->btnDelAllClick();
        for (const QString& Name : {u"d"_s, u"a"_s}) {
            const QList<QListWidgetItem*> Items = D->lstAll->findItems(Name, Qt::MatchExactly);
            // A missing name ends the picking, but the dialog is still confirmed below, so the
            // test fails at its checks and does not hang.
            if (Items.isEmpty()) break;
            D->lstAll->clearSelection();
            Items.first()->setSelected(true);
            D->lstAll->setCurrentItem(Items.first());
            D->btnInsClick();
        }
        Picked = true;
        D->btnSelectClick();
    });
    Pick.start(20);
    kxtest::TStatementCapture Capture;
    T->btnFieldClick();
    EXPECT_TRUE(Picked);
    EXPECT_EQ(T->ShowFld(), (QStringList{u"d"_s, u"a"_s}));
    EXPECT_EQ(T->fraData->SQL(), uR"(SELECT "d", "a" FROM "s"."t")"_s) << "run again through the reload";
    ASSERT_TRUE(T->fraData->qryData->Active());
    EXPECT_EQ(T->fraData->qryData->FieldCount(), 2);
}

TEST_F(DataTabRun, TeardownClosesTheDataAndDetachesTheGrids) {
    TDataTabTestHost* H = Open(u"s"_s, u"t"_s);
    TkxDataTab* T = H->Tab;
    T->Run();
    ASSERT_TRUE(T->fraData->qryData->Active());
    // Which of the two grids shows the data is left open; at least one must be attached for the
    // test to prove anything.
    ASSERT_TRUE(T->fraData->grdData1->DataSource() || T->fraData->grdData2->DataSource());
    T->Teardown();
    // The second call must find nothing left to do, as closing the window tears the tab down
    // again.
    T->Teardown();
    EXPECT_FALSE(T->fraData->qryData->Active());
    EXPECT_EQ(T->fraData->grdData1->DataSource(), nullptr);
    EXPECT_EQ(T->fraData->grdData2->DataSource(), nullptr);
}

}  // namespace
