// The explain plan frame: the plan text read into levels (no server), and the SQL window's
// explain mode against the sandbox: the tree of real plans, bound values, the copy, the first
// statement only, a rejected explain inside the edit transaction.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidgetItemIterator>

#include "controls/kxcomctrls.h"
#include "controls/kxgrid.h"
#include "fsql_fixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/ui/application.h"
#include "platform/ui/headerctl.h"
#include "platform/ui/msgbox.h"
#include "sqlexec/rexplan.h"
#include "xlsxdump.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Common form for parser output and on-screen tree, so both can be checked alike. Level 0 is the
// statement root; Columns holds cost, rows and width in that order.
struct TNode {
    int Level;
    QString Text;
    QStringList Columns;
};

// Keeps the parser's order, because the comparisons below check position as well as level and
// text.
std::vector<TNode> EntriesOf(const TTreInf& Entries) {
    std::vector<TNode> Out;
    for (const TTreDtlInf& E : Entries)
        Out.push_back({E.intLv, E.strOperation, {E.strCost, E.strRows, E.strWidth}});
    return Out;
}

// Flattens the tree shown in lstPlan to the list form that EntriesOf gives for parsed text. The
// iterator visits a parent before its children and a subtree before the next sibling, which is the
// order of the plan's lines.
std::vector<TNode> TreeOf(const TfraExplan* F) {
    std::vector<TNode> Out;
    for (QTreeWidgetItemIterator It(F->lstPlan); *It; ++It) {
        // The cast is unchecked, so it holds only while the items in lstPlan are TkxTreeNode
        // objects.
        auto* N = static_cast<TkxTreeNode*>(*It);
        int Level = 0;
        // Depth is counted from the ancestors: a top item has none and gets 0, its child gets 1.
        for (QTreeWidgetItem* P = N->parent(); P; P = P->parent()) ++Level;
        Out.push_back({Level, N->Text(), N->SubItems()});
    }
    return Out;
}

// Levels and texts only: the estimates differ from one server to the next.
std::vector<std::pair<int, QString>> Shape(const std::vector<TNode>& Nodes) {
    std::vector<std::pair<int, QString>> Out;
    for (const TNode& N : Nodes) Out.emplace_back(N.Level, N.Text);
    return Out;
}

// Checks the format of the estimates, not their values: "0.00..0.01", "1", "4" passes. The root's
// empty columns fail, so callers start after it. The size test comes first because it guards the
// three index accesses.
bool Estimates(const TNode& N) {
    static const QRegularExpression Cost(u"^\\d+\\.\\d\\d\\.\\.\\d+\\.\\d\\d$"_s), Count(u"^\\d+$"_s);
    return N.Columns.size() == 3 && Cost.match(N.Columns[0]).hasMatch() &&
           Count.match(N.Columns[1]).hasMatch() && Count.match(N.Columns[2]).hasMatch();
}

TEST(ExplanPlan, RootTextIsTheFirstWordAsTyped) {
    // The first word keeps its case and ends at a space, tab or line break. CREATE TABLE AS gets a
    // fixed upper-case text instead. "values(1)" has no whitespace and yields an empty word, as
    // the null string does, leaving " STATEMENT" with its leading space.
    const std::pair<QString, QString> Cases[] = {
        {u"select 1"_s, u"select STATEMENT"_s},
        {u"  WITH c AS (select 1) select * from c"_s, u"WITH STATEMENT"_s},
        {u"create table x as select 1"_s, u"CREATE TABLE AS STATEMENT"_s},
        {u"Select\r\n*\r\nfrom t"_s, u"Select STATEMENT"_s},
        {u"select\t1"_s, u"select STATEMENT"_s},
        {u"values(1)"_s, u" STATEMENT"_s},
        {QString(), u" STATEMENT"_s},
    };
    for (const auto& [Sql, Root] : Cases) EXPECT_EQ(ExplanRootText(Sql), Root) << Sql.toStdString();
}

