// The source window's commands: compile, run, delete, print, save, sample, and the template
// and renaming of a new object's text.

#include "controls/fddlexec.h"
#include "controls/kxmemo.h"
#include "controls/kxstdctl.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_quote.h"
#include "core/kxsub_text.h"
#include "main/fobject.h"
#include "main/fobject_script.h"
#include "objwin/other/fsample.h"
#include "objwin/other/fsource.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fderror.h"
#include "platform/db/fdquery.h"
#include "platform/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/waitcursor.h"
#include "sqlexec/fsql_text.h"
#include "sqlexec/rgrant.h"

using namespace Qt::StringLiterals;

namespace {

QString Qualified(const QString& Schema, const QString& Name) {
    return QuoteRawIdent(Schema) + u'.' + QuoteRawIdent(Name);
}

// The UTF-16 length in S of the first Count code points of S as sent, where each CR LF went
// as one LF.
qsizetype CodePointOffset(const QString& S, qsizetype Count) {
    // Example: in "a", CR LF, "b" a Count of 2 steps over "a" (1 unit) and the line end (2 units),
    // giving 3, the index of "b". A Count past the end gives S.size(), and one of zero or less
    // gives 0.
    qsizetype I = 0;
    for (qsizetype N = 0; N < Count && I < S.size(); ++N) {
        const bool Pair = I + 1 < S.size() && ((S[I] == u'\r' && S[I + 1] == u'\n') ||
                                               (S[I].isHighSurrogate() && S[I + 1].isLowSurrogate()));
        I += Pair ? 2 : 1;
    }
    return I;
}

}  // namespace

// ---- Enabling

bool TfrmSource::ExecEnabled() const {
    // Running uses the object stored in the database, so unsaved edits or a new object rule it
    // out. Types cannot be run.
    return !Modified() && !IsNew() && (ObjType() == okProcedure || ObjType() == okFunction || ObjType() == okPackage) &&
           HasDefinitionWindow(u"TfrmExecProc"_s);
}

bool TfrmSource::OutputEnabled() const {
    return !Modified() && !IsNew();
}

// ---- Compile

QStringList TfrmSource::TypeRestoreStatements() {
    // Must run while the old type still exists: DROP TYPE removes the catalog row, and the comment
    // and owner with it.
    TfrmObjectIntf* Owner = OwnerForm();
    TFDQuery Q(&Owner->dbsMain());
    Q.SetSQL(u"SELECT obj_description(T.oid, 'pg_type') AS cmt, pg_get_userbyid(T.typowner) AS typowner, "
             "current_user AS cu FROM pg_type T JOIN pg_namespace N ON T.typnamespace = N.oid "
             "WHERE N.nspname = :SCHEMA AND T.typname = :OBJNAME"_s);
    Q.ParamByName(u"SCHEMA"_s).SetAsString(cmbSchema->Text());
    Q.ParamByName(u"OBJNAME"_s).SetAsString(txtName->text());
    Q.Open();
    QStringList L;
    // No such type: an empty list, so nothing is restored.
    if (Q.Eof()) return L;
    const QString Name = Qualified(cmbSchema->Text(), txtName->text());
    if (!Q.FieldByName(u"cmt"_s).IsNull())
        L << u"COMMENT ON TYPE "_s + Name + u" IS "_s + QuoteLiteral(Q.FieldByName(u"cmt"_s).AsString()) << u";"_s;
    const QString TypOwner = Q.FieldByName(u"typowner"_s).AsString();
    // A re-created type belongs to the user who runs the CREATE, so ownership is handed back only
    // when the old owner was someone else.
    if (TypOwner != Q.FieldByName(u"cu"_s).AsString())
        L << u"ALTER TYPE "_s + Name + u" OWNER TO "_s + QuoteRawIdent(TypOwner) << u";"_s;
    return L;
}

