// The table window's partition tab on the views fixture's partitions, through a real connection window:
// the hierarchies it shows and their limits, the objects of a selected table, new child tables,
// drops inside the user's transaction and the windows it opens.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "controls/fddlexec.h"
#include "controls/kxcomctrls.h"
#include "core/kxsub.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "dbcapture.h"
#include "main/fmain.h"
#include "main/fobject.h"
#include "main/fobject_open.h"
#include "objwin/objwin.h"
#include "objwin/table/findex.h"
#include "objwin/table/ftable.h"
#include "objwin/table/rpartition.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/ui/application.h"
#include "platform/ui/msgbox.h"
#include "testenv.h"
#include "views_parts_fixture.h"
#include "xvfb.h"

using namespace Qt::StringLiterals;

namespace {

// The views fixture's partitions section, with every window registered.
class PartitionFrame : public kxtest::TViewsPartsWindows {
protected:
    // The base builds the database, the main window and the connection window W. The definition
    // windows are registered afterwards and before any test calls OpenObject, which is how every
    // test here gets its table window.
    void SetUp() override {
        TViewsPartsWindows::SetUp();
        // A skip inside the base's SetUp leaves only that function, so control comes back here;
        // without the check the rest of the set-up would run on a fixture that was never built.
        if (IsSkipped()) return;
        RegisterObjWinWindows();
        // Exceptions go into Shown as text instead of to a message box, so a test can count them
        // apart from the questions in TkxMsgAnswerScope. The lambda holds this, so it must be
        // taken out before the fixture dies.
        SetShowExceptionRoutine([this](std::exception_ptr E) { Shown << ExceptionText(E); });
    }
    // Both hooks are global state: the routine points into this fixture, and AskInheritTable may
    // still hold the lambda of NewChildTable. They are cleared before the windows are torn down,
    // so that neither reaches the next test. GoogleTest calls this after a skipped SetUp too.
    void TearDown() override {
        SetShowExceptionRoutine({});
        TfraPartition::AskInheritTable = nullptr;
        TViewsPartsWindows::TearDown();
    }

    // The table window on Schema.Name, on its partition tab.
    TfrmTable* OpenOnPartitions(const QString& Schema, const QString& Name) {
        // The cast turns a window of another class, or none at all, into nullptr, which is why
        // each caller asserts on the result before using it.
        auto* T = qobject_cast<TfrmTable*>(W->OpenObject(45, Schema, Name, omDefine, false, 0, TOid(), {}));
        if (!T) return nullptr;
        // A hidden tab is a test failure of its own, as every table opened through here belongs to
        // some hierarchy.
        EXPECT_TRUE(T->pagObject->isTabVisible(T->pagObject->indexOf(T->tabPartition)));
        T->pagObject->setCurrentWidget(T->tabPartition);
        QCoreApplication::processEvents();
        return T;
    }

    // Node texts of a tree, depth first, each indented by two blanks a level.
    static QStringList Shape(TkxTreeView* Tree) {
        QStringList L;
        // The lambda calls itself, so it needs a named std::function captured by reference. A node
        // at level 2 gets four blanks, which lets a flat list comparison check the nesting as well
        // as the order.
        std::function<void(QTreeWidgetItem*, int)> Walk = [&](QTreeWidgetItem* N, int Level) {
            L << QString(Level * 2, u' ') + N->text(0);
            for (int I = 0; I < N->childCount(); ++I) Walk(N->child(I), Level + 1);
        };
        for (int I = 0; I < Tree->topLevelItemCount(); ++I) Walk(Tree->topLevelItem(I), 0);
        return L;
    }
    // Searches the first column at any depth for the exact text and gives the first hit, or
    // nullptr. A table listed under two parents has two nodes, of which only one is returned.
    static TkxTreeNode* Find(TkxTreeView* Tree, const QString& Text) {
        const QList<QTreeWidgetItem*> Items = Tree->findItems(Text, Qt::MatchExactly | Qt::MatchRecursive);
        return Items.isEmpty() ? nullptr : static_cast<TkxTreeNode*>(Items.first());
    }
    // Direct children only. A null Node gives an empty list, so a failed Find ends in a readable
    // mismatch rather than a crash.
    static QStringList Children(TkxTreeNode* Node) {
        QStringList L;
        for (int I = 0; Node && I < Node->childCount(); ++I) L << Node->child(I)->text(0);
        return L;
    }
    // Asks over a connection of its own, so it sees committed objects only. Regclass is placed
    // straight into the SQL literal and is parsed there like an identifier: s.pr needs no quotes,
    // a mixed-case name would need double ones.
    QString OidOf(const QString& Regclass) {
        auto Conn = F->Db.Connect();
        TFDQuery Q(Conn.get());
        Q.Open(u"SELECT CAST(to_regclass('"_s + Regclass + u"') AS oid)"_s);
        return Q.Fields(0).AsString();
    }
    // An open window of class C that Match picks.
    template <class C>
    C* Child(const std::function<bool(C*)>& Match) {
        // The cast filters by class first, so Match is never called with nullptr; the first window
        // that it accepts is returned.
        for (QWidget* Form : Main->MDIChildren())
            if (auto* X = qobject_cast<C*>(Form); X && Match(X)) return X;
        return nullptr;
    }
    // Calls the tree's draw handler directly, without painting. Both colours start out invalid,
    // and an invalid QColor differs from black, so a test that expects black proves that the
    // handler set it.
    static QColor FontOf(TkxTreeView* Tree, TkxTreeNode* Node) {
        QColor Font, Brush;
        Tree->OnAdvancedCustomDrawItem(Tree, Node, Font, Brush);
        return Font;
    }

