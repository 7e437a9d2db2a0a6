// The constraint window's editing handlers: type, key columns, reference and exclusion rows.

#include <QLayout>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabWidget>

#include "controls/kxgrid.h"
#include "controls/kxstdctl.h"
#include "main/fobject.h"
#include "objwin/table/fconst.h"
#include "objwin/table/rstorage.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/ui/waitcursor.h"

using namespace Qt::StringLiterals;

namespace {

// Keeps the constraint window's lists and grids in step with what the user picks, reading names
// from the catalog as they are needed. The drop-down handlers for names query again on opening and
// put the entered text back, while the access method list is filled once. A change of type or
// table reloads the key lists, and a new referenced index rebuilds the foreign key grid. Edits to
// the type, key columns and rows call SetModified(true), which enables compiling through
// CompileEnabled.
QStringList FirstColumn(TfrmObject& Owner, const QString& SQL, const QStringList& Params) {
    QStringList Out;
    TFDQuery& Q = Params.isEmpty() ? Owner.OpenSQL(SQL) : Owner.OpenSQL(SQL, Params);
    // Q is a reference from the owner window, so the closer ends its result on every way out,
    // after the values were copied to Out.
    TFDQueryCloser Closer(Q);
    for (Q.First(); !Q.Eof(); Q.Next()) Out << Q.Fields(0).AsString();
    return Out;
}

// The text is saved before clear() and set again afterwards, so an entry survives the refill even
// when the new list does not contain it.
void SetItems(TkxComboBox* C, const QStringList& Items) {
    const QString Text = C->Text();
    QStringList List = Items;
    List.sort();
    C->clear();
    C->addItems(List);
    C->SetText(Text);
}

}  // namespace

void TfrmConst::cmbConstTypeChange() {
    const int Type = cmbConstType->currentIndex();
    // The pages stand in the order of TConstType, so the combo index picks the page directly:
    // ctCheck (3) shows page 3.
    pagType->setCurrentIndex(Type);
    if (Type == ctPrimary || Type == ctUnique) {
        // Primary and unique keys share one pair of panels. Adding them to the current page's
        // layout moves them there from the other page, so the column lists exist only once.
        pagType->currentWidget()->layout()->addWidget(pnlIndexTop);
        pagType->currentWidget()->layout()->addWidget(pnlIndex);
        LoadTableColumns();
        LoadIndexColumns();
    }
    // These three types own an index and so have storage to set. A check has no index, and a
    // foreign key relies on one of the referenced table.
    SetStorageTabVisible(Type == ctPrimary || Type == ctUnique || Type == ctExclude);
    // Only a new constraint gets the first access method preselected; an existing one keeps its
    // own. The count is tested because the list stays empty without an owner window or rows.
    if (IsNew() && Type == ctExclude) {
        cmbAccessMethodDropDown();
        if (cmbAccessMethod->count() > 0) cmbAccessMethod->setCurrentIndex(0);
    }
    SetModified(true);
}

void TfrmConst::cmbTableNameExit() {
    // An unchanged table needs no reload, and the column query can find nothing without both
    // schema and table.
    if (cmbTableName->Text() == FLastTable || cmbSchema->IsNull() || cmbTableName->IsNull()) return;
    LoadTableColumns();
    LoadIndexColumns();
}

void TfrmConst::cmbTableNameDropDown() {
    if (TfrmObject* Owner = ObjectWindow()) {
        QStringList Names;
        Owner->GetObject(Names, cmbSchema->Text(), u"TABLE"_s);
        SetItems(cmbTableName, Names);
    }
}

void TfrmConst::cmbRefSchemaDropDown() {
    if (TfrmObjectIntf* Owner = OwnerForm()) {
        QStringList Names;
        Owner->GetSchemaInfo(Names, false);
        SetItems(cmbRefSchema, Names);
    }
}

void TfrmConst::cmbRefTableDropDown() {
    if (TfrmObject* Owner = ObjectWindow()) {
        QStringList Names;
        Owner->GetObject(Names, cmbRefSchema->Text(), u"TABLE"_s);
        // Refilled by hand and not through SetItems, which would sort: the names stay in the order
        // GetObject gives.
        const QString Text = cmbRefTable->Text();
        cmbRefTable->clear();
        cmbRefTable->addItems(Names);
        cmbRefTable->SetText(Text);
    }
}

void TfrmConst::cmbRefIndexDropDown() {
    TfrmObject* Owner = ObjectWindow();
    if (!Owner) return;
    const QString Text = cmbRefIndex->Text();
    cmbRefIndex->clear();
    // The two values stand in the order of the :SCHEMANAME and :TBLNAME markers.
    cmbRefIndex->addItems(FirstColumn(*Owner, ConstQueries(Owner->DBVer()).RefIndexList,
                                      {cmbRefSchema->Text(), cmbRefTable->Text()}));
    cmbRefIndex->SetText(Text);
}

void TfrmConst::cmbRefSchemaExit() {
    if (cmbRefSchema->IsNull() || cmbRefIndex->IsNull()) return;
    // Without this test, merely leaving the field would rebuild the grid and blank the local
    // columns already chosen for the same index.
    if (cmbRefSchema->Text() == FRefIndexShown.first && cmbRefIndex->Text() == FRefIndexShown.second) return;
    FillForeignFromIndex();
}