TEST(ExplanPlan, LevelsFollowTheArrowsAndNotTheTexts) {
    // Conditions with "->", a relation whose name holds an estimate group, a nested InitPlan,
    // a climb back to a sibling, and the JIT summary in column 0.
    const QStringList Rows{
        u"Hash Join  (cost=38.58..67.78 rows=1264 width=72)"_s,
        u"  Hash Cond: (a.id = b.id)"_s,
        u"  ->  Seq Scan on t a  (cost=0.00..25.88 rows=1264 width=36)"_s,
        u"        Filter: ((data -> 'x'::text) IS NOT NULL)"_s,
        u"  ->  Hash  (cost=22.70..22.70 rows=1270 width=36)"_s,
        u"        ->  Index Scan using t_pkey on t  (cost=0.37..8.38 rows=1 width=36)"_s,
        u"              InitPlan 1 (returns $0)"_s,
        u"                ->  Limit  (cost=0.15..0.20 rows=1 width=4)"_s,
        u"                      ->  Seq Scan on \"a.b (cost=1 rows=2 width=3)\" b  (cost=0.00..35.50 rows=2550 width=4)"_s,
        u""_s,
        u"JIT:"_s,
        u"  Functions: 3"_s,
    };
    // The statement supplies only the root text; the rows supply the other nodes. A row without an
    // arrow joins the node above it after one space, as "Hash Cond" joins "Hash Join".
    const std::vector<TNode> Got = EntriesOf(ParsePlan(u"select * from t"_s, Rows));
    // Arrows at columns 2, 8, 16 and 22 give levels 2, 3, 4 and 5: the InitPlan line widens one
    // step to 8 columns, yet it still counts as one level. The second arrow at column 2 returns to
    // level 2. The empty row adds neither a node nor text, and "JIT:" at column 0 starts a new
    // level 1 node.
    const std::vector<std::pair<int, QString>> Want{
        {0, u"select STATEMENT"_s},
        {1, u"Hash Join Hash Cond: (a.id = b.id)"_s},
        {2, u"Seq Scan on t a Filter: ((data -> 'x'::text) IS NOT NULL)"_s},
        {2, u"Hash"_s},
        {3, u"Index Scan using t_pkey on t InitPlan 1 (returns $0)"_s},
        {4, u"Limit"_s},
        {5, u"Seq Scan on \"a.b (cost=1 rows=2 width=3)\" b"_s},
        {1, u"JIT: Functions: 3"_s},
    };
    EXPECT_EQ(Shape(Got), Want);
    // Must stop the test on a mismatch, since the checks below index up to entry 7.
    ASSERT_EQ(Got.size(), Want.size());
    // A node without estimates still has three columns, all empty, rather than an empty list.
    EXPECT_EQ(Got[0].Columns, (QStringList{QString(), QString(), QString()}));
    EXPECT_EQ(Got[1].Columns, (QStringList{u"38.58..67.78"_s, u"1264"_s, u"72"_s}));
    // The row holds two estimate groups. The one at the end of the line counts, and the one inside
    // the quoted name stays in the text.
    EXPECT_EQ(Got[6].Columns, (QStringList{u"0.00..35.50"_s, u"2550"_s, u"4"_s}));
    EXPECT_EQ(Got[7].Columns, (QStringList{QString(), QString(), QString()}));

    // One row: the root and one level-1 node; no rows: the root alone.
    EXPECT_EQ(Shape(EntriesOf(ParsePlan(u"select 1"_s, {u"Result  (cost=0.00..0.01 rows=1 width=4)"_s}))),
              (std::vector<std::pair<int, QString>>{{0, u"select STATEMENT"_s}, {1, u"Result"_s}}));
    EXPECT_EQ(ParsePlan(u"select 1"_s, {}).size(), 1u);
}