void TfrmSource::ShowCompileError(const QString& RunText, qsizetype StatementPos, qsizetype StatementEnd,
                                  int FirstLine, int LastLine, int Shift, int Position) {
    if (!fraMemo) return;
    TkxMemo* Memo = fraMemo->txtSQL;
    const int Rows = Memo->Lines.Count();
    // The line numbers count from the start of the run text, which may begin with Shift lines the
    // editor does not hold. Subtracting Shift gives editor rows, clipped to the existing ones.
    const int First = qMax(0, FirstLine - Shift), Last = qMin(Rows - 1, LastLine - Shift);
    if (Position <= 0 || LastLine < Shift) {
        // An error in the added DROP TYPE has no editor row: with Shift 2 and LastLine 1, Last is
        // -1, below First at 0, and nothing is selected.
        if (First <= Last) {
            Memo->CleanSelection();
            LocateSQLError(Memo, nullptr, this, First, Last, QString());
        }
        return;
    }
    // Statements are sent one by one, so Position counts from the start of this statement and from
    // 1. It is turned into an offset in the whole run text.
    const QString Statement = RunText.mid(StatementPos, StatementEnd - StatementPos);
    const qsizetype At = StatementPos + CodePointOffset(Statement, Position - 1);
    const qsizetype LineStart = RunText.lastIndexOf(u"\r\n"_s, At - 1);
    const int Line = int(RunText.left(At).count(u"\r\n"_s));
    const int Col = int(At - (LineStart < 0 ? 0 : LineStart + 2));
    // Shift turns the run text's line into an editor row; the caret stays put when that row falls
    // outside the editor.
    if (Line - Shift >= 0 && Line - Shift < Rows) Memo->SetRowCol(Line - Shift, Col);
}

void TfrmSource::Compile(QObject* Sender) {
    Q_UNUSED(Sender);
    TfrmObject* Owner = ObjectWindow();
    if (!Owner || IsHiddenInstance()) return;
    CommitActiveControl();
    ValidateInput();
    const QString Schema = cmbSchema->Text(), Name = txtName->text();
    // Taken once so that the history calls before and after the run get the same key; -1 when the
    // object has no oid.
    const qint64 HistoryOid = L_intOID.Found() ? qint64(L_intOID.Value()) : -1;
    const bool Existing = !IsNew();
    if (Existing) Owner->SaveBeforeSource(Schema, Name, ObjType(), HistoryOid, QString());

    TkxMemo* Memo = fraMemo->txtSQL;
    const bool Recreate = Existing && ObjType() == okType && Memo->Modified();
    QStringList Run;
    int Shift = 0;
    if (Existing && ObjType() == okType) {
        // An existing type is replaced by DROP and CREATE in one transaction, so a failing CREATE
        // brings the old type back. The two lines added here are the Shift of 2 that error
        // positions must take off.
        Run << u"DROP TYPE "_s + Qualified(Schema, Name) << u";"_s;
        Shift = 2;
    }
    // An unedited existing type is not sent, as its DROP would fail if other objects depend on it.
    // Only the grants run then.
    const bool SendText = ObjType() != okType || !Existing || Memo->Modified();
    QStringList Grants;
    if (Recreate) Grants << TypeRestoreStatements();
    if (Existing) {
        if (ObjType() == okType && Owner->DBVer() >= 90200)
            fraGrant->GetSourceReregist(Grants);
        else
            fraGrant->GetSource(Grants);
    }

    TFDConnection& Db = Owner->dbsMain();
    // The level on entry. Each rollback below happens only while the level is above it, so a
    // transaction already ended, or one opened by a caller, is left alone.
    const int Levels = Db.TransactionLevels();
    Db.StartTransaction();
    try {
        if (SendText) {
            Run << SourceLines();
            // S.Pos and S.End index this exact text, and ShowCompileError gets the same one; line
            // ends are therefore changed only in the copy that is sent.
            const QString Text = Run.join(u"\r\n"_s);
            for (const TSqlStatement& S : CutStatements(Text)) {
                const QString Statement = Text.mid(S.Pos, S.End - S.Pos);
                if (IsBlankStatement(Statement)) continue;
                try {
                    // The editor keeps CR LF; bodies go with the line ends the server prints.
                    Owner->ExecuteSQL(QString(Statement).replace(u"\r\n"_s, u"\n"_s));
                } catch (const EKxException& E) {
                    if (Db.TransactionLevels() > Levels) Db.Rollback();
                    ShowMsg(E.Message(), MB_ICONERROR);
                    const auto* Engine = dynamic_cast<const EFDDBEngineException*>(&E);
                    ShowCompileError(Text, S.Pos, S.End, S.FirstLine, S.LastLine, Shift, Engine ? Engine->Position() : 0);
                    return;
                }
            }
        }
        Owner->ExecuteSQL(Grants, false);
        // The commit stays inside the try block so that its failure is rolled back and reported as
        // well.
        TfrmDDLExec::CommitRun(Owner);
    } catch (const EAbort&) {
        if (Db.TransactionLevels() > Levels) Db.Rollback();
        return;
    } catch (const EKxException& E) {
        if (Db.TransactionLevels() > Levels) Db.Rollback();
        ShowMsg(E.Message(), MB_ICONERROR);
        return;
    }

    ShowMsg(u"コンパイルは正常に終了しました。"_s, MB_ICONINFORMATION);
    Owner->SaveAfterSource(Schema, Name, ObjType(), HistoryOid, QString());
    // Run, print and save need an unmodified window, so this enables them again. Clearing the
    // memo's flag also keeps the next compile from re-creating an unchanged type.
    SetModified(false);
    Memo->SetModified(false);
    RefreshObjectWindows();
    if (!Existing) {
        Close();
        SetIsNew(false);
        return;
    }
    // With other arguments the text may have created a second routine, while L_intOID and
    // L_strTypLst still describe the one loaded. Staying open would let delete or run act on the
    // old one.
    if (getSignature() != L_sPreSignature) {
        ShowMsg(u"プログラム名または引数、戻り値情報が変更されたため、画面を閉じます。編集する場合は再度開きなおしてください。"_s,
                MB_ICONINFORMATION);
        Close();
    }
}

