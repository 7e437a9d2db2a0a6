// The table window's loader: the record read by TTableDefineReader shown in the column grid,
// the tree, the storage frame and the row policy tab, and the tab-specific loads.

#include "objwin/table/ftable.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "controls/kxcomctrls.h"
#include "controls/kxgrid.h"
#include "controls/kxmemo.h"
#include "controls/kxstdctl.h"
#include "core/kxsub.h"
#include "core/kxsub_msg.h"
#include "objwin/table/ftable_create.h"
#include "objwin/table/rpartition.h"
#include "objwin/table/rstorage.h"
#include "platform/db/fdconnection.h"
#include "platform/ui/application.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/waitcursor.h"
#include "sqlexec/rcross.h"
#include "sqlexec/rgrant.h"
#include "sqlexec/rmemo.h"

namespace {

// The roots of the tree, in order, with their images.
struct TRootSpec {
    const char16_t* Text;
    int Image;
};
// The order ties in with FRoots and with LoadConstraints, which counts to 3 and adds constraints
// under index 0, indexes under 1 and triggers under 2. A new or moved entry needs both changed
// with it.
constexpr TRootSpec Roots[] = {{u"CONSTRAINT", 66}, {u"INDEX", 46}, {u"TRIGGER", 57}};

}  // namespace

// The reader is made on first use and then kept for the life of the window. It is built on the
// owner form, so OwnerForm() must not be null by then.
TTableDefineReader& TfrmTable::Reader() {
    if (!FReader) FReader = std::make_unique<TTableDefineReader>(*OwnerForm());
    return *FReader;
}

// A page that is not in the tab widget has index -1 and is skipped, as is one already in the
// wanted state.
void TfrmTable::SetPageShown(QWidget* Page, bool Shown) {
    const int Index = pagObject->indexOf(Page);
    // The page on show stays: hiding it would change the page without the user.
    if (Index < 0 || pagObject->isTabVisible(Index) == Shown || (!Shown && pagObject->currentIndex() == Index))
        return;
    pagObject->setTabVisible(Index, Shown);
}

// The data frame runs its query when its tab comes up for an existing table. A new table has no
// rows to query, so its data tab goes to the base class like the other pages.
void TfrmTable::pagObjectChange() {
    if (pagObject->currentWidget() == tabData && !IsNew()) {
        TkxWaitCursor Wait(crSQLWait);
        fraDataTab->Run();
    } else
        TkxDefineForm::pagObjectChange();
}

void TfrmTable::LoadObject() {
    LoadDefine();
}

// Fills FDefine from the catalog first and the controls from FDefine after that; the tab-specific
// loads at the end run just for the page on show. A new table skips the catalog block but still
// passes through ReadKept and LoadConstraints.
void TfrmTable::LoadDefine() {
    TkxWaitCursor Wait(crSQLWait);
    // Modified is false afterwards, also when the load fails.
    struct TEnd {
        TfrmTable* Form;
        ~TEnd() { Form->SetModified(false); }
    } End{this};
    const QString Schema = cmbSchema->Text();
    const QString Name = txtName->text();
    if (!fraStorage->IsInit()) fraStorage->Init(Schema, Name);
    SetPageShown(tabPolicy, TTableDefineReader::HasPolicies(DBVer()) && !IsNew());

    if (!IsNew()) {
        if (!Reader().ReadTable(Schema, Name, FDefine)) {
            // A hidden instance gets no message box but aborts all the same, so nothing below
            // works on a record that was not read.
            if (!IsHiddenInstance()) ShowMsg(u"定義情報を読み込めませんでした。"_qs, MB_ICONERROR);
            Abort();
        }
        txtComment->setText(FDefine.Comment);
        // The program-wide flag as before; this window answers its own.
        GlobalObjectReadOnly = FDefine.RelKind == u't';
        SetObjectReadOnly(FDefine.RelKind == u't');
        // A table without a tablespace of its own shows the name of the default one instead of an
        // empty box.
        fraStorage->cmbTBS->SetText(FDefine.Tablespace.isEmpty() ? FDefine.DefaultTablespace : FDefine.Tablespace);
        fraStorage->grpOnCommit->setHidden(FDefine.Persistence != u't');
        fraStorage->SetToastTarget(FDefine.ToastRelation.Found());
        fraStorage->ShowDefine();
        // The snapshot comes from the frame, so it has to follow the calls that fill the storage
        // controls.
        FDefine.Storage = std::make_shared<TStorageDefine>(fraStorage->Define());

        Reader().ReadColumns(FDefine);
        ShowColumns();
        fraDataTab->RebuildConditions();
        grdColumn->Save();
    }
    ReadKept();
    LoadConstraints();
    txtComment->Save();
    fraStorage->Save();

    QWidget* Page = pagObject->currentWidget();
    if (Page == tabSource && !IsHiddenInstance()) {
        BuildSourceTab();
        QStringList Lines;
        GetSourceCreate(TableState(), Lines, PKCol);
        // Setting the text fires the textChanged connection made in BuildSourceTab; a modified
        // mark left by it is cleared when End goes out of scope. ClearUndo keeps the user from
        // undoing back to the text before the load.
        fraMemo->txtSQL->Lines.SetText(Lines.join(u"\r\n"_qs));
        fraMemo->txtSQL->ClearUndo();
        fraMemo->txtSQL->setCursorPosition(0, 0);
        fraMemo->ShowData();
    }
    if (Page == tabGrant)
        fraGrant->ShowData(Schema, Name, TOid(), QString(), QString());
    else if (Page == tabCross)
        fraCross->ShowData(Schema, Name, QString(), QString());
    else if (Page == tabPolicy)
        LoadPolicies();
    // Partition tab
    else if (Page == tabPartition && !IsNew())
        fraPartition->prcShowData(Schema, Name);
}

