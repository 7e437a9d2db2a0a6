// The connection window's object list filled from the tree against the sandbox: detailed and
// plain lists, the find box and its history, column widths, refresh and the counts.

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QRegularExpression>
#include <QTabBar>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>

#include <QKeyEvent>

#include "controls/kxcomctrls.h"
#include "controls/kxstdctl.h"
#include "controls/kxstsbar.h"
#include "core/kxreg.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_quote.h"
#include "core/kxsub_workspace.h"
#include "dbcapture.h"
#include "fobject_fixture.h"
#include "platform/ui/escwatch.h"
#include "platform/ui/messages.h"

namespace {

using kxtest::ConnectionWindow;

class ObjectList : public ConnectionWindow {
protected:
    void SetUp() override {
        ConnectionWindow::SetUp();
        if (IsSkipped()) return;
        Conn().ExecSQL(u"CREATE TABLE \"Sales\".emp (id int PRIMARY KEY)"_qs);
        Conn().ExecSQL(u"CREATE TABLE \"Sales\".\"Employee\" (id int)"_qs);
        Conn().ExecSQL(u"CREATE TABLE \"Sales\".dept (id int)"_qs);
        Conn().ExecSQL(u"CREATE SEQUENCE \"Sales\".seq1 INCREMENT 5 CACHE 3"_qs);
        Conn().ExecSQL(
            u"CREATE FUNCTION \"Sales\".f(a integer, OUT b text) LANGUAGE sql AS 'SELECT ''x'''"_qs);
        GlobalOption.TreeSort = 0;
        GlobalOption.ShowTable = GlobalOption.ShowSeq = GlobalOption.ShowFunc = true;
        GlobalOption.ShowLevel1 = true;
        GlobalOption.TreeData = true;
        GlobalOption.Find = true;
        GlobalOption.FindAuto = true;
        GlobalOption.Progress = false;
    }
    // Selects the kind node of the login schema and waits for the fill.
    static void SelectKind(TfrmObject* W, const QString& Kind) {
        QTreeWidgetItem* Schema = W->lstTree->currentItem();
        while (Schema && Schema->text(0) != u"Sales"_qs) Schema = Schema->parent();
        ASSERT_NE(Schema, nullptr);
        for (int I = 0; I < Schema->childCount(); ++I)
            if (Schema->child(I)->text(0) == Kind) W->lstTree->setCurrentItem(Schema->child(I));
        W->ShowObject(false);
    }
    static QStringList Captions(TfrmObject* W) {
        QStringList Out;
        for (int I = 0; I < W->lstObject->ItemCount(); ++I) Out << W->lstObject->Item(I)->Caption();
        Out.sort();
        return Out;
    }
    static TListItem* Row(TfrmObject* W, const QString& Caption) {
        for (int I = 0; I < W->lstObject->ItemCount(); ++I)
            if (W->lstObject->Item(I)->Caption() == Caption) return W->lstObject->Item(I);
        return nullptr;
    }
};

TEST_F(ObjectList, DetailedAndPlainListsOfAKindNode) {
    TfrmObject* W = Logon(u"Sales"_qs);
    SelectKind(W, u"TABLE"_qs);
    EXPECT_EQ(Captions(W), (QStringList{u"Employee"_qs, u"dept"_qs, u"emp"_qs}));
    EXPECT_EQ(W->FViewType, u"TABLE");
    EXPECT_EQ(W->g_TreeDispState, u"TABLE");
    ASSERT_GE(W->lstObject->ColumnCount(), 12);
    EXPECT_EQ(W->lstObject->Column(0).Caption, u"オブジェクト名");
    EXPECT_EQ(W->lstObject->Column(5).Caption, u"サイズ(KB)");
    TListItem* Emp = Row(W, u"emp"_qs);
    ASSERT_NE(Emp, nullptr);
    EXPECT_EQ(Emp->ImageIndex(), 45);
    EXPECT_EQ(Emp->SubItems().value(0), u"Sales");
    EXPECT_EQ(Emp->SubItems().value(1), u"TABLE");
    EXPECT_EQ(Emp->SubItems().value(4), u"0");  // size in KB
    EXPECT_EQ(Emp->SubItems().value(5), u"○");  // has an index
    EXPECT_EQ(W->ObjectCount(), 3);

    // The detailed sequence list reads each sequence's values.
    SelectKind(W, u"SEQUENCE"_qs);
    TListItem* Seq = Row(W, u"seq1"_qs);
    ASSERT_NE(Seq, nullptr);
    EXPECT_EQ(Seq->SubItems().mid(3, 6),
              (QStringList{QString(), u"1"_qs, u"9223372036854775807"_qs, u"5"_qs, u"NO"_qs, u"3"_qs}));

    // Routines: the hidden OID and call signature.
    SelectKind(W, u"FUNCTION"_qs);
    TListItem* F = Row(W, u"f"_qs);
    ASSERT_NE(F, nullptr);
    EXPECT_FALSE(F->SubItems().value(8).isEmpty());
    // Every name quoted while upper-case names are allowed (the default).
    EXPECT_EQ(F->SubItems().value(12), u"\"int4\"");

    // Plain list.
    GlobalOption.TreeData = false;
    SelectKind(W, u"TABLE"_qs);
    EXPECT_EQ(W->FViewType, u"SOURCE");
    EXPECT_EQ(W->lstObject->Column(3).Caption, u"作成者");
    W->close();
}

TEST_F(ObjectList, FindBoxPatternHistoryAndWidths) {
    TfrmObject* W = Logon(u"Sales"_qs);
    W->cmbFind->setEditText(u"emp"_qs);
    SelectKind(W, u"TABLE"_qs);
    // Wrapped in "%" and compared without regard to case.
    EXPECT_EQ(Captions(W), (QStringList{u"Employee"_qs, u"emp"_qs}));
    W->cmbFind->setEditText(u"dept"_qs);
    W->ShowObject(false);
    W->cmbFind->setEditText(u"emp"_qs);
    W->ShowObject(false);
    QStringList History;
    LoadWhereHistory(u"%"_qs, u"%"_qs, History);
    EXPECT_EQ(History.mid(0, 2), (QStringList{u"emp"_qs, u"dept"_qs}));
    // A full-text refill ignores the box.
    W->ShowObject(true);
    EXPECT_EQ(W->ObjectCount(), 3);

    // Widths are kept under the names they were read from; the refresh message refills.
    W->lstObject->setColumnWidth(0, 321);
    W->cmbFind->setEditText(QString());
    SendMessage(W, WM_REFRESHLIST);
    EXPECT_EQ(W->ObjectCount(), 3);
    EXPECT_EQ(W->lstObject->columnWidth(0), 321);
    TkxRegistry Reg;
    ASSERT_TRUE(Reg.OpenKeyReadOnly(u"\\Software\\Maravel\\KXP24\\GUI\\OBJECT"_qs));
    EXPECT_EQ(Reg.ReadInteger(u"TABLE0"_qs), 321);
    W->close();

    // The next window lists the history but starts with an empty box; its title reaches its tab.
    TfrmObject* Next = Logon(u"Sales"_qs);
    EXPECT_TRUE(Next->cmbFind->currentText().isEmpty());
    EXPECT_EQ(Next->cmbFind->itemText(0), u"emp");
    Next->setWindowTitle(u"別の題"_qs);
    ASSERT_EQ(Main->pagTaskBar()->count(), 1);
    EXPECT_EQ(Main->pagTaskBar()->tabText(0), u"別の題");
    Next->close();
}

TEST_F(ObjectList, NodesThatListNothing) {
    GlobalOption.ShowLevel1 = false;
    TfrmObject* W = Logon(u"Sales"_qs);
    // The login schema's node is selected: a level-1 node while ShowLevel1 is off.
    W->ShowObject(false);
    EXPECT_EQ(W->lstObject->ColumnCount(), 0);
    EXPECT_EQ(W->ObjectCount(), 0);
    GlobalOption.ShowLevel1 = true;
    W->ShowObject(false);
    // The combined list of every kind of the schema.
    EXPECT_EQ(W->FViewType, u"SOURCE");
    EXPECT_EQ(W->g_TreeDispState, u"%");
    EXPECT_TRUE(Captions(W).contains(u"seq1"_qs));
    EXPECT_TRUE(Captions(W).contains(u"f"_qs));
    W->close();
}

TEST_F(ObjectList, SequenceValuesOfAnOldServerInsideTheEditTransaction) {
    kxtest::TForcedServer Forced("PostgreSQL 9.6.24 on x86_64-pc-linux-gnu, compiled by gcc");
    {
        // Outside a transaction as well.
        TfrmObject* W = Logon(u"Sales"_qs);
        SelectKind(W, u"SEQUENCE"_qs);
        TListItem* Seq = Row(W, u"seq1"_qs);
        ASSERT_NE(Seq, nullptr);
        EXPECT_EQ(Seq->SubItems().mid(3, 6), QStringList(6, QString()));
        EXPECT_EQ(Seq->SubItems().size(), W->lstObject->ColumnCount() - 1);
        W->close();
    }
    GlobalOption.UpdateToCommit = false;
    TfrmObject* W = Logon(u"Sales"_qs);
    ASSERT_EQ(W->DBVer(), 90624);
    W->ExecuteSQL(u"CREATE TABLE \"Sales\".pending (a int)"_qs);
    Conn().ExecSQL(u"CREATE SEQUENCE \"Sales\".seq2"_qs);
    // This server's sequence relations have no such columns: six empty cells, and the fill goes on.
    SelectKind(W, u"SEQUENCE"_qs);
    EXPECT_EQ(Captions(W), (QStringList{u"seq1"_qs, u"seq2"_qs}));
    for (const QString& Name : {u"seq1"_qs, u"seq2"_qs}) {
        TListItem* Seq = Row(W, Name);
        ASSERT_NE(Seq, nullptr);
        EXPECT_EQ(Seq->SubItems().mid(3, 6), QStringList(6, QString())) << Name.toStdString();
        EXPECT_EQ(Seq->SubItems().value(1), u"SEQUENCE");
    }
    // The user's transaction is still usable and holds its work.
    EXPECT_TRUE(W->dbsMain().InTransaction());
    EXPECT_FALSE(W->dbsMain().InFailedTransaction());
    W->ExecuteSQL(u"INSERT INTO \"Sales\".pending VALUES (1)"_qs);
    EXPECT_EQ(Scalar(W->dbsMain(), u"SELECT count(*) FROM \"Sales\".pending"_qs), u"1");
    EXPECT_EQ(Scalar(Conn(), u"SELECT count(*) FROM pg_class WHERE relname = 'pending'"_qs), u"0");
    W->close();
}

TEST_F(ObjectList, CombinedListReadWithoutACursorInTheEditTransactionInTheListsOwnOrder) {
    GlobalOption.UpdateToCommit = false;
    GlobalOption.TreeData = false;
    TfrmObject* W = Logon(u"Sales"_qs);
    // Pending work: its index and constraint share one name, as emp's do.
    W->ExecuteSQL(u"CREATE TABLE \"Sales\".\"Pend ing\" (a int PRIMARY KEY)"_qs);
    auto SelectSchema = [W] {
        QTreeWidgetItem* Schema = W->lstTree->currentItem();
        while (Schema && Schema->text(0) != u"Sales"_qs) Schema = Schema->parent();
        ASSERT_NE(Schema, nullptr);
        W->lstTree->setCurrentItem(Schema);
    };
    SelectSchema();
    auto Fill = [W](int SortKey) {
        W->lstObject->SetSortKey(SortKey);
        W->ShowObject(false);
        QStringList Rows;
        for (int I = 0; I < W->lstObject->ItemCount(); ++I)
            Rows << W->lstObject->Item(I)->Caption() + u"|"_qs + W->lstObject->Item(I)->SubItems().join(u'|');
        return Rows;
    };
    QList<QByteArray> Sent;
    const TFDStatementHook Old = SetFDStatementHook(
        [&](const QByteArray& Text, const std::vector<std::optional<QByteArray>>&) { Sent << Text; });
    const QStringList NameOrder = Fill(0);
    SetFDStatementHook(Old);
    for (const QByteArray& Text : Sent)
        EXPECT_FALSE(Text.startsWith("DECLARE") || Text.startsWith("FETCH")) << Text.constData();
    EXPECT_EQ(NameOrder.filter(QRegularExpression(u"^Pend ing_pkey\\|"_qs)).size(), 2);
    EXPECT_TRUE(W->dbsMain().InTransaction());
    EXPECT_FALSE(W->dbsMain().InFailedTransaction());
    // Filled at once in a sort order, the list stands as the list's own sort of the name order
    // leaves it, equal names in either direction included.
    for (const int Key : {1, -1, 2, -3}) {
        Fill(0);
        W->lstObject->SetSortKey(Key);
        W->lstObject->AlphaSort();
        QStringList Sorted;
        for (int I = 0; I < W->lstObject->ItemCount(); ++I)
            Sorted << W->lstObject->Item(I)->Caption() + u"|"_qs +
                          W->lstObject->Item(I)->SubItems().join(u'|');
        EXPECT_EQ(Fill(Key), Sorted) << Key;
    }
    W->ExecuteSQL(u"INSERT INTO \"Sales\".\"Pend ing\" VALUES (1)"_qs);
    EXPECT_EQ(Scalar(Conn(), u"SELECT count(*) FROM pg_class WHERE relname = 'Pend ing'"_qs), u"0");
    W->close();
}

// With the progress option the rows read so far are shown while the fill waits (here on the
// second row's sequence values); the list then stands in the order a fill at once gives.
TEST_F(ObjectList, RowsShownWhileTheyLoadEndInTheListsOwnOrder) {
    for (const char* Name : {"q b", "Q1", "q1", "qa", "\"q\""})
        Conn().ExecSQL(u"CREATE SEQUENCE \"Sales\"."_qs + QuoteRawIdent(QString::fromUtf8(Name)));
    TfrmObject* W = Logon(u"Sales"_qs);
    int Reads = 0, ShownMeanwhile = 0;
    const TFDStatementHook Old =
        SetFDStatementHook([&](const QByteArray& Text, const std::vector<std::optional<QByteArray>>&) {
            if (!Text.contains("FROM pg_sequences")) return;
            if (++Reads == 2) QThread::msleep(TkxEscWatcher::PollIntervalMs + 30);
            if (Reads == 4) ShownMeanwhile = W->lstObject->ItemCount();
        });
    auto Fill = [&](bool Progress, int SortKey) {
        GlobalOption.Progress = Progress;
        W->lstObject->SetSortKey(SortKey);
        Reads = ShownMeanwhile = 0;
        SelectKind(W, u"SEQUENCE"_qs);
        QStringList Rows;
        for (int I = 0; I < W->lstObject->ItemCount(); ++I)
            Rows << W->lstObject->Item(I)->Caption() + u"|"_qs + W->lstObject->Item(I)->SubItems().join(u'|');
        return Rows.join(u'\n').toStdString();
    };
    for (const int Key : {1, -1, 2, -3}) {
        SCOPED_TRACE(Key);
        const std::string AtOnce = Fill(false, Key);
        ASSERT_EQ(std::count(AtOnce.begin(), AtOnce.end(), '\n'), 5);
        EXPECT_EQ(ShownMeanwhile, 0);
        EXPECT_EQ(Fill(true, Key), AtOnce);
        EXPECT_GE(ShownMeanwhile, 2);
    }
    SetFDStatementHook(Old);
    W->close();
}

TEST_F(ObjectList, TemporaryGroupAndFullTextRefill) {
    auto Other = NewConnection();
    Other->ExecSQL(u"CREATE TEMP TABLE tmp_other (a int)"_qs);
    GlobalOption.TreeData = false;
    TfrmObject* W = Logon(u"Sales"_qs);
    // The pg_temp group lists the other connection's temporary tables.
    QTreeWidgetItem* Root = W->lstTree->topLevelItem(0);
    QTreeWidgetItem* Temp = nullptr;
    for (int I = 0; I < Root->childCount(); ++I)
        if (Root->child(I)->text(0) == u"pg_temp"_qs) Temp = Root->child(I);
    ASSERT_NE(Temp, nullptr);
    W->lstTree->setCurrentItem(Temp->child(0));
    W->ShowObject(false);
    TListItem* Tmp = Row(W, u"tmp_other"_qs);
    ASSERT_NE(Tmp, nullptr);
    EXPECT_TRUE(Tmp->SubItems().value(0).startsWith(u"pg_temp_"_qs));

    // A full-text refill lists every object of the node and leaves the history alone.
    for (int I = 0; I < Root->childCount(); ++I)
        if (Root->child(I)->text(0) == u"Sales"_qs) W->lstTree->setCurrentItem(Root->child(I));
    SelectKind(W, u"TABLE"_qs);
    QStringList Before;
    LoadWhereHistory(u"%"_qs, u"%"_qs, Before);
    const int Items = W->cmbFind->count();
    W->cmbFind->setEditText(u"nothing_like_it"_qs);
    W->ShowObject(true);
    EXPECT_EQ(Captions(W), (QStringList{u"Employee"_qs, u"dept"_qs, u"emp"_qs}));
    QStringList After;
    LoadWhereHistory(u"%"_qs, u"%"_qs, After);
    EXPECT_EQ(After, Before);
    EXPECT_EQ(W->cmbFind->count(), Items);
    EXPECT_EQ(W->cmbFind->currentText(), u"nothing_like_it");
    W->close();
}

TEST_F(ObjectList, WidthsComeBackUnderTheNamesTheyWereReadFrom) {
    GlobalOption.ShowMView = true;
    Conn().ExecSQL(u"CREATE MATERIALIZED VIEW \"Sales\".mv AS SELECT 1 AS x"_qs);
    TfrmObject* W = Logon(u"Sales"_qs);
    auto Position = [&](const QString& Caption) {
        for (int I = 0; I < W->lstObject->ColumnCount(); ++I)
            if (W->lstObject->Column(I).Caption == Caption) return I;
        return -1;
    };
    const QString Owner = u"作成者"_qs;
    // The detailed materialized view list: MATERIALIZED VIEW0 to 5.
    SelectKind(W, u"MATERIALIZED VIEW"_qs);
    ASSERT_EQ(W->FViewType, u"MATERIALIZED VIEW");
    ASSERT_EQ(W->lstObject->ColumnCount(), 6);
    ASSERT_EQ(Position(Owner), 4);
    W->lstObject->setColumnWidth(4, 177);
    W->ShowObject(false);
    EXPECT_EQ(W->lstObject->columnWidth(4), 177);

    // The plain lists read "作成者" from SOURCE7 at any position.
    GlobalOption.TreeData = false;
    SelectKind(W, u"TABLE"_qs);
    ASSERT_EQ(Position(Owner), 3);
    W->lstObject->setColumnWidth(3, 233);
    SelectKind(W, u"FUNCTION"_qs);
    ASSERT_EQ(Position(Owner), 5);
    EXPECT_EQ(W->lstObject->columnWidth(5), 233);
    SelectKind(W, u"TABLE"_qs);
    EXPECT_EQ(W->lstObject->columnWidth(3), 233);
    W->close();

    TkxRegistry Reg;
    ASSERT_TRUE(Reg.OpenKeyReadOnly(u"\\Software\\Maravel\\KXP24\\GUI\\OBJECT"_qs));
    EXPECT_EQ(Reg.ReadInteger(u"MATERIALIZED VIEW4"_qs), 177);
    EXPECT_EQ(Reg.ReadInteger(u"SOURCE7"_qs), 233);
    EXPECT_TRUE(!Reg.ValueExists(u"SOURCE3"_qs) || Reg.ReadInteger(u"SOURCE3"_qs) != 233);
}

TEST_F(ObjectList, EscapeStopsTheFillAndTheRootListsNothingWithoutLevel0) {
    for (const char16_t* Name : {u"q1", u"q2", u"q3", u"q4"})
        Conn().ExecSQL(u"CREATE SEQUENCE \"Sales\"."_qs + QString::fromUtf16(Name));
    TfrmObject* W = Logon(u"Sales"_qs);
    W->lstObject->SetSortKey(-1);  // by name, descending
    // Escape comes while the second row reads its sequence values.
    int Reads = 0;
    const TFDStatementHook Old =
        SetFDStatementHook([&](const QByteArray& Text, const std::vector<std::optional<QByteArray>>&) {
            if (!Text.contains("FROM pg_sequences") || ++Reads != 2) return;
            QKeyEvent Escape(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(W->lstObject, &Escape);
        });
    TkxMsgAnswerScope Answers;
    SelectKind(W, u"SEQUENCE"_qs);
    SetFDStatementHook(Old);
    EXPECT_TRUE(Answers.Requests.isEmpty());
    ASSERT_EQ(W->ObjectCount(), 2);
    EXPECT_GT(W->lstObject->Item(0)->Caption(), W->lstObject->Item(1)->Caption());
    EXPECT_EQ(Main->stsMain->PanelText(2), u"2個のオブジェクトがあります。"_qs);

    // The root while ShowLevel0 is off: no columns, and the status text stays.
    GlobalOption.ShowLevel0 = false;
    Main->SetStatusText(u"before"_qs);
    W->lstTree->setCurrentItem(W->lstTree->topLevelItem(0));
    W->ShowObject(false);
    EXPECT_EQ(W->lstObject->ColumnCount(), 0);
    EXPECT_EQ(W->ObjectCount(), 0);
    EXPECT_EQ(Main->stsMain->PanelText(2), u"before");
    W->close();
}

}  // namespace