TEST(ExplanPlan, CopiedFieldsAreIndentedAndFlat) {
    // Missing columns are padded, so a line has four fields even when no estimates are passed.
    EXPECT_EQ(ExplanLineFields(0, u"select STATEMENT"_s, {}),
              (QStringList{u"select STATEMENT"_s, QString(), QString(), QString()}));
    // Level 2 gives four spaces before the corner mark, two per level, and level 0 gets neither. A
    // tab, a CRLF pair and a lone LF each become one space; left in, they would split the copied
    // line into extra fields or lines.
    EXPECT_EQ(ExplanLineFields(2, u"a\tb\r\nc\nd"_s, {u"1\t2"_s, u"x"_s, u"y"_s}),
              (QStringList{u"    ┗a b c d"_s, u"1 2"_s, u"x"_s, u"y"_s}));
}

TEST(ExplanFrame, EscapeStopsTheCopyAndKeepsTheLinesSoFar) {
    const TkxOption Saved = GlobalOption;
    // With the question switched off the copy starts at once; PasteColumn 0 selects tabs and 1
    // selects commas.
    GlobalOption.PasteDialog = false;
    GlobalOption.PasteColumn = 0;
    TkxMsgAnswerScope Answers;
    TfraExplan F;
    TkxTreeNode* Root = F.lstPlan->AddNode(nullptr, u"select STATEMENT"_s);
    // Large enough that the copy should still be running when the key arrives; a copy that ended
    // sooner would fail the upper bound on Lines.
    constexpr int Count = 300000;
    QList<QTreeWidgetItem*> Nodes;
    for (int I = 0; I < Count; ++I) {
        auto* N = new TkxTreeNode;
        N->SetText(u"Seq Scan on t"_s);
        N->SetSubItems({u"0.00..1.00"_s, u"1"_s, u"4"_s});
        Nodes << N;
    }
    // The nodes are created without a parent and handed over in one call, after which the root
    // owns them and deletes them with the tree.
    Root->addChildren(Nodes);
    // The copy's first look at the events arms the key, which a later look finds.
    QTimer::singleShot(0, &F, [&] {
        QTimer::singleShot(10, &F, [&] {
            // An event on the stack is fine here because sendEvent delivers it before returning.
            // It goes straight to lstPlan, so the test does not depend on keyboard focus.
            QKeyEvent Press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(F.lstPlan, &Press);
        });
    });
    // The timers fire from inside this call, when the copy looks at the events. When it returns,
    // the clipboard already has its final text.
    F.btnCopyClick();
    const QString Text = QApplication::clipboard()->text();
    // Each copied line ends in CRLF, so the number of pairs is the number of lines.
    const qsizetype Lines = Text.count(u"\r\n"_s);
    EXPECT_GT(Lines, 0);
    // A full copy would have 300001 lines, the root and its 300000 children.
    EXPECT_LT(Lines, Count + 1);
    // The copy stops between lines: the last one has its four fields and its line end.
    EXPECT_TRUE(Text.endsWith(u"  ┗Seq Scan on t\t0.00..1.00\t1\t4\r\n"_s));
    ASSERT_EQ(Answers.Requests.size(), 1);
    // A stopped copy ends with the same message as a complete one.
    EXPECT_EQ(Answers.Requests[0].Text, u"クリップボードに出力しました。"_s);
    GlobalOption = Saved;
}

// ---- The SQL window's explain mode