// Builds the memo once, on the first visit to the tab. Later calls return at once, so textChanged
// is not connected twice.
void TfrmTable::BuildSourceTab() {
    if (fraMemo) return;
    auto* L = new QVBoxLayout(tabSource);
    L->setContentsMargins(0, 0, 0, 0);
    fraMemo = new TfraMemo(tabSource);
    fraMemo->setObjectName(u"fraMemo"_qs);
    L->addWidget(fraMemo);
    connect(fraMemo->txtSQL, &QsciScintilla::textChanged, this, [this] { Onchange(); });
}

void TfrmTable::ShowColumns() {
    grdColumn->Clear();
    grdColumn->SetRow(1);
    grdColumn->SetCol(1);
    const QList<TTableColumnDefine>& Columns = FDefine.Columns;
    // Two rows more than there are columns: the header in row 0 and an empty row at the end for a
    // new column. With 3 columns there are 5 rows: data in 1 to 3, the empty one in 4.
    grdColumn->SetRowCount(int(Columns.size()) + 2);
    int Row = 1;
    for (const TTableColumnDefine& C : Columns) {
        grdColumn->SetCells(0, Row, C.Key ? u"1"_qs : QString());
        grdColumn->SetCells(1, Row, C.Name);
        grdColumn->SetCells(2, Row, C.TypeText);
        grdColumn->SetCells(3, Row, C.SizeText);
        grdColumn->SetCells(4, Row, C.NotNull ? u"1"_qs : QString());
        grdColumn->SetCells(5, Row, C.Default);
        grdColumn->SetCells(6, Row, C.Comment);
        // The loaded position tells the statement builders loaded columns from new ones.
        grdColumn->SetObjects(1, Row, reinterpret_cast<void*>(quintptr(Row)));
        ++Row;
    }
    // Row now stands on the empty last row. Its objects are cleared too, since one left from an
    // earlier load would make a column typed there look like a loaded one.
    for (int Col = 0; Col < grdColumn->ColCount(); ++Col) {
        grdColumn->SetCells(Col, Row, QString());
        grdColumn->SetObjects(Col, Row, nullptr);
    }
    // An open editor shows the loaded text, not the cleared cell's: leaving it keeps that text.
    if (grdColumn->EditorMode() && grdColumn->InplaceEdit())
        grdColumn->InplaceEdit()->SetText(grdColumn->Cells(grdColumn->Col(), grdColumn->Row()));
}

