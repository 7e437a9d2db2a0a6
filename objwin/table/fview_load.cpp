// The view window's loader, its script builder and the tab-specific loads.

#include <QSplitter>
#include <QTabWidget>

#include "controls/kxgrid.h"
#include "controls/kxmemo.h"
#include "controls/kxstdctl.h"
#include "core/kxmainintf.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_records.h"
#include "objwin/table/fview.h"
#include "platform/db/fdconnection.h"
#include "platform/exception.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/waitcursor.h"
#include "sqlexec/rcross.h"
#include "sqlexec/rexplan.h"
#include "sqlexec/rgrant.h"
#include "sqlexec/rmemo.h"

using namespace Qt::StringLiterals;

// The data tab of an existing view runs its query and returns before LoadDefine, so FLoaded and
// the definition controls stay as they are. The other tabs go through LoadDefine first.
// ShowExplain comes last, when the conditions in fraDataTab have been rebuilt for the view.
void TfrmView::pagObjectChange() {
    TkxWaitCursor Wait(crSQLWait);
    QWidget* Page = pagObject->currentWidget();
    if (Page == tabData && !IsNew()) {
        PlaceWherePanel(false);
        fraDataTab->Run();
        return;
    }
    LoadDefine();
    if (SourceTabActive() && !IsHiddenInstance()) fraMemo->ShowData();
    if (Page == tabExplan && !IsNew()) ShowExplain();
}

void TfrmView::LoadObject() {
    LoadDefine();
}

void TfrmView::LoadDefine() {
    TkxWaitCursor Wait(crSQLWait);
    // Clears the modified mark once the controls are filled. As a destructor it also runs when a
    // read or GetViewSource leaves by an exception.
    struct TEnd {
        TfrmView* Form;
        ~TEnd() { Form->SetModified(false); }
    } End{this};
    TfrmObjectIntf* Owner = OwnerForm();
    const QString Schema = cmbSchema->Text();
    const QString Name = txtName->text();
    if (!IsNew() && Owner) {
        FLoaded = ReadViewRecord(Owner->dbsMain(), Schema, Name);
        ShowColumns();
        fraDataTab->RebuildConditions();
        txtComment->setText(FLoaded.Comment);
        ShowOptions();
    }
    txtComment->Save();
    grdColumn->Save();
    cmbSecurityBarrier->Save();
    cmbCheckOption->Save();

    // Must follow the filling of FLoaded and the controls, because GetViewSource builds the script
    // from both. A window does this extra definition read only on its source tab; a hidden
    // instance keeps the result in FScript, which ScriptLines returns.
    if (!IsNew() && (SourceTabActive() || IsHiddenInstance())) {
        QStringList Lines;
        GetViewSource(Lines);
        if (IsHiddenInstance()) {
            FScript = Lines;
        } else {
            ShowSourceText(Lines);
        }
    }
    QWidget* Page = pagObject->currentWidget();
    if (Page == tabGrant)
        fraGrant->ShowData(Schema, Name, TOid(), QString(), QString());
    else if (Page == tabCross)
        fraCross->ShowData(Schema, Name, QString(), QString());
}

void TfrmView::ShowColumns() {
    // Cell order matters: the comment lands in grid column 3, where Edits reads it back, and grid
    // row R shows entry R - 1 of FLoaded.Columns.
    QList<QStringList> Rows;
    for (const TViewColumn& C : FLoaded.Columns)
        Rows << QStringList{C.Name, C.TypeText, C.SizeText, C.Comment};
    ShowColumnRows(Rows);
}

void TfrmView::ShowOptions() {
    if (!L_bViewOptions.bEnable) return;
    const TViewOptionValues V = ReadViewOptions(FLoaded.OptionsText, true);
    L_bViewOptions.bUseSecurityBarrier = V.Flags.bUseSecurityBarrier;
    L_bViewOptions.bUseCheckOption = V.Flags.bUseCheckOption;
    cmbSecurityBarrier->SetText(V.SecurityBarrier);
    cmbCheckOption->SetText(V.CheckOption);
}

TViewEdits TfrmView::Edits() const {
    TViewEdits E;
    E.Comment = txtComment->text();
    for (int R = 1; R <= FLoaded.Columns.size(); ++R) E.ColumnComments << grdColumn->Cells(3, R);
    E.SecurityBarrier = cmbSecurityBarrier->Text();
    E.CheckOption = cmbCheckOption->Text();
    return E;
}

void TfrmView::GetViewSource(QStringList& Lines) {
    TkxWaitCursor Wait(crSQLWait);
    TfrmObjectIntf* Owner = OwnerForm();
    if (!Owner) return;
    TViewSourceArgs A;
    A.Schema = cmbSchema->Text();
    A.Name = txtName->text();
    A.CopySchema = CopySchema;
    A.CopyView = CopyView;
    const QString MetaDef = MetaDefSchema();
    A.SchemaPrefix = [this, MetaDef](const QString& S) { return GetSchemaPrefixEx(S, MetaDef); };
    // Text mode or the source tab asks for the whole CREATE script. Otherwise, as when the
    // definition tab is compiled, only statements for the differences from FLoaded come out.
    A.Full = SourceMode == TSourceMode::smText || SourceTabActive();
    A.ColumnList = SourceMode == TSourceMode::smText ? GlobalScriptOption.ViewCol : GlobalOption.ShowColumnSource;
    A.OptionsEnabled = L_bViewOptions.bEnable;
    // Works on a copy, so the definition read below does not stay in FLoaded.
    TViewRecord R = FLoaded;
    if (A.Full) {
        // The definition of the view the window names, whatever name the script is written for.
        ReadViewDefinition(Owner->dbsMain(), A.Schema, A.Name, R);
        // No row in pg_views means there is no script to write. A hidden instance gets no message
        // box.
        if (!R.DefinitionFound) {
            if (!IsHiddenInstance()) ShowMsg(u"定義情報を読み込めませんでした。"_s, MB_ICONERROR);
            Abort();
        }
    }
    Lines << ::GetViewSource(R, Edits(), A);
}

// Explains the SELECT the data tab would build. The condition panel is shared, so it is placed
// with true here and with false again when the data tab is entered.
void TfrmView::ShowExplain() {
    SetModified(false);
    PlaceWherePanel(true);
    const QString SQL = fraDataTab->BuildSelectSQL();
    if (TfrmObjectIntf* Owner = OwnerForm()) fraExplan->SetConnection(&Owner->dbsMain());
    fraExplan->SetSQL(SQL);
    if (!fraExplan->SQL().isEmpty()) fraExplan->ShowData();
    if (fraDataTab->grdWhere->RowCount() > 1) fraDataTab->grdWhere->FocusCell(2, 1);
}