    // The errors shown by the commands' guard.
    QStringList Shown;
};

TEST_F(PartitionFrame, ThePartitionHierarchyFromAPartition) {
    // Made before the window opens, so a message box raised while the tab loads is recorded as
    // well and fails the check for no requests at the end.
    TkxMsgAnswerScope Answers;
    TfrmTable* T = OpenOnPartitions(u"s"_s, u"pr_2024"_s);
    ASSERT_NE(T, nullptr);
    TfraPartition* P = T->fraPartition;
    // Partitions by oid, the sub-partitions below theirs, the default one, the attached one;
    // the detached one is gone.
    EXPECT_EQ(Shape(P->lstTables),
              (QStringList{u"\"s\".\"pr\""_s, u"  \"s\".\"pr_2023\""_s, u"  \"s\".\"pr_2024\""_s,
                           u"    \"s\".\"pr_2024_east\""_s, u"    \"s\".\"pr_2024_west\""_s,
                           u"  \"s\".\"pr_def\""_s, u"  \"s\".\"pr_2025\""_s}));
    // Sub-items are the columns after the name: here the oid, a mark, the three counts for
    // constraints, indexes and triggers, and the tablespace.
    TkxTreeNode* Root = Find(P->lstTables, u"\"s\".\"pr\""_s);
    ASSERT_NE(Root, nullptr);
    // The key and the CHECK; the plain index, not the key's; the row trigger.
    EXPECT_EQ(Root->SubItems(),
              (QStringList{OidOf(u"s.pr"_s), u"○"_s, u"2"_s, u"1"_s, u"1"_s, u"pg_default"_s}));
    // The host is the table whose window is open. It alone is checked for blue; the root of the
    // same tree stays black.
    TkxTreeNode* Host = Find(P->lstTables, u"\"s\".\"pr_2024\""_s);
    EXPECT_EQ(FontOf(P->lstTables, Host), QColor(Qt::blue));
    EXPECT_EQ(FontOf(P->lstTables, Root), QColor(Qt::black));
    // The lower tree starts on the host's own table.
    EXPECT_EQ(P->lblSelTable->text(), u"\"s\".\"pr_2024\""_s);
    EXPECT_EQ(P->SelectedTable().Oid.Text(), OidOf(u"s.pr_2024"_s));

    // UpdateActions is called directly, so the enabled states do not depend on when the event loop
    // runs. The host may be opened or given a child, but not dropped from its own window; another
    // table of the tree, such as the root, may be.
    P->lstTables->SetSelected(Host);
    P->UpdateActions();
    EXPECT_TRUE(P->actOpenTable->isEnabled());
    EXPECT_TRUE(P->actNewTable->isEnabled());
    EXPECT_FALSE(P->actDeleteTable->isEnabled());
    P->lstTables->SetSelected(Root);
    P->UpdateActions();
    EXPECT_TRUE(P->actDeleteTable->isEnabled());
    EXPECT_TRUE(Answers.Requests.isEmpty());
}

TEST_F(PartitionFrame, TheObjectsOfASelectedPartition) {
    TkxMsgAnswerScope Answers;
    TfrmTable* T = OpenOnPartitions(u"s"_s, u"pr_2024"_s);
    ASSERT_NE(T, nullptr);
    TfraPartition* P = T->fraPartition;
    P->lstTables->SetSelected(Find(P->lstTables, u"\"s\".\"pr_2023\""_s));
    EXPECT_EQ(P->lblSelTable->text(), u"\"s\".\"pr_2023\""_s);
    // The headings are the top-level nodes and everything else is one level below them. Trigger
    // functions are listed on the same level as the triggers, not beneath them.
    EXPECT_EQ(Shape(P->lstConst),
              (QStringList{u"CONSTRAINT"_s, u"  pr_2023_pkey"_s, u"  pr_amount_chk"_s, u"INDEX"_s,
                           u"  pr_2023_expr"_s, u"  pr_2023_region_id_idx"_s, u"TRIGGER"_s, u"  pr_row"_s,
                           u"  tf"_s, u"  t1"_s, u"  st"_s}));
    // Keys in index order, an expression as the server prints it.
    EXPECT_EQ(Find(P->lstConst, u"pr_2023_expr"_s)->SubItems().mid(1),
              (QStringList{u"NONUNIQUE INDEX"_s, u"lower(region),\"id\""_s}));
    // The clone of the parent's index, its columns as the parent's (region, id).
    EXPECT_EQ(Find(P->lstConst, u"pr_2023_region_id_idx"_s)->SubItems().mid(1),
              (QStringList{u"NONUNIQUE INDEX"_s, u"\"region\",\"id\""_s}));
    // mid(1) leaves the first sub-item out of the comparison, so only the kind and the definition
    // are checked.
    EXPECT_EQ(Find(P->lstConst, u"pr_2023_pkey"_s)->SubItems().mid(1),
              (QStringList{u"PRIMARY KEY"_s, u"(id, region)"_s}));
    // The definition is the server's rendering, with its own cast on the zero and the column name
    // in double quotes, where the apostrophe needs no escape.
    EXPECT_EQ(Find(P->lstConst, u"pr_amount_chk"_s)->SubItems().mid(1),
              (QStringList{u"CHECK"_s, u"(\"Amount it's\" >= (0)::numeric)"_s}));
    // A trigger function keeps its own schema and identity arguments.
    const TPartitionNode* Fn = TfraPartition::NodeInfo(Find(P->lstConst, u"st"_s));
    // NodeInfo gives the record behind a node. The function's schema is f although its trigger is
    // on a table in s, so it cannot be taken from the selected table.
    ASSERT_NE(Fn, nullptr);
    EXPECT_EQ(Fn->Kind, 52);
    EXPECT_EQ(Fn->Schema, u"f"_s);
    EXPECT_EQ(Find(P->lstConst, u"st"_s)->SubItems().mid(1, 1), QStringList{u"T.FUNCTION"_s});
    EXPECT_EQ(FontOf(P->lstConst, Find(P->lstConst, u"t1"_s)), QColor(Qt::black));
    EXPECT_TRUE(Answers.Requests.isEmpty());
}

TEST_F(PartitionFrame, SeveralParentsAndTheLimits) {
    TkxMsgAnswerScope Answers;
    {
        TfrmTable* T = OpenOnPartitions(u"s"_s, u"child"_s);
        ASSERT_NE(T, nullptr);
        // Both hierarchies, the child in each.
        EXPECT_EQ(Shape(T->fraPartition->lstTables),
                  (QStringList{u"\"s\".\"p1\""_s, u"  \"s\".\"p1_sib\""_s, u"  \"s\".\"child\""_s,
                               u"\"s\".\"p2\""_s, u"  \"s\".\"child\""_s}));
        // Closed before the next one opens, so that the deep hierarchy is read by a new table
        // window.
        T->close();
    }
    TfrmTable* T = OpenOnPartitions(u"deep"_s, u"c102"_s);
    ASSERT_NE(T, nullptr);
    const QStringList L = Shape(T->fraPartition->lstTables);
    // 101 steps up from c102 end at c1, cut below level 64 (c65); c1's parent brings c0's
    // hierarchy, down to c64.
    ASSERT_EQ(L.size(), 130);
    // Each hierarchy fills 65 rows, levels 0 to 64, and two of them make 130. In the first, row k
    // holds c(k+1), so row 64 is c65; the second starts at row 65 with c0 and ends at row 129 with
    // c64, indented by 2 * 64 = 128 blanks. The host c102 lies below both cuts.
    EXPECT_EQ(L.at(0), u"\"deep\".\"c1\""_s);
    EXPECT_EQ(L.at(64), QString(128, u' ') + u"\"deep\".\"c65\""_s);
    EXPECT_EQ(L.at(65), u"\"deep\".\"c0\""_s);
    EXPECT_EQ(L.at(129), QString(128, u' ') + u"\"deep\".\"c64\""_s);
    EXPECT_TRUE(Answers.Requests.isEmpty());
}

TEST_F(PartitionFrame, NewChildTable) {
    TkxMsgAnswerScope Answers;
    TfrmTable* T = OpenOnPartitions(u"s"_s, u"child"_s);
    ASSERT_NE(T, nullptr);
    TfraPartition* P = T->fraPartition;
    // Static storage lets the lambda below write to it without a capture.
    static QString Proposed;
    // Takes the place of the modal dialog. It records what was proposed and returns true with
    // Schema and Name unchanged, so the proposal itself is what gets created.
    TfraPartition::AskInheritTable = [](QWidget*, const QStringList& Schemas, QString& Schema,
                                        QString& Name) {
        Proposed = Schema + u'|' + Name + u'|' + QString::number(Schemas.contains(u"deep"_s));
        return true;
    };
    // The parent of the new table is the selected p1, not the window's own table, child.
    P->lstTables->SetSelected(Find(P->lstTables, u"\"s\".\"p1\""_s));
    {
        kxtest::TStatementCapture Sent;
        P->actNewTable->trigger();
        // Schema s, the parent's name with an underscore added, and 1 because deep is among the
        // schemas offered.
        EXPECT_EQ(Proposed, u"s|p1_|1"_s);
        EXPECT_TRUE(Sent.Texts().contains(
            u"CREATE TABLE \"s\".\"p1_\" (LIKE \"s\".\"p1\" INCLUDING ALL) INHERITS (\"s\".\"p1\")"_s))
            << Sent.Texts().join(u'\n').toStdString();
    }
    EXPECT_TRUE(Answers.Requests.isEmpty());
    // The new table is in the tree without the window being reopened, so the command reads the
    // hierarchy again after the CREATE.
    EXPECT_EQ(Children(Find(P->lstTables, u"\"s\".\"p1\""_s)),
              (QStringList{u"\"s\".\"p1_sib\""_s, u"\"s\".\"child\""_s, u"\"s\".\"p1_\""_s}));

    // A partitioned parent refuses; the refusal shows and the trees stay.
    T->close();
    // T and P of the closed window must not be used any more; both are set anew.
    T = OpenOnPartitions(u"s"_s, u"pr_2024"_s);
    ASSERT_NE(T, nullptr);
    P = T->fraPartition;
    const QStringList Before = Shape(P->lstTables);
    P->lstTables->SetSelected(Find(P->lstTables, u"\"s\".\"pr\""_s));
    // The hook still answers true, so the statement goes to the server, and PostgreSQL does not
    // let a table inherit from a partitioned one. The error lands in Shown, not in a message box.
    P->actNewTable->trigger();
    EXPECT_TRUE(Answers.Requests.isEmpty());
    ASSERT_EQ(Shown.size(), 1);
    EXPECT_TRUE(Shown.first().contains(u"pr"_s)) << Shown.first().toStdString();
    EXPECT_EQ(Shape(P->lstTables), Before);
    // The label still names the selected table. A reload would have moved it back to the host
    // pr_2024, as the drop test shows.
    EXPECT_EQ(P->lblSelTable->text(), u"\"s\".\"pr\""_s);
}

TEST_F(PartitionFrame, TheChildTableDialog) {
    // The dialog as shown: the proposal in its boxes, OK gives back what was typed, cancel nothing.
    for (const bool Accept : {true, false}) {
        // InheritTableDialog blocks in its own event loop, so the clicks are queued beforehand;
        // the timer fires once that loop runs and finds the dialog as the active modal widget.
        QTimer::singleShot(0, [Accept] {
            auto* D = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(D, nullptr);
            EXPECT_EQ(D->windowTitle(), u"継承テーブルの作成"_s);
            EXPECT_EQ(D->size(), QSize(300, 140));
            auto* Schema = D->findChild<QComboBox*>(u"cmbSchema"_s);
            auto* Name = D->findChild<QLineEdit*>(u"txtName"_s);
            ASSERT_TRUE(Schema && Name);
            EXPECT_EQ(Schema->currentText(), u"s"_s);
            EXPECT_EQ(Name->text(), u"p1_"_s);
            // Both boxes are changed in both rounds, so the cancel round proves that edits are
            // thrown away and not merely that nothing was typed.
            Schema->setCurrentText(u"deep"_s);
            // The quotes come back exactly as typed. Doubling them is the job of InheritStatement,
            // checked after the loop.
            Name->setText(u"New \"one\""_s);
            D->findChild<QPushButton*>(Accept ? u"btnOK"_s : u"btnCancel"_s)->click();
        });
        // Schema and Name go in as the proposal and come out as the result, so they are set afresh
        // for each round.
        QString Schema = u"s"_s, Name = u"p1_"_s;
        EXPECT_EQ(TfraPartition::InheritTableDialog(Main.get(), {u"deep"_s, u"s"_s}, Schema, Name), Accept);
        EXPECT_EQ(Schema, Accept ? u"deep"_s : u"s"_s);
        EXPECT_EQ(Name, Accept ? u"New \"one\""_s : u"p1_"_s);
    }
    // A typed name is quoted as typed; the parent as the catalog names it.
    EXPECT_EQ(
        TfraPartition::InheritStatement(u"deep"_s, u"New \"one\""_s, u"s"_s, u"p1"_s),
        u"CREATE TABLE \"deep\".\"New \"\"one\"\"\" (LIKE \"s\".\"p1\" INCLUDING ALL) INHERITS (\"s\".\"p1\")"_s);
}

TEST_F(PartitionFrame, DropsWithCascadeAndReloadsAfterNo) {
    TfrmTable* T = OpenOnPartitions(u"s"_s, u"pr_2024"_s);
    ASSERT_NE(T, nullptr);
    TfraPartition* P = T->fraPartition;
    // Table is selected in the upper tree and Node in the lower one; a null Statement marks a drop
    // that the server refuses.
    struct TCase {
        const char16_t* Table;
        const char16_t* Node;
        const char16_t* Statement;
    };
    const TCase Cases[] = {
        {u"\"s\".\"pr_2023\"", u"t1", u"DROP TRIGGER \"t1\" ON \"s\".\"pr_2023\" CASCADE"},
        {u"\"s\".\"pr\"", u"tf", u"DROP FUNCTION \"f\".\"tf\"() CASCADE"},
        {u"\"s\".\"pr_def\"", u"pr_def_region_id_idx", nullptr},  // refused: the parent's index needs it
        {u"\"s\".\"pr\"", u"pr_amount_chk",
         u"ALTER TABLE \"s\".\"pr\" DROP CONSTRAINT \"pr_amount_chk\" CASCADE"},
    };
    // The cases run in order on one database, and a drop that worked stays done for those after
    // it. Each drop that works also puts the selection back on the host, so every case selects its
    // table again.
    for (const TCase& C : Cases) {
        P->lstTables->SetSelected(Find(P->lstTables, QString::fromUtf16(C.Table)));
        // Looked up only after the table is selected, because the lower tree follows that
        // selection.
        TkxTreeNode* Node = Find(P->lstConst, QString::fromUtf16(C.Node));
        ASSERT_NE(Node, nullptr) << QString::fromUtf16(C.Node).toStdString();
        P->lstConst->SetSelected(Node);
        P->UpdateActions();
        EXPECT_TRUE(P->actDeleteConst->isEnabled());
        // The scripted answer is Yes with its option set to true, matching the CASCADE at the end
        // of each expected statement.
        TkxMsgAnswerScope Answers(TkxMsgAnswer{IDYES, {}, {true}});
        kxtest::TStatementCapture Sent;
        P->actDeleteConst->trigger();
        ASSERT_FALSE(Answers.Requests.isEmpty());
        EXPECT_EQ(Answers.Requests.first().Text, u"オブジェクトを削除しますか？"_s);
        if (C.Statement) {
            EXPECT_TRUE(Sent.Texts().contains(QString::fromUtf16(C.Statement)))
                << Sent.Texts().join(u'\n').toStdString();
            EXPECT_EQ(Answers.Requests.size(), 1);
            // Read again from the host's table.
            EXPECT_EQ(P->lblSelTable->text(), u"\"s\".\"pr_2024\""_s);
            EXPECT_EQ(Find(P->lstConst, QString::fromUtf16(C.Node)), nullptr);
        } else {
            // One request means that only the question was asked; the refusal itself went to
            // Shown. takeFirst empties the list again, and the message names the parent's index,
            // not the one chosen.
            EXPECT_EQ(Answers.Requests.size(), 1);
            ASSERT_EQ(Shown.size(), 1);
            EXPECT_TRUE(Shown.takeFirst().contains(u"pr_region_idx"_s));
        }
    }
    // After No the trees are read again and nothing is dropped.
    P->lstTables->SetSelected(Find(P->lstTables, u"\"s\".\"pr_2025\""_s));
    P->UpdateActions();
    TkxMsgAnswerScope Answers(TkxMsgAnswer{IDNO, {}, {}});
    kxtest::TStatementCapture Sent;
    P->actDeleteTable->trigger();
    // The query on pg_inherits is the evidence that the hierarchy was read again, even though the
    // answer was No.
    EXPECT_FALSE(Sent.Texts().filter(u"pg_inherits"_s).isEmpty());
    EXPECT_TRUE(Sent.Starting({u"DROP"_s}).empty());
    EXPECT_EQ(P->lblSelTable->text(), u"\"s\".\"pr_2024\""_s);
    EXPECT_NE(Find(P->lstTables, u"\"s\".\"pr_2025\""_s), nullptr);
}

TEST_F(PartitionFrame, ARefusedDropKeepsTheUsersPendingWork) {
    // A connection window inside a transaction block.
    GlobalOption.UpdateToCommit = false;
    // A second connection window, logged on after the option changed. OpenOnPartitions goes
    // through W, so the table window below works on this session.
    W = Logon();
    TfrmTable* T = OpenOnPartitions(u"s"_s, u"pr_2024"_s);
    ASSERT_NE(T, nullptr);
    TfraPartition* P = T->fraPartition;
    // Stands for work the user has not committed yet; it shares the transaction with the drops
    // that follow.
    W->ExecuteSQL(u"CREATE TABLE s.pending (a integer)"_s);
    P->lstTables->SetSelected(Find(P->lstTables, u"\"s\".\"pr_def\""_s));
    P->lstConst->SetSelected(Find(P->lstConst, u"pr_def_region_id_idx"_s));
    {
        // In PostgreSQL a failed statement makes the whole transaction unusable until it is rolled
        // back, at least to a savepoint. That the next drop and the COMMIT still work shows that
        // the refused drop was undone on its own.
        TkxMsgAnswerScope Answers(TkxMsgAnswer{IDYES, {}, {false}});
        P->actDeleteConst->trigger();
        EXPECT_EQ(Answers.Requests.size(), 1);
        EXPECT_EQ(Shown.size(), 1);
    }
    // A drop that works stays pending with the rest until COMMIT.
    P->lstTables->SetSelected(Find(P->lstTables, u"\"s\".\"pr_2025\""_s));
    {
        TkxMsgAnswerScope Answers(TkxMsgAnswer{IDYES, {}, {false}});
        P->actDeleteTable->trigger();
        EXPECT_EQ(Answers.Requests.size(), 1);
    }
    // The window already sees its own uncommitted drop, while the second connection below does
    // not.
    EXPECT_EQ(Find(P->lstTables, u"\"s\".\"pr_2025\""_s), nullptr);
    auto Other = F->Db.Connect();
    TFDQuery Q(Other.get());
    // Another session sees committed data only: pending does not exist yet and pr_2025 is still
    // there. The same query object asks the reverse after the COMMIT.
    Q.Open(u"SELECT to_regclass('s.pending') IS NULL, to_regclass('s.pr_2025') IS NOT NULL"_s);
    EXPECT_TRUE(Q.Fields(0).AsBoolean());
    EXPECT_TRUE(Q.Fields(1).AsBoolean());
    W->ExecuteSQL(u"COMMIT"_s);
    Q.Open(u"SELECT to_regclass('s.pending') IS NOT NULL, to_regclass('s.pr_2025') IS NULL"_s);
    EXPECT_TRUE(Q.Fields(0).AsBoolean());
    EXPECT_TRUE(Q.Fields(1).AsBoolean());
}

TEST_F(PartitionFrame, OpensThroughTheRegistry) {
    // Must come after SetUp has registered the windows, so that this empty entry is the one in
    // force when st is opened below.
    RegisterDefinitionWindow(u"TfrmSource"_s, TkxDefinitionWindow{});
    TfrmTable* T = OpenOnPartitions(u"s"_s, u"pr_2024"_s);
    ASSERT_NE(T, nullptr);
    TfraPartition* P = T->fraPartition;
    P->lstTables->SetSelected(Find(P->lstTables, u"\"s\".\"pr_2023\""_s));
    // A new index for the selected table.
    P->lstConst->SetSelected(Find(P->lstConst, u"INDEX"_s));
    P->actNewConst->trigger();
    QCoreApplication::processEvents();
    // The command returns no window, so the new one is searched among the main window's children;
    // IsNew picks the index window that was opened for creation.
    auto* Index = Child<TfrmIndex>([](TfrmIndex* I) { return I->IsNew(); });
    ASSERT_NE(Index, nullptr);
    EXPECT_EQ(Index->cmbTableName->Text(), u"pr_2023"_s);
    // A window not built yet shows the registry's box.
    TkxMsgAnswerScope Answers;
    P->lstConst->SetSelected(Find(P->lstConst, u"st"_s));
    P->actOpenConst->trigger();
    ASSERT_EQ(Answers.Requests.size(), 1);
    EXPECT_EQ(Answers.Requests.first().Text, u"FUNCTION の定義ウィンドウはまだありません。"_s);
    // The table window of a partition.
    P->lstTables->SetSelected(Find(P->lstTables, u"\"s\".\"pr_def\""_s));
    P->actOpenTable->trigger();
    QCoreApplication::processEvents();
    // The host has a TfrmTable of its own, so the name is compared too.
    EXPECT_NE(Child<TfrmTable>([](TfrmTable* X) { return X->txtName->text() == u"pr_def"_s; }), nullptr);
}

// The index writer on the partition fixture: an index of a partitioned table ON ONLY its
// table, an attached index attached by its script, and the hierarchy's indexes replayed one
// script at a time.
TEST_F(PartitionFrame, IndexScriptsReplayAHierarchy) {
    TScriptOption SavedScript = GlobalScriptOption;
    GlobalScriptOption.Owner = 0;
    GlobalScriptOption.Storage = true;
    // Puts the script options back when the test ends, also when a failed ASSERT returns early.
    struct TEnd {
        TScriptOption Saved;
        ~TEnd() { GlobalScriptOption = Saved; }
    } End{SavedScript};
    // The writer fills the buffer with UTF-16, two bytes a unit, hence the size divided by two.
    auto Script = [this](const QString& Name) {
        QBuffer B;
        B.open(QIODevice::WriteOnly);
        EXPECT_TRUE(W->OutputScript(46, u"s"_s, Name, &B, {}, {}, TOid(), {}).HasWriter);
        const QByteArray& D = B.data();
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(D.constData()), D.size() / 2);
    };
    // Empty lines are dropped, so the positions used below count written lines only: at(0) is the
    // first of them and at(1) the one with the ON clause.
    auto Lines = [](const QString& S) { return S.split(u"\r\n"_s, Qt::SkipEmptyParts); };
    const QStringList Parent = Lines(Script(u"pr_region_idx"_s));
    ASSERT_GT(Parent.size(), 2);
    // ONLY keeps PostgreSQL from making indexes on the partitions by itself; each of them has its
    // own script, which attaches it.
    EXPECT_EQ(Parent.at(1), u"ON ONLY \"s\".\"pr\""_s);
    EXPECT_FALSE(Parent.join(u'\n').contains(u"ATTACH"_s));
    // The database's tablespace, which the server refuses to have named for it.
    EXPECT_FALSE(Parent.join(u'\n').contains(u"TABLESPACE"_s));
    const QStringList Attached = Lines(Script(u"pr_2025_custom"_s));
    // A partition that is not partitioned itself needs no ONLY. The ATTACH statement closes the
    // script, with its semicolon on a line of its own.
    EXPECT_EQ(Attached.at(1), u"ON \"s\".\"pr_2025\""_s);
    EXPECT_EQ(Attached.mid(Attached.size() - 2),
              (QStringList{u"ALTER INDEX \"s\".\"pr_region_idx\" ATTACH PARTITION \"s\".\"pr_2025_custom\""_s,
                           u";"_s}));
    // A sub-partitioned partition's index: both.
    const QStringList Middle = Lines(Script(u"pr_2024_region_id_idx"_s));
    EXPECT_EQ(Middle.at(1), u"ON ONLY \"s\".\"pr_2024\""_s);
    EXPECT_EQ(Middle.at(Middle.size() - 2),
              u"ALTER INDEX \"s\".\"pr_region_idx\" ATTACH PARTITION \"s\".\"pr_2024_region_id_idx\""_s);
    // An index made on the partition alone has no parent index, so it is neither ON ONLY nor
    // attached.
    const QStringList Plain = Lines(Script(u"pr_2023_expr"_s));
    EXPECT_EQ(Plain.at(1), u"ON \"s\".\"pr_2023\""_s);
    EXPECT_FALSE(Plain.join(u'\n').contains(u"ATTACH"_s));