class SqlExplain : public kxtest::SqlWindowTest {
protected:
    // Opens an SQL window already in explain mode. setChecked emits no clicked signal, so the
    // click handler is called by hand, after the button has its new state.
    TfrmSQL* OpenExplaining(TfrmObject* O) {
        TfrmSQL* W = Open(O);
        W->btnExplan->setChecked(true);
        W->btnExplanClick();
        return W;
    }
    void SetUp() override {
        kxtest::SqlWindowTest::SetUp();
        // A fatal failure in the base SetUp leaves only that function, so it has to be checked
        // here before the connection is used.
        if (HasFatalFailure() || !Main) return;
        Conn().ExecSQL(u"CREATE SCHEMA s"_s);
        Conn().ExecSQL(u"CREATE TABLE s.t (id int, data jsonb)"_s);
        Conn().ExecSQL(u"CREATE TABLE s.costs (rows_x int)"_s);
        // The same awkward name as in the parser test, this time as a real table whose plan line
        // the server writes.
        Conn().ExecSQL(u"CREATE TABLE s.\"a.b (cost=1 rows=2 width=3)\" (x int)"_s);
    }
};

TEST_F(SqlExplain, OnlyTheFirstStatementIsExplainedAndCopied) {
    TfrmSQL* W = OpenExplaining(Logon(u"public"_s));
    TfraExplan* F = W->fraExplan;
    // Offered: on the option bar (which may fold it into its overflow menu) and enabled.
    bool OnBar = false;
    // Visibility is asked of the action, because a button folded into the overflow menu is itself
    // not visible although it is offered.
    for (QAction* A : W->tolOption->actions())
        if (W->tolOption->widgetForAction(A) == W->btnExplan) OnBar = A->isVisible();
    EXPECT_TRUE(OnBar);
    EXPECT_TRUE(W->btnExplan->isEnabled());
    EXPECT_EQ(W->btnExplan->toolTip(), u"実行計画"_s);
    EXPECT_EQ(W->btnExplan->statusTip(), u"実行計画を表示します。"_s);
    EXPECT_TRUE(W->pagExplan->isVisible());
    EXPECT_FALSE(W->pagData->isVisible());

    // The last statement would show a Seq Scan on t, so a tree with only Result proves that the
    // first one was explained.
    Run(W, u"select 1;\r\n;\r\nselect * from s.t"_s);
    EXPECT_TRUE(Take().isEmpty());
    const std::vector<TNode> Tree = TreeOf(F);
    ASSERT_EQ(Tree.size(), 2u);
    EXPECT_EQ(Tree[0].Text, u"select STATEMENT"_s);
    EXPECT_EQ(Tree[1].Level, 1);
    EXPECT_EQ(Tree[1].Text, u"Result"_s);
    // Exact figures can be compared here because the statement reads no table, so table statistics
    // play no part.
    EXPECT_EQ(Tree[1].Columns, (QStringList{u"0.00..0.01"_s, u"1"_s, u"4"_s}));
    EXPECT_TRUE(F->lstPlan->TopItem(0)->isExpanded());
    EXPECT_TRUE(Status().startsWith(u"処理時間(HH:MM:SS.Ms)："_s)) << Status().toStdString();
    // Explaining leaves the data tab's query closed.
    EXPECT_FALSE(W->fraData->qryData->Active());

    // Tab-separated without asking: exactly these lines.
    GlobalOption.PasteDialog = false;
    GlobalOption.PasteColumn = 0;
    F->btnCopyClick();
    EXPECT_EQ(QApplication::clipboard()->text(),
              u"select STATEMENT\t\t\t\r\n  ┗Result\t0.00..0.01\t1\t4\r\n"_s);
    QList<TkxMsgRequest> R = Take();
    ASSERT_EQ(R.size(), 1);
    EXPECT_EQ(R[0].Text, u"クリップボードに出力しました。"_s);

    // Asked: No leaves the clipboard alone; Yes with the box checked writes commas from now on.
    GlobalOption.PasteDialog = true;
    QApplication::clipboard()->setText(u"kept"_s);
    // The box is checked but the answer is No: the separator must stay at 0, so the box counts
    // only together with Yes.
    Answer = [](const TkxMsgRequest&) { return TkxMsgAnswer{IDNO, {}, {true}}; };
    F->btnCopyClick();
    EXPECT_EQ(QApplication::clipboard()->text(), u"kept"_s);
    EXPECT_EQ(GlobalOption.PasteColumn, 0);
    // Two requests come in this round: the question with the check box gets Yes, the closing
    // message gets OK.
    Answer = [](const TkxMsgRequest& Q) {
        return TkxMsgAnswer{Q.Kind == TkxMsgKind::Checks ? IDYES : IDOK, {}, {true}};
    };
    // Drops the request left by the No round, so that the count of 2 below covers this copy alone.
    Take();
    F->btnCopyClick();
    R = Take();
    ASSERT_EQ(R.size(), 2);
    EXPECT_EQ(R[0].Text, u"結果をクリップボードにコピーしますか？"_s);
    EXPECT_EQ(R[0].CheckCaptions, QStringList{u"カンマ区切りにする(非チェック時はタブ区切り)"_s});
    EXPECT_EQ(QApplication::clipboard()->text(), u"select STATEMENT,,,\r\n  ┗Result,0.00..0.01,1,4\r\n"_s);
    // The checked box is stored in the options, not just used for this one copy.
    EXPECT_EQ(GlobalOption.PasteColumn, 1);

    // Button up: the data tab again, and the text runs.
    W->btnExplan->setChecked(false);
    W->btnExplanClick();
    EXPECT_FALSE(W->pagExplan->isVisible());
    Run(W, u"select 7"_s);
    EXPECT_TRUE(W->pagData->isVisible());
    EXPECT_EQ(W->fraData->qryData->Fields(0).AsString(), u"7"_s);
    CloseWindow(W);
}

