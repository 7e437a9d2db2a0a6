// TfrmTable's script steps: the hidden instance's arguments, its CREATE lines and what follows
// them in the stream.

#include "objwin/table/ftable_script.h"

#include <QBuffer>
#include <QFile>

#include "core/kxsub_options.h"
#include "core/kxsub_records.h"
#include "main/fobject_open.h"
#include "main/fobject_script.h"
#include "objwin/table/ftable.h"
#include "objwin/table/ftable_alter.h"
#include "objwin/table/ftable_create.h"
#include "objwin/table/ftable_script_rows.h"
#include "platform/db/fdconnection.h"
#include "platform/exception.h"
#include "platform/ui/application.h"

using namespace Qt::StringLiterals;

void TableGetScript(const TkxScriptRequest& R) {
    TkxDefineForm::WriteScript<TfrmTable>(R, 0);
}

// Each statement takes two entries, its text and a lone ";", so both flags give four lines and
// neither gives an empty list. The target is the one the INSERT lines use, so a script under
// another name switches the copy and not the original.
QStringList TableSecuritySwitches(const TTableState& S) {
    QStringList Lines;
    const QString Head = u"ALTER TABLE "_s + CreateTableTarget(S);
    if (S.Define.RowSecurity) Lines << Head + u" ENABLE ROW LEVEL SECURITY"_s << u";"_s;
    if (S.Define.ForceRowSecurity) Lines << Head + u" FORCE ROW LEVEL SECURITY"_s << u";"_s;
    return Lines;
}

// The copy fields change only when both the schema and the name are given. With just one of them
// the script keeps the table's own name, and CopyIndex stays as it was.
void TfrmTable::SetScriptArguments(const TkxScriptRequest& R) {
    if (!R.NewSchema.isEmpty() && !R.NewObjectName.isEmpty()) {
        CopySchema = R.NewSchema;
        CopyTable = R.NewObjectName;
        CopyIndex = R.Index;
    }
}

// WithoutAttach holds the partition's ATTACH back from the CREATE lines so that
// WriteScriptAdditions can place it after the indexes.
TTableState TfrmTable::ScriptState() const {
    TTableState S = TableState();
    S.WithoutAttach = true;
    S.ReCreating = NeedsCreate(S);
    return S;
}

// Stores the state in FScriptState, although the method is const. It has to run before
// WriteScriptAdditions and WriteScriptRows, which read that stored state and do not build their
// own.
QStringList TfrmTable::ScriptLines() const {
    FScriptState = ScriptState();
    // The switches follow the rows.
    TTableState Create = FScriptState;
    // Only the copy loses the switches. FScriptState keeps them, and TableSecuritySwitches writes
    // them from there once the rows are out.
    Create.Define.RowSecurity = Create.Define.ForceRowSecurity = false;
    QStringList Lines;
    QString Key = PKCol;
    GetSourceCreate(Create, Lines, Key);
    return Lines;
}

void TfrmTable::WriteScriptAdditions(const TkxScriptRequest& R) {
    const TTableState& S = FScriptState;
    if (GlobalScriptOption.Insert) WriteScriptRows(R);
    WriteScriptLines(R.Stream, TableSecuritySwitches(S));
    // A partition's indexes join their tables' indexes once the partition is attached.
    QStringList IndexAttach;
    if (R.Index) {
        const TkxDefinitionWindow* Index = DefinitionWindow(u"TfrmIndex"_s);
        for (const TTableTreeNode& N : S.Define.Indexes) {
            if (!Index || !Index->GetScript) break;
            QBuffer Buffer;
            Buffer.open(QIODevice::WriteOnly);
            TkxScriptRequest I;
            I.Owner = R.Owner;
            I.Schema = N.Schema.isEmpty() ? S.Schema : N.Schema;
            I.ObjectName = N.Name;
            I.ObjectType = 46;
            // The index script goes into a buffer of its own rather than the script's stream, so
            // that its ATTACH lines can be taken out before anything is written.
            I.Stream = &Buffer;
            I.TableName = S.Name;
            I.OID = N.Oid;
            // One index that fails leaves the others.
            try {
                // The silent abort is a normal end here: its empty handler falls through and the
                // buffer is used. With any other exception the index is skipped, and whatever it
                // had buffered is dropped.
                Index->GetScript(I);
            } catch (const EAbort&) {
            } catch (...) {
                continue;
            }
            const QByteArray Bytes = Buffer.data();
            // The buffer is read as UTF-16, two bytes a character. A text that ends in "\r\n"
            // splits into a last empty entry, which is removed so that no blank line follows each
            // index.
            QStringList Lines =
                QString::fromUtf16(reinterpret_cast<const char16_t*>(Bytes.constData()), Bytes.size() / 2)
                    .split(u"\r\n"_s);
            if (!Lines.isEmpty() && Lines.last().isEmpty()) Lines.removeLast();
            // An ATTACH is a pair of lines, the statement and its ";". The walk runs from the end
            // so that removing a pair does not shift lines still to be visited: of four lines with
            // the ATTACH at 2, entries 2 and 3 move to IndexAttach and 0 and 1 stay.
            if (S.Define.IsPartition && !S.UnderOtherName())
                for (qsizetype L = Lines.size() - 2; L >= 0; --L)
                    if (Lines[L].startsWith(u"ALTER INDEX "_s) &&
                        Lines[L].contains(u" ATTACH PARTITION "_s) && Lines[L + 1] == u";") {
                        IndexAttach << Lines[L] << Lines[L + 1];
                        Lines.remove(L, 2);
                    }
            WriteScriptLines(R.Stream, Lines);
        }
        GlobalOption.flgCallFromTbl = false;
    }
    QStringList Attach;
    GetSourceAttach(S, Attach);
    WriteScriptLines(R.Stream, Attach + IndexAttach);
}

void TfrmTable::WriteScriptRows(const TkxScriptRequest& R) {
    const TScriptOption& O = GlobalScriptOption;
    const TTableState& S = FScriptState;
    // Rows go to a data file only for InsertMode 1 or 2 without OneScript.
    const bool ToStream = O.OneScript || (O.InsertMode != 1 && O.InsertMode != 2);
    QFile File;
    auto Sink = [&](const QStringList& Lines) {
        if (ToStream) {
            WriteScriptLines(R.Stream, Lines);
            return;
        }
        // The file is opened by the first row, not before. A table without rows makes no file and
        // leaves RowFileStarted alone, so the next table with rows still counts as the run's
        // first.
        if (!File.isOpen()) {
            // The file is the table's own name's, also under another name.
            const bool First = !R.RowFileStarted || !*R.RowFileStarted;
            const TRowDataFile D =
                RowDataFile(O.Path, O.InsertMode, O.Dir, R.SchemaFirst, S.Schema, S.Name, First);
            if (!OpenRowDataFile(D, File))
                throw EKxException(u"データファイルを作成できません: "_s +
                                   (D.File.isEmpty() ? S.Name : D.File));
            // Set only after the file has opened, so that later tables append to the shared file.
            // Mode 1 has a file per table and needs no such mark.
            if (R.RowFileStarted && O.InsertMode == 2) *R.RowFileStarted = true;
        }
        WriteScriptLines(&File, Lines);
    };
    WriteTableRows(OwnerForm()->dbsMain(), S.Schema, S.Name, CreateTableTarget(S), RowColumnPlan(FDefine),
                   RowValueFormatOf(), Sink);
}