    const QStringList Before = kxtest::DumpSchema(F->Db, u"s"_s);
    // The order matters: an ATTACH names the parent's index, so pr_region_idx comes first and the
    // index of pr_2024 comes before those of its east and west partitions.
    QString All;
    for (const char16_t* Name :
         {u"pr_region_idx", u"pr_2023_region_id_idx", u"pr_2024_region_id_idx", u"pr_2024_east_region_id_idx",
          u"pr_2024_west_region_id_idx", u"pr_def_region_id_idx", u"pr_2025_custom"})
        All += Script(QString::fromUtf16(Name));
    // Dropping a partitioned index takes the attached indexes with it, so the scripts have to
    // bring all seven back.
    F->Db.Connect()->ExecSQL(u"DROP INDEX s.pr_region_idx"_s);
    EXPECT_EQ(kxtest::ReplayScript(F->Db, All), QString()) << All.toStdString();
    EXPECT_EQ(kxtest::DumpSchema(F->Db, u"s"_s), Before);
}

// The hierarchies through the table scripts (with their indexes), parents before partitions,
// then the triggers: dropped and replayed, the schema is the same, the attached custom index,
// the sub-partitions, the detached table and the table of two parents included.
TEST_F(PartitionFrame, HierarchyScriptsReplayToTheSameSchema) {
    TScriptOption SavedScript = GlobalScriptOption;
    GlobalScriptOption.Owner = 0;
    // With indexes in the table scripts, the replay below needs no index scripts.
    GlobalScriptOption.Index = true;
    GlobalScriptOption.Storage = true;
    struct TEnd {
        TScriptOption Saved;
        ~TEnd() { GlobalScriptOption = Saved; }
    } End{SavedScript};
    // Table is passed for triggers, whose names are unique only within their table; for tables it
    // stays empty.
    auto Script = [this](int Kind, const QString& Name, const QString& Table) {
        QBuffer B;
        B.open(QIODevice::WriteOnly);
        const TScriptOutcome R = W->OutputScript(Kind, u"s"_s, Name, &B, {}, {}, TOid(), Table);
        EXPECT_TRUE(R.HasWriter && !R.Failed) << Name.toStdString() << ": " << R.Error.toStdString();
        const QByteArray& D = B.data();
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(D.constData()), D.size() / 2);
    };
    const QStringList Before = kxtest::DumpSchema(F->Db, u"s"_s);
    QString All;
    for (const char16_t* Name :
         {u"pr", u"pr_2023", u"pr_2024", u"pr_2024_east", u"pr_2024_west", u"pr_def", u"pr_2025", u"pr_old", u"pl",
          u"pl_a", u"pl_b", u"ph", u"ph_0", u"ph_1", u"p1", u"p2", u"p1_sib", u"child"})
        All += Script(okTable, QString::fromUtf16(Name), {});
    // The triggers follow once all tables exist. One script on pr is enough for pr_row, because
    // PostgreSQL copies a row trigger of a partitioned table to its partitions.
    All += Script(okTrigger, u"pr_row"_s, u"pr"_s);
    All += Script(okTrigger, u"t1"_s, u"pr_2023"_s);
    // Partitions go with their partitioned table and are not listed. Plain inheritance children
    // and the detached pr_old have to be: without CASCADE the server would refuse to drop p1 or p2
    // while a child remained.
    F->Db.Connect()->ExecSQL(u"DROP TABLE s.pr, s.pr_old, s.pl, s.ph, s.child, s.p1_sib, s.p1, s.p2"_s);
    EXPECT_EQ(kxtest::ReplayScript(F->Db, All), QString()) << All.toStdString();
    EXPECT_EQ(kxtest::DumpSchema(F->Db, u"s"_s), Before) << All.toStdString();
}

}  // namespace