TEST_F(SqlExplain, TheWorkbookHoldsThePlanAsText) {
    TfrmSQL* W = OpenExplaining(Logon(u"public"_s));
    TfraExplan* F = W->fraExplan;
    Run(W, u"select 1"_s);
    GlobalOption.ExcelDir = Temp.path() + u"/out"_s;
    QList<TCSVSaveDialogRequest> Asked;
    QString Chosen;
    // Takes the place of the save dialog: it records what was proposed and returns the path to
    // write, which is the proposal itself while Chosen is empty.
    TfraExplan::SetSaveDialogHook([&](QWidget*, const TCSVSaveDialogRequest& R) {
        Asked << R;
        return Chosen.isEmpty() ? R.Folder + u'/' + R.FileName : Chosen;
    });
    // The hook refers to local variables, so it must be gone before they are. Declared after them,
    // this object is destroyed first, also when an ASSERT leaves the test early.
    struct TUnhook {
        ~TUnhook() { TfraExplan::SetSaveDialogHook({}); }
    } Unhook;
    const QString Dir = Temp.path() + u"/out"_s;

    // The folder is made; the next output proposes the next free name.
    F->btnExcel->click();
    F->btnExcel->click();
    ASSERT_EQ(Asked.size(), 2);
    EXPECT_EQ(Asked[0].FileName, u"EXECUTEPLAN.xlsx"_s);
    EXPECT_EQ(Asked[1].FileName, u"EXECUTEPLAN01.xlsx"_s);
    EXPECT_EQ(Asked[0].Folder, Dir);
    EXPECT_EQ(Asked[0].Filters, (QStringList{u"Excelファイル(*.xlsx)"_s, u"すべてのファイル(*)"_s}));
    QList<TkxMsgRequest> R = Take();
    ASSERT_EQ(R.size(), 2);
    EXPECT_EQ(R[0].Text, u"ファイルに出力しました。"_s);
    // The folder is stored with a trailing slash, although it was set, and proposed, without one.
    EXPECT_EQ(GlobalOption.ExcelDir, Dir + u'/');

    const QJsonObject Sheet = XlsxDumpSheet(Dir + u"/EXECUTEPLAN01.xlsx"_s, u"Sheet1"_s);
    const QJsonObject Cells = Sheet[u"cells"_s].toObject();
    // An address absent from the dump gives an empty object, so a missing cell fails as an empty
    // text.
    auto Cell = [&](const char* A) { return Cells[QString::fromLatin1(A)].toObject(); };
    const std::pair<const char*, QString> Texts[] = {
        {"A1", u"操作"_s},
        {"B1", u"COST"_s},
        {"C1", u"BYTE"_s},
        {"D1", u"WIDTH"_s},
        {"A2", u"select STATEMENT"_s},
        {"A3", u"  ┗Result"_s},
        {"B3", u"0.00..0.01"_s},
        {"C3", u"1"_s},
        {"D3", u"4"_s},
    };
    for (const auto& [A, Text] : Texts) {
        EXPECT_EQ(Cell(A)[u"v"_s].toString(), Text) << A;
        // Type "s" is expected for each cell, including "1" and "4", which look like numbers but
        // must be stored as text.
        EXPECT_EQ(Cell(A)[u"t"_s].toString(), u"s"_s) << A;
    }
    // One heading row, the root and the Result node.
    EXPECT_EQ(Sheet[u"max_row"_s].toInt(), 3);
    // Columns 1 and 2 are 50 wide, 3 and 4 as any column (a column entry may span several).
    EXPECT_TRUE(
        XlsxPython(u"import openpyxl, sys\n"
                   u"ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                   u"def width(c):\n"
                   u"    for d in ws.column_dimensions.values():\n"
                   u"        if d.customWidth and d.min <= c <= d.max: return d.width\n"
                   u"w = [width(c) for c in (1, 2, 3, 4)]\n"
                   u"assert w == [50, 50, None, None], w\n"_s,
                   {Dir + u"/EXECUTEPLAN01.xlsx"_s}));

    // A name without extension gets it; a folder that cannot be made is reported, nothing kept.
    Chosen = Dir + u"/plan"_s;
    F->btnExcel->click();
    EXPECT_TRUE(QFileInfo::exists(Dir + u"/plan.xlsx"_s));
    Take();
    // A plain file stands where the chosen path needs a folder, so "file/sub" cannot be created.
    QFile Blocker(Dir + u"/file"_s);
    ASSERT_TRUE(Blocker.open(QIODevice::WriteOnly));
    Blocker.close();
    Chosen = Dir + u"/file/sub/p.xlsx"_s;
    QStringList Shown;
    // Collects the error that the click reports through the application's exception routine. The
    // lambda refers to Shown, so the routine is reset right after the click.
    SetShowExceptionRoutine([&](std::exception_ptr E) { Shown << ExceptionText(E); });
    F->btnExcel->click();
    SetShowExceptionRoutine({});
    EXPECT_TRUE(Take().isEmpty());
    ASSERT_EQ(Shown.size(), 1);
    EXPECT_TRUE(Shown[0].startsWith(u"ワークブックを保存できませんでした。\r\n"_s + Chosen + u"\r\n"_s))
        << Shown[0].toStdString();
    // A failed output leaves the remembered folder as it was.
    EXPECT_EQ(GlobalOption.ExcelDir, Dir + u'/');
    CloseWindow(W);
}

