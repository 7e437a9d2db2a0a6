// The view window's commands: the compile's statements, delete, test data, print, save, the
// name and schema exits and the column grid's editing.

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QTabWidget>

#include "controls/fmemo.h"
#include "controls/fprint.h"
#include "controls/kxgrid.h"
#include "controls/kxmemo.h"
#include "controls/kxstdctl.h"
#include "core/kxmainintf.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_text.h"
#include "main/fmain_windows.h"
#include "main/fobject_script.h"
#include "objwin/table/fview.h"
#include "platform/exception.h"
#include "platform/inifile/fileerror.h"
#include "platform/ui/msgbox.h"
#include "sqlexec/rgrant.h"
#include "sqlexec/rmemo.h"

using namespace Qt::StringLiterals;

namespace {

// SourceMode smText while it lives, the previous mode back afterwards.
struct TTextMode {
    explicit TTextMode(TfrmView* F) : Form(F), Was(F->SourceMode) { F->SourceMode = TSourceMode::smText; }
    ~TTextMode() { Form->SourceMode = Was; }
    TfrmView* Form;
    TSourceMode Was;
};

}  // namespace

// ---- Compile

void TfrmView::BuildStatements(QStringList& SQL) {
    QWidget* Page = pagObject->currentWidget();
    if (Page == tabDefine)
        GetViewSource(SQL);
    else if (Page == tabGrant)
        fraGrant->GetSource(SQL);
    else if (SourceTabActive())
        SQL << EditorLines();
    // Nothing to run: the column choice is forgotten with the reload that follows.
    if (TrimBlanks(SQL.join(u"\r\n"_s)).isEmpty()) fraDataTab->SetShowFld({});
}

unsigned TfrmView::EmptyChangeIcon() const {
    return MB_ICONWARNING;
}

void TfrmView::ReloadAfterCompile() {
    SetModified(false);
    fraDataTab->SetShowFld({});
    RefreshObjectWindows();
    pagObjectChange();
}

void TfrmView::AfterDelete() {
    RefreshObjectWindows();
}

// ---- New view: the template and the rename in the text

void TfrmView::txtNameExit(QObject* Sender) {
    if (IsHiddenInstance()) return;
    QStringList Lines = EditorLines();
    if (TrimBlanks(Lines.join(u"\r\n"_s)).isEmpty()) {
        fraMemo->txtSQL->Lines.SetText(
            ViewTemplate(cmbSchema->Text(), txtName->text(), UseLowerName()).join(u"\r\n"_s));
        return;
    }
    const bool Schema = Sender == cmbSchema;
    const QString Old = Schema ? cmbSchema->SaveValue : txtName->SaveValue;
    const QString New = Schema ? cmbSchema->Text() : txtName->text();
    if (Old == New) return;
    if (RenameInViewSource(Lines, Schema, Old, New, UseLowerName()))
        fraMemo->txtSQL->Lines.SetText(Lines.join(u"\r\n"_s));
}

// ---- The column grid: only comments are edited

void TfrmView::grdColumnSelectCell(int ACol, int ARow, bool& CanSelect) {
    Q_UNUSED(ARow);
    Q_UNUSED(CanSelect);
    if (ACol == 3) {
        grdColumn->SetOptions(grdColumn->Options() | goEditing);
    } else {
        grdColumn->SetEditorMode(false);
        grdColumn->SetOptions(grdColumn->Options() & ~TGridOptions(goEditing));
    }
}

void TfrmView::grdColumnEditButtonClick() {
    const int Row = grdColumn->Row();
    if (Row < 1 || Row > FLoaded.Columns.size()) return;
    QString Text = grdColumn->Cells(3, Row);
    bool Null = false;
    if (TfrmMemo::ShowWindow(Text, Null, false, false) != TfrmMemo::mrOk) return;
    if (Text == grdColumn->Cells(3, Row)) return;
    grdColumn->SetEditorMode(false);
    grdColumn->SetCells(3, Row, Text);
    SetModified(Modified() || grdColumn->IsChanged());
}

// ---- Test data, print and save

void TfrmView::actDataGenerateExecute() {
    if (IsNew() || !HasWindowOpener(u"TfrmDataGenerate"_s)) return;
    OpenRegisteredWindow(u"TfrmDataGenerate"_s, TkxOpenArgs{OwnerForm(), 0, cmbSchema->Text(), txtName->text(), {}});
}

void TfrmView::actPrintExecute() {
    if (!OutputEnabled()) return;
    PrintScript([this] {
        TTextMode Text(this);
        QStringList Lines;
        GetViewSource(Lines);
        return Lines;
    });
}

void TfrmView::actSaveExecute() {
    if (!OutputEnabled()) return;
    SaveScriptAs([this] {
        TTextMode Text(this);
        QStringList Lines;
        GetViewSource(Lines);
        return Lines;
    });
}

