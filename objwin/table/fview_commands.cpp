// The view window's commands: the compile's statements, test data and the name and schema
// exits.

#include <QTabWidget>

#include "controls/kxgrid.h"
#include "controls/kxmemo.h"
#include "controls/kxstdctl.h"
#include "core/kxmainintf.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_text.h"
#include "main/fmain_windows.h"
#include "objwin/table/fview.h"
#include "platform/exception.h"
#include "platform/ui/msgbox.h"
#include "sqlexec/rgrant.h"
#include "sqlexec/rmemo.h"

using namespace Qt::StringLiterals;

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

// ---- Test data

void TfrmView::actDataGenerateExecute() {
    if (IsNew() || !HasWindowOpener(u"TfrmDataGenerate"_s)) return;
    OpenRegisteredWindow(u"TfrmDataGenerate"_s, TkxOpenArgs{OwnerForm(), 0, cmbSchema->Text(), txtName->text(), {}});
}