TEST_F(SqlExplain, TheFrameFollowsTheWindowsConnectionAndWidth) {
    TfrmObject* A = Logon(u"public"_s);
    TfrmObject* B = Logon(u"s"_s);
    TfrmSQL* W = OpenExplaining(A);
    ASSERT_EQ(W->cmbDBName->count(), 2);
    // Goes to the second connection and back, so a frame that kept its first or its last
    // connection would fail.
    for (int I : {0, 1, 0}) {
        W->cmbDBNameSelect(I);
        // Asked again in each round, since the owner form changes with the selected entry.
        TFDConnection* C = &W->OwnerForm()->dbsMain();
        EXPECT_EQ(W->fraExplan->qryPlan->Connection(), C);
        EXPECT_EQ(W->fraExplan->qryData->Connection(), C);
        Run(W, u"select current_schema()"_s);
        EXPECT_EQ(TreeOf(W->fraExplan).size(), 2u);
    }
    EXPECT_NE(W->OwnerForm(), static_cast<TfrmObjectIntf*>(B));
    W->resize(900, 600);
    // Only the first section takes up the width: at 900 it is 900 - 329 = 571, while the others
    // stay at 100, 80 and 80. The real width is read back in case the window did not take the
    // requested size.
    EXPECT_EQ(W->fraExplan->hedPlan->Section(0).Width, W->width() - 329);
    for (int I : {1, 2, 3}) EXPECT_EQ(W->fraExplan->hedPlan->Section(I).Width, I == 1 ? 100 : 80);
    CloseWindow(W);
}

