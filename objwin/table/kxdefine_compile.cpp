// The definition-window frame: the compile pipeline and the delete command.

#include <QStringList>

#include "controls/fddlexec.h"
#include "controls/fddlpreview.h"
#include "controls/kxstdctl.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_quote.h"
#include "core/kxsub_text.h"
#include "main/fobject.h"
#include "objwin/table/kxdefine.h"
#include "platform/db/fdconnection.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/waitcursor.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Rolls back the level a command opened, when it is still open; errors of the rollback are
// dropped (the command's own failure is the one that counts).
void RollbackLevel(TFDConnection& Db, int LevelsBefore) {
    if (Db.TransactionLevels() <= LevelsBefore) return;
    try {
        Db.Rollback();
    } catch (...) {
    }
}

}  // namespace

void TkxDefineForm::ValidateInput() {
    if (txtName->IsNull()) {
        ShowMsg(u"名前を入力して下さい。"_s, MB_ICONWARNING);
        txtName->setFocus();
        Abort();
    }
    if (cmbSchema->IsNull()) {
        ShowMsg(u"スキーマ名を入力して下さい。"_s, MB_ICONWARNING);
        cmbSchema->setFocus();
        Abort();
    }
}

unsigned TkxDefineForm::EmptyChangeIcon() const {
    return MB_ICONINFORMATION;
}

void TkxDefineForm::ReloadAfterCompile() {
    pagObjectChange();
    RefreshObjectWindows();
}

void TkxDefineForm::Compile(QObject* Sender) {
    Q_UNUSED(Sender);
    TfrmObject* Owner = ObjectWindow();
    if (!Owner || IsHiddenInstance()) return;
    CommitActiveControl();
    ValidateInput();

    QStringList SQL;
    {
        TkxWaitCursor Wait(crSQLWait);
        BuildStatements(SQL);
    }
    if (TrimBlanks(SQL.join(u"\r\n"_s)).isEmpty()) {
        ShowMsg(u"変更箇所が見つかりませんでした。"_s, EmptyChangeIcon());
        SetIsNewFromCode(false);
        pagObjectChange();
        return;
    }
    const QString Schema = cmbSchema->Text();
    const QString Name = txtName->text();
    QStringList Display = DisplayStatements(SQL);
    const bool OwnDisplay = Display != SQL;
    if (OwnDisplay) {
        // The preview is read-only: what it shows stays apart from what runs.
        QStringList Shown = Display;
        if (!TfrmDDLPreview::ShowWindow(Shown, Schema, Name)) return;
    } else if (!TfrmDDLPreview::ShowWindow(SQL, Schema, Name)) {
        return;
    }

    // The history before the change; its failure ends the command.
    if (!IsNew()) Owner->SaveBeforeSource(Schema, Name, ObjType(), HistoryOID(), HistoryTableName());

    // A transaction of its own: a savepoint when the connection is inside a block already.
    TFDConnection& Db = Owner->dbsMain();
    const int Levels = Db.TransactionLevels();
    Db.StartTransaction();
    try {
        QList<int> Failed;
        TfrmDDLExec::ShowWindow(Owner, SQL, OwnDisplay ? &Display : nullptr, nullptr, &Failed);
        if (!CommitAfterRun(Failed)) Abort();
        TfrmDDLExec::CommitRun(Owner);
    } catch (...) {
        RollbackLevel(Db, Levels);
        if (WaitAfterRollback()) TfrmDDLExec::WaitProc();
        return;
    }

    // Committed: nothing is rolled back any more; each failure from here on is shown and the
    // steps after it still run.
    RunGuarded([&] { Owner->SaveAfterSource(Schema, Name, ObjType(), HistoryOID(), HistoryTableName()); });
    RunGuarded([this] { AfterCommit(); });
    RunGuarded([this] { SetIsNewFromCode(false); });
    RunGuarded([this] { ReloadAfterCompile(); });
    TfrmDDLExec::WaitProc();
}

// ---- Delete

QString TkxDefineForm::DropStatement(bool Cascade) const {
    return u"DROP "_s + GetObjectKindName(Kind()) + u' ' + QuoteRawIdent(cmbSchema->Text()) + u'.' +
           QuoteRawIdent(txtName->text()) + (Cascade ? u" CASCADE"_s : QString());
}

void TkxDefineForm::DeleteObject() {
    TfrmObject* Owner = ObjectWindow();
    if (!Owner || IsHiddenInstance() || !CanDelete()) return;
    const QString Question = u"オブジェクトを削除しますか？"_s;
    const unsigned Flags = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2;
    bool Cascade = false;
    const int Answer = DeleteAsksCascade()
                           ? ShowMsgChecks(Question, Flags, {TkxCheckItem{u"CASCADE オプション"_s, &Cascade}})
                           : ShowMsg(Question, Flags);
    if (Answer != IDYES) return;
    {
        TkxWaitCursor Wait(crSQLWait);
        // Inside a block the DROP stands under a savepoint of its own: a refused one leaves the
        // block's pending work whole.
        TFDConnection& Db = Owner->dbsMain();
        const bool InBlock = Db.InTransaction();
        const int Levels = Db.TransactionLevels();
        if (InBlock) Db.StartTransaction();
        try {
            Owner->ExecuteSQL(DropStatement(Cascade));
            if (InBlock) Db.Commit();
        } catch (...) {
            if (InBlock) RollbackLevel(Db, Levels);
            throw;
        }
    }
    ShowMsg(u"オブジェクトが削除されました。"_s, MB_ICONINFORMATION);
    SetModified(false);
    AfterDelete();
    Close();
}