// Puts the index's key columns into grid column 0 and blanks column 1, where the user picks this
// table's matching columns. An unknown index gives no oid, so Columns stays empty.
void TfrmConst::FillForeignFromIndex() {
    TfrmObjectIntf* Owner = OwnerForm();
    if (!Owner) return;
    FRefIndexShown = {cmbRefSchema->Text(), cmbRefIndex->Text()};
    grdForeign->Clear();
    QStringList Columns;
    LoadConstIndexColumns(
        Owner->dbsMain(), Owner->DBVer(),
        FindConstIndex(Owner->dbsMain(), Owner->DBVer(), cmbRefSchema->Text(), cmbRefIndex->Text()), Columns,
        nullptr);
    // Row 0 is the header and at least one data row stays: three columns give 4 rows, none gives
    // 2.
    grdForeign->SetRowCount(std::max<int>(2, int(Columns.size()) + 1));
    for (int I = 0; I < Columns.size(); ++I) {
        grdForeign->SetCells(0, I + 1, Columns[I]);
        grdForeign->SetCells(1, I + 1, QString());
    }
    if (Columns.isEmpty()) grdForeign->SetRows(grdForeign->RowCount() - 1, {});
    grdForeign->SetRow(1);
    grdForeign->SetCol(0);
    SetModified(true);
}

void TfrmConst::btnInsAllClick() {
    for (int I = 0; I < lstTabCol->count(); ++I) lstTabCol->item(I)->setSelected(true);
    btnInsClick();
}

void TfrmConst::btnInsClick() {
    // Columns already in the key are skipped, since a key cannot name one twice. New ones are
    // appended in list order, not in the order of clicking: with a, b, c in the table and c in the
    // key, inserting all gives c, a, b.
    const QStringList Present = [this] {
        QStringList Out;
        for (int I = 0; I < lstIdxCol->count(); ++I) Out << lstIdxCol->item(I)->text();
        return Out;
    }();
    for (int I = 0; I < lstTabCol->count(); ++I) {
        QListWidgetItem* Item = lstTabCol->item(I);
        if (!Item->isSelected() || Present.contains(Item->text())) continue;
        lstIdxCol->addItem(Item->text());
        SetModified(true);
    }
}

void TfrmConst::btnDelClick() {
    // selectedItems() returns a separate list, so deleting items while looping is possible;
    // deleting an item also takes it out of the widget.
    for (QListWidgetItem* Item : lstIdxCol->selectedItems()) delete Item;
    SetModified(true);
}

void TfrmConst::btnDelAllClick() {
    lstIdxCol->clear();
    SetModified(true);
}

void TfrmConst::cmbAccessMethodDropDown() {
    if (cmbAccessMethod->count() > 0) return;
    if (TfrmObject* Owner = ObjectWindow())
        cmbAccessMethod->addItems(FirstColumn(*Owner, ConstQueries(Owner->DBVer()).AccessMethods, {}));
}

void TfrmConst::cmbAccessMethodChange() {
    const int Last = grdExclude->RowCount() - 1;
    for (int C = 1; C <= 3; ++C) grdExclude->SetCells(C, Last, QString());
    SetModified(true);
}

void TfrmConst::btnGridInsClick() {
    grdExclude->SetRowCount(grdExclude->RowCount() + 1);
    SetModified(true);
}

void TfrmConst::btnGridDelClick() {
    // The header and at least one data row must remain, so row 0 and the last data row are not
    // deleted.
    if (grdExclude->RowCount() > 2 && grdExclude->Row() > 0) grdExclude->DeleteRow(grdExclude->Row());
    SetModified(true);
}

void TfrmConst::grdForeignGetPickListitems(int ACol, int ARow, QStringList& Items) {
    Q_UNUSED(ARow);
    Items.clear();
    // Column 0 comes from the referenced index, so only column 1 offers a choice.
    if (ACol != 1) return;
    for (int I = 0; I < lstTabCol->count(); ++I) Items << lstTabCol->item(I)->text();
}

void TfrmConst::grdExcludeGetPickListitems(int ACol, int ARow, QStringList& Items) {
    Items.clear();
    TfrmObject* Owner = ObjectWindow();
    if (ARow < 1 || !Owner) return;
    TkxWaitCursor Wait(crSQLWait);
    const TConstQueries Q = ConstQueries(Owner->DBVer());
    switch (ACol) {
        case 0:
            if (!cmbSchema->IsNull() && !cmbTableName->IsNull())
                Items = FirstColumn(*Owner, Q.TabCol, {cmbSchema->Text(), cmbTableName->Text()});
            break;
        case 1:
            Items = {u"ASC"_s, u"DESC"_s};
            break;
        case 2:
            Items = {u"FIRST"_s, u"LAST"_s};
            break;
        case 3:
            // The combo shows names in upper case, but the query compares with pg_am.amname as
            // stored: "GIST" must be bound as "gist".
            Items = FirstColumn(*Owner, Q.OpClasses, {cmbAccessMethod->Text().toLower()});
            break;
        case 4:
            Items = FirstColumn(*Owner, Q.Operators, {});
            break;
        default:
            break;
    }
}