TEST_F(SqlExplain, RealPlansGetTheirLevelsAndEstimates) {
    TfrmSQL* W = OpenExplaining(Logon(u"public"_s));
    struct TCase {
        QString Sql;
        std::vector<std::pair<int, QString>> Shape;
    };
    // InitPlan and CTE headings carry no arrow, so they join the text of the node above, and the
    // plan below them becomes its child. In the join, the second Sort climbs from level 3 back to
    // level 2.
    const TCase Cases[] = {
        {u"select * from s.t where id = (select max(id) from s.t)"_s,
         {{0, u"select STATEMENT"_s},
          {1, u"Seq Scan on t Filter: (id = $0) InitPlan 1 (returns $0)"_s},
          {2, u"Aggregate"_s},
          {3, u"Seq Scan on t t_1"_s}}},
        {u"with c as materialized (select * from s.t)\r\nselect * from c where data -> 'a' is not null"_s,
         {{0, u"with STATEMENT"_s},
          {1, u"CTE Scan on c Filter: ((data -> 'a'::text) IS NOT NULL) CTE c"_s},
          {2, u"Seq Scan on t"_s}}},
        {u"select * from s.costs where rows_x > 1;"_s,
         {{0, u"select STATEMENT"_s}, {1, u"Seq Scan on costs Filter: (rows_x > 1)"_s}}},
        {u"SELECT x FROM s.\"a.b (cost=1 rows=2 width=3)\""_s,
         {{0, u"SELECT STATEMENT"_s}, {1, u"Seq Scan on \"a.b (cost=1 rows=2 width=3)\""_s}}},
        {u"select $$ -> $$ || t1.data::text from s.t t1 join s.t t2 using (id)"_s,
         {{0, u"select STATEMENT"_s},
          {1, u"Merge Join Merge Cond: (t1.id = t2.id)"_s},
          {2, u"Sort Sort Key: t1.id"_s},
          {3, u"Seq Scan on t t1"_s},
          {2, u"Sort Sort Key: t2.id"_s},
          {3, u"Seq Scan on t t2"_s}}},
    };
    // The cases share one window, so each run must also replace the tree of the run before.
    for (const TCase& C : Cases) {
        Run(W, C.Sql);
        EXPECT_TRUE(Take().isEmpty()) << C.Sql.toStdString();
        const std::vector<TNode> Tree = TreeOf(W->fraExplan);
        EXPECT_EQ(Shape(Tree), C.Shape) << C.Sql.toStdString();
        // Starts at 1 because the root has no estimates.
        for (size_t I = 1; I < Tree.size(); ++I)
            EXPECT_TRUE(Estimates(Tree[I]))
                << C.Sql.toStdString() << " " << Tree[I].Columns.join(u'|').toStdString();
    }

    // CREATE TABLE AS is explained, not run.
    Run(W, u"CREATE TABLE kx_x AS select 1"_s);
    EXPECT_EQ(Shape(TreeOf(W->fraExplan)),
              (std::vector<std::pair<int, QString>>{{0, u"CREATE TABLE AS STATEMENT"_s}, {1, u"Result"_s}}));
    // to_regclass gives NULL for an unknown name instead of an error, so True means the table was
    // not created.
    EXPECT_EQ(Scalar(Conn(), u"SELECT to_regclass('public.kx_x') IS NULL"_s), u"True"_s);
    CloseWindow(W);
}