// ---- Templates and renaming

void TfrmSource::txtNameExit(QObject* Sender) {
    if (!IsNew() || !fraMemo) return;
    TkxMemo* Memo = fraMemo->txtSQL;
    QStringList Lines = SourceLines();
    // An editor holding only blanks counts as empty and gets the template.
    if (Lines.join(u"\r\n"_s).trimmed().isEmpty()) {
        TfrmObjectIntf* Owner = OwnerForm();
        Lines = SourceTemplate(ObjType(), SourceQuoteName(cmbSchema->Text()), SourceQuoteName(txtName->text()),
                               Owner ? Owner->DBVer() : 0);
        Memo->Lines.SetText(Lines.join(u"\r\n"_s));
        return;
    }
    // A package's name stands in both its head and its body; if the second place is missing,
    // neither is changed.
    const bool Twice = ObjType() == okPackage;
    bool Changed = false;
    // The dot is part of the searched text, after a schema and before a name, so that only the
    // qualified name matches: going from schema a to b turns "a." into "b.".
    if (Sender == cmbSchema)
        Changed = RenameInSourceText(Lines, SourceQuoteName(cmbSchema->SaveValue) + u'.',
                                     SourceQuoteName(cmbSchema->Text()) + u'.', Twice);
    else if (Sender == txtName)
        Changed = RenameInSourceText(Lines, u'.' + SourceQuoteName(txtName->SaveValue),
                                     u'.' + SourceQuoteName(txtName->text()), Twice);
    // The editor's text is replaced only when it really differs.
    if (Changed && Lines != SourceLines()) Memo->Lines.SetText(Lines.join(u"\r\n"_s));
}

// ---- Run

void TfrmSource::actExecExecute() {
    if (!ExecEnabled()) return;
    const TkxDefinitionWindow* Entry = DefinitionWindow(u"TfrmExecProc"_s);
    if (!Entry) return;
    if (const auto* Create = std::get_if<TkxExecProcWindowCreate>(&Entry->Create))
        (*Create)(OwnerForm(), cmbSchema->Text(), txtName->text(), ObjType(), L_intOID, L_bPLPGSQL);
}

// ---- Delete

bool TfrmSource::DeleteAsksCascade() const {
    // These are the kinds for which DropStatement uses its Cascade argument.
    return ObjType() == okFunction || ObjType() == okType;
}

// Routines can share a name, so the argument list picks the one to drop. Procedures on servers
// before version 11 are dropped by name alone.
QString TfrmSource::DropStatement(bool Cascade) const {
    const QString Name = Qualified(cmbSchema->Text(), txtName->text());
    TfrmObjectIntf* Owner = OwnerForm();
    switch (ObjType()) {
        case okProcedure:
            if (Owner && Owner->DBVer() < 110000) return u"DROP PROCEDURE "_s + Name;
            return u"DROP PROCEDURE "_s + Name + u'(' + L_strTypLst + u") "_s;
        case okFunction:
            return u"DROP FUNCTION "_s + Name + u'(' + L_strTypLst + u") "_s + (Cascade ? u" CASCADE"_s : QString());
        case okPackage:
            return u"DROP PACKAGE "_s + Name;
        default:
            return u"DROP TYPE "_s + Name + (Cascade ? u" CASCADE"_s : QString());
    }
}

void TfrmSource::AfterDelete() {
    RefreshObjectWindows();
}

// ---- Print and save

void TfrmSource::actPrintExecute() {
    if (OutputEnabled()) PrintScript([this] { return SourceLines(); });
}

void TfrmSource::actSaveExecute() {
    if (OutputEnabled())
        SaveScriptAs([this] { return SourceLines(); }, {u"SQLファイル (*.sql)"_s, u"すべてのファイル (*)"_s});
}

// ---- Sample

void TfrmSource::actSampleExecute() {
    TfrmSample::ShowWindow(this, ObjType());
}
