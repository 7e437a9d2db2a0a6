// The materialized view window's statement build and compile.

#include <QTabWidget>

#include "controls/fddlexec.h"
#include "controls/fddlpreview.h"
#include "controls/kxgrid.h"
#include "controls/kxmemo.h"
#include "controls/kxstdctl.h"
#include "core/kxsub.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_records.h"
#include "core/kxsub_text.h"
#include "main/fobject.h"
#include "objwin/table/fmview.h"
#include "objwin/table/rstorage.h"
#include "platform/db/fdconnection.h"
#include "platform/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/waitcursor.h"
#include "sqlexec/rgrant.h"

using namespace Qt::Literals::StringLiterals;

// Turns the state of the window into SQL and runs it. GetMViewSource gathers the controls into a
// TMViewSource and passes it with FDefine to the free function of the same name, for a full script
// or for the changes alone. Compile takes its statements from the active tab, has them previewed,
// runs them in one transaction and then reloads the tab. Both depend on the last load having
// filled FDefine and saved the controls' baseline.
void TfrmMView::GetMViewSource(QStringList& Lines) {
    TkxWaitCursor Wait(crSQLWait);
    const bool Script = SourceMode == TSourceMode::smText;
    const QString Schema = cmbSchema->Text(), Name = txtName->text();
    // Copy mode needs both names; with one of them empty the script is written for the loaded
    // view.
    const bool Copy = !CopySchema.isEmpty() && !CopyView.isEmpty();
    // The definition is the loaded view's; every name written is the copy's.
    struct TRestore {
        TfrmMView* F;
        QString Schema, Name;
        bool On;
        ~TRestore() {
            if (!On) return;
            F->cmbSchema->SetText(Schema);
            F->txtName->setText(Name);
        }
    } Restore{this, Schema, Name, Copy};
    // Prefix and QuotedName read these boxes, so the copy's names go in before they are called.
    // Restore puts the loaded names back on every exit, exceptions included.
    if (Copy) {
        cmbSchema->SetText(CopySchema);
        txtName->setText(CopyView);
    }

    TMViewSource S;
    S.Full = Script || SourceTabActive();
    S.Prefix = Prefix();
    S.Name = QuotedName();
    S.ColumnList = Script ? GlobalScriptOption.ViewCol : GlobalOption.ShowColumnSource;
    S.Comment = txtComment->text();
    S.CommentChanged = txtComment->IsChanged();
    for (int Row = 1; Row < grdColumn->RowCount(); ++Row) {
        if (grdColumn->Cells(0, Row).isEmpty()) continue;
        S.Columns << TMViewColumn{grdColumn->Cells(0, Row), grdColumn->Cells(1, Row),
                                  grdColumn->Cells(2, Row), grdColumn->Cells(3, Row)};
        // Appended in step with S.Columns, so the same index means the same column in both lists;
        // blank rows are skipped in both.
        S.ColumnCommentChanged << grdColumn->GetIsChangedCell(3, Row);
    }
    if (S.Full) {
        // The frame may switch its host to the window mode; the build keeps its own.
        const TSourceMode Mode = SourceMode;
        fraStorage->GetSourceCreate(S.StorageCreate);
        SourceMode = Mode;
        // Uses the loaded names, not the box texts. A copy or a new view gets no index scripts.
        if (!Copy && !IsNew()) S.IndexScripts = MViewIndexScripts(OwnerForm(), Schema, Name, FDefine.Indexes);
    } else {
        if (fraStorage->IsChanged(TStorageType::ptNormal)) fraStorage->GetSourceAlterV(S.StorageAlterV);
        S.TablespaceChanged = fraStorage->cmbTBS->IsChanged();
        S.Tablespace = fraStorage->cmbTBS->Text();
    }
    // The leading :: selects the free function instead of this method. Its result is added to what
    // Lines already holds.
    Lines << ::GetMViewSource(FDefine, S);
}

void TfrmMView::Compile(QObject* Sender) {
    Q_UNUSED(Sender);
    TfrmObject* Owner = ObjectWindow();
    if (!Owner || IsHiddenInstance()) return;
    // Runs before validation and before the controls are read for the build.
    CommitActiveControl();
    ValidateInput();
    QWidget* Page = pagObject->currentWidget();
    if (Page == tabStorage) {
        try {
            fraStorage->Check();
        } catch (...) {
            return;
        }
    }
    const bool SourceTab = SourceTabActive();
    QStringList List;
    {
        TkxWaitCursor Wait(crSQLWait);
        // The source tab sends the editor's text as it stands. A tab outside these branches leaves
        // List empty and ends in the message below.
        if (SourceTab)
            List = EditorLines();
        else if (Page == tabGrant)
            fraGrant->GetSource(List);
        else if (Page == tabDefine || Page == tabStorage)
            GetMViewSource(List);
    }
    if (TrimBlanks(List.join(u"\r\n"_s)).isEmpty()) {
        ShowMsg(u"変更箇所が見つかりませんでした。"_s, MB_ICONWARNING);
        pagObjectChange();
        return;
    }
    const QString Schema = cmbSchema->Text(), Name = txtName->text();
    // A new view is created from its source without preview.
    if (!(SourceTab && IsNew()) && !TfrmDDLPreview::ShowWindow(List, Schema, Name)) return;
    const bool Existing = !IsNew();
    // Has to run while the old definition is still in the database, and after the preview, so a
    // cancelled preview leaves no trace of it.
    if (Existing) Owner->SaveBeforeSource(Schema, Name, ObjType(), -1, QString());

    QStringList Run;
    if (SourceTab && Existing) {
        QStringList Grants;
        // Dropping a view removes its privileges too, so the statements that grant them again are
        // collected before the run.
        fraGrant->GetSourceReregist(Grants);
        Run = MViewRecreateStatements(FDefine, Prefix(), QuotedName(), List, Grants);
    } else {
        // An entry may hold several lines. Joining and splitting gives one line per entry:
        // {"A\r\nB", "C"} becomes A, B, C.
        Run = List.join(u"\r\n"_s).split(u"\r\n"_s);
    }

    // One transaction: a savepoint when the connection is inside a block already.
    TFDConnection& Db = Owner->dbsMain();
    // Taken before StartTransaction, so RollbackLevel can tell whether this run's level is still
    // open: from 0 the start makes 1, and a count back at 0 means there is nothing to undo.
    const int Levels = Db.TransactionLevels();
    auto RollbackLevel = [&] {
        if (Db.TransactionLevels() <= Levels) return;
        try {
            Db.Rollback();
        } catch (...) {
        }
    };
    Db.StartTransaction();
    try {
        Owner->ExecuteSQL(Run, false);
        // The commit is inside the try, so a failure there is rolled back and reported like a
        // failing statement.
        TfrmDDLExec::CommitRun(Owner);
    } catch (const EAbort&) {
        // An abort is undone without a message; other errors handled here are shown.
        RollbackLevel();
        return;
    } catch (const EKxException& E) {
        RollbackLevel();
        ShowMsg(E.Message(), MB_ICONERROR);
        return;
    }

    // Committed: each failure from here on is shown and the steps after it still run.
    ShowMsg(u"コンパイルは正常に終了しました。"_s, MB_ICONINFORMATION);
    RunGuarded([&] { Owner->SaveAfterSource(Schema, Name, ObjType(), -1, QString()); });
    // Must come before pagObjectChange, which does not query the data tab while the view counts as
    // new.
    RunGuarded([this] { SetIsNew(false); });
    RunGuarded([] { RefreshObjectWindows(); });
    RunGuarded([this] { pagObjectChange(); });
}