TEST_F(SqlExplain, BoundValuesReachThePlan) {
    TfrmSQL* W = OpenExplaining(Logon(u"public"_s));
    TkxStringGrid* G = W->grdParam;
    const QString Sql = u"select * from s.t where id = :id and data ->> 'k' = :Key"_s;
    // The first run only finds the two variables, shows the grid and asks for values; no plan is
    // made yet.
    Run(W, Sql);
    EXPECT_FALSE(G->isHidden());
    EXPECT_EQ(Status(), u"バインド変数値を入力して下さい。"_s);
    EXPECT_TRUE(TreeOf(W->fraExplan).empty());
    // SetCells takes column, then row. Row 1 is :id and row 2 is :Key; column 1 holds the value
    // and column 2 the type.
    G->SetCells(1, 1, u"5"_s);
    G->SetCells(2, 1, u"integer"_s);
    // No type is set for this one, and the plan shows it as text. The apostrophe must arrive
    // doubled, as 'it''s', or it would end the literal.
    G->SetCells(1, 2, u"it's"_s);
    Run(W, Sql);
    EXPECT_TRUE(Take().isEmpty());
    const std::vector<TNode> Tree = TreeOf(W->fraExplan);
    ASSERT_EQ(Tree.size(), 2u);
    EXPECT_EQ(Tree[1].Text, u"Seq Scan on t Filter: ((id = 5) AND ((data ->> 'k'::text) = 'it''s'::text))"_s);
    CloseWindow(W);
}

TEST_F(SqlExplain, ARejectedExplainIsShownAndKeepsThePendingWork) {
    // Leaves the INSERT below uncommitted, which gives the rejected explain some pending work to
    // endanger.
    GlobalOption.UpdateToCommit = false;
    TfrmObject* O = Logon(u"public"_s);
    TFDConnection& C = O->dbsMain();
    O->ExecuteSQL(u"INSERT INTO t VALUES (1)"_s);
    TfrmSQL* W = OpenExplaining(O);
    // Fills the tree first, so that finding it empty later shows that the rejected explain cleared
    // it.
    Run(W, u"select 1"_s);
    ASSERT_EQ(TreeOf(W->fraExplan).size(), 2u);
    Take();
    W->fraMemo->txtSQL->SetModified(false);
    Run(W, u"select * from s.nothing"_s);
    const QList<TkxMsgRequest> R = Take();
    ASSERT_EQ(R.size(), 1);
    EXPECT_TRUE(R[0].Text.contains(u"s.nothing"_s)) << R[0].Text.toStdString();
    // The mask keeps only the icon bits of the message box flags.
    EXPECT_EQ(R[0].Flags & 0xF0, MB_ICONERROR);
    EXPECT_TRUE(TreeOf(W->fraExplan).empty());
    EXPECT_FALSE(W->fraExplan->qryPlan->Active());
    EXPECT_TRUE(Status().startsWith(u"処理時間(HH:MM:SS.Ms)："_s));
    // In PostgreSQL an error normally puts the open transaction into a failed state that can only
    // be rolled back. Both checks are needed: the transaction is still open, and it is not failed.
    EXPECT_TRUE(C.InTransaction());
    EXPECT_FALSE(C.InFailedTransaction());
    O->ExecuteSQL(u"COMMIT"_s);
    // COMMIT in a failed transaction rolls back, which would give 0 here; 1 proves that the
    // pending row survived.
    EXPECT_EQ(Scalar(Conn(), u"SELECT count(*) FROM t"_s), u"1"_s);
    CloseWindow(W);
    O->close();
}

}  // namespace
