// The connection window's object list filled from the tree against the sandbox: detailed and
// plain lists, the find box and its history, column widths, refresh and the counts.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>

#include "controls/kxcomctrls.h"
#include "controls/kxstdctl.h"
#include "core/kxreg.h"
#include "core/kxsub_workspace.h"
#include "fobject_fixture.h"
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

}  // namespace