void TfrmTable::LoadConstraints() {
    lstConst->setUpdatesEnabled(false);
    // Turns painting back on also when reading the constraints throws.
    struct TEnd {
        TkxTreeView* Tree;
        ~TEnd() { Tree->setUpdatesEnabled(true); }
    } End{lstConst};
    lstConst->ClearNodes();
    for (int I = 0; I < 3; ++I) {
        FRoots[I] = lstConst->AddNode(nullptr, QString::fromUtf16(Roots[I].Text));
        FRoots[I]->SetImageIndex(Roots[I].Image);
    }
    // A new table keeps the three empty roots.
    if (IsNew()) return;
    Reader().ReadConstraints(FDefine);
    FPrimary = FDefine.PrimaryColumns;
    if (!FDefine.PrimaryKeyName.isEmpty()) PKCol.clear();
    auto Add = [this](int Root, const QList<TTableTreeNode>& Nodes) {
        for (const TTableTreeNode& N : Nodes) {
            TkxTreeNode* Node = lstConst->AddNode(FRoots[Root], N.Name);
            Node->SetImageIndex(N.Image);
            QStringList Sub{N.KindText, N.Definition};
            // The schema is an optional third sub-item; kind and definition keep their places
            // without it.
            if (!N.Schema.isEmpty()) Sub << N.Schema;
            Node->SetSubItems(Sub);
        }
    };
    Add(0, FDefine.Constraints);
    Add(1, FDefine.Indexes);
    Add(2, FDefine.Triggers);
    for (TkxTreeNode* Root : FRoots) Root->setExpanded(true);
    lstConst->scrollToItem(FRoots[0]);
}

void TfrmTable::LoadPolicies() {
    if (!TTableDefineReader::HasPolicies(DBVer())) return;
    // The controls are emptied before the new-table check and the read, so the policies of an
    // earlier load do not stay on show.
    chkPolicyEnable->SetChecked(false);
    lstPolicy->ClearItems();
    lstRole->ClearItems();
    txtSecurity->clear();
    txtWithCheck->clear();
    if (IsNew()) return;
    Reader().ReadPolicies(FDefine);
    chkPolicyEnable->SetChecked(FDefine.RowSecurity);
    chkPolicyEnable->Save();
    lstPolicy->BeginUpdate();
    struct TEnd {
        TkxListView* List;
        ~TEnd() { List->EndUpdate(); }
    } End{lstPolicy};
    for (int I = 0; I < FDefine.Policies.size(); ++I) {
        const TTablePolicyDefine& P = FDefine.Policies.at(I);
        TListItem* Item = lstPolicy->AddItem(P.Name);
        Item->SetSubItems({P.CommandMark(0), P.CommandMark(1), P.CommandMark(2), P.CommandMark(3), P.RoleText,
                           P.Using, P.WithCheck});
        // The index is stored plus one, so that policy 0 differs from an item without data.
        // lstPolicySelectItem takes the one off again.
        Item->SetData(reinterpret_cast<void*>(quintptr(I + 1)));
    }
}

// Clears the detail controls first, so deselecting a policy leaves them empty. The details come
// from FDefine.Policies, which must still be the list the items were built from.
void TfrmTable::lstPolicySelectItem(TListItem* Item, bool Selected) {
    txtSecurity->clear();
    txtWithCheck->clear();
    lstRole->ClearItems();
    if (!Item || !Selected) return;
    // Data 3 gives index 2; an item without data gives -1 and is turned away by the range check.
    const int I = int(reinterpret_cast<quintptr>(Item->Data())) - 1;
    if (I < 0 || I >= FDefine.Policies.size()) return;
    const TTablePolicyDefine& P = FDefine.Policies.at(I);
    const QString User = OwnerForm() ? OwnerForm()->dbsMain().Params().Value(u"User_Name"_qs) : QString();
    // Sorts a copy, so the role order in FDefine stays as it was read.
    QList<TTablePolicyRole> Roles = P.Roles;
    std::sort(Roles.begin(), Roles.end(),
              [](const TTablePolicyRole& A, const TTablePolicyRole& B) { return A.Name < B.Name; });
    for (const TTablePolicyRole& R : Roles) {
        TListItem* Row = lstRole->AddItem(QString());
        // The login test comes first: a role that cannot log in gets image 68 even if it bears the
        // connected user's name. Among login roles the connected user gets 2 and the others 3.
        Row->SetImageIndex(!R.CanLogin ? 68 : R.Name == User ? 2 : 3);
        Row->SetSubItems({R.Name});
    }
    txtSecurity->Lines.SetText(P.Using);
    txtWithCheck->Lines.SetText(P.WithCheck);
}