namespace {

// Runs the inner tests, picked by the filter, on an X server.
TEST(PartitionScreens, OnAnXServer) {
    KX_REQUIRE_SERVER();
    kxtest::RunOnXServer(QStringLiteral("PartitionScreensInner.*"));
}

// Runs only inside the outer test, on its X server.
class PartitionScreensInner : public PartitionFrame {
protected:
    // In an ordinary run the variable is empty and the test skips before any database or window is
    // made.
    void SetUp() override {
        if (qEnvironmentVariable("KX_SCREENS_DIR").isEmpty())
            GTEST_SKIP() << "run by PartitionScreens.OnAnXServer";
        PartitionFrame::SetUp();
    }
};

TEST_F(PartitionScreensInner, TheTabOfARangePartitionedTable) {
    TkxMsgAnswerScope Answers;
    TfrmTable* T = OpenOnPartitions(u"s"_s, u"pr"_s);
    ASSERT_NE(T, nullptr);
    T->SubWindow()->showMaximized();
    TfraPartition* P = T->fraPartition;
    P->lstTables->SetSelected(Find(P->lstTables, u"\"s\".\"pr_2023\""_s));
    // Several rounds of events and a short wait let the maximized layout and the newly filled
    // lower tree settle before the picture is taken.
    for (int I = 0; I < 20; ++I) QCoreApplication::processEvents();
    QTest::qWait(200);
    const QPixmap Shot = T->grab();
    ASSERT_FALSE(Shot.isNull());
    // The picture is only written, not compared with another; the test fails when it cannot be
    // saved.
    EXPECT_TRUE(Shot.save(QDir(qEnvironmentVariable("KX_SCREENS_DIR")).filePath(u"table-partition.png"_s)));
    EXPECT_TRUE(Answers.Requests.isEmpty());
}

}  // namespace
