// Object scripts: OutputScript, which lets the writer of an object's kind append its script to
// a stream, and the connection window's script command, which writes the selected objects'
// scripts into files laid out by the script output options.

#include "main/fobject_script.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QToolButton>

#include "controls/kxcomctrls.h"
#include "core/kxsub_env.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_quote.h"
#include "core/kxsub_records.h"
#include "core/kxsub_searchpath.h"
#include "core/kxsub_text.h"
#include "main/fmain_windows.h"
#include "main/fobject.h"
#include "main/fobject_open.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/encoding/encoding.h"
#include "platform/exception.h"
#include "platform/inifile/fileerror.h"
#include "platform/ui/application.h"
#include "platform/ui/listview.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/waitcursor.h"

// Scripts are produced by the GetScript function of the registry entry for an object's class; the
// code here picks that entry, prepares the request and decides where the text goes. OutputScript
// is the single way to a writer and turns its exceptions into an outcome, so callers can count
// failures and go on. The script command first settles the options and the target file, then walks
// the selection: skip key indexes, find the writer, build the path, open the file, write the
// script, then the grants. GlobalScriptOption steers these steps, and FScriptRowFileStarted links
// the tables of one run.
QString ScriptClassOfKind(int Kind) {
    // The windows' own map, but partitions and folded schemas have no script, and policies do.
    switch (Kind) {
        case 73:
        case 74:
        case 126:
            return QString();
        case okPolicy:
            return u"TfrmPolicy"_qs;
        default:
            return DefinitionClassOfKind(Kind);
    }
}

namespace {

// An entry without GetScript counts as no writer, which is why OutputScript can call GetScript
// without testing it.
const TkxDefinitionWindow* ScriptWriter(int Kind) {
    const QString Class = ScriptClassOfKind(Kind);
    if (Class.isEmpty()) return nullptr;
    const TkxDefinitionWindow* Entry = DefinitionWindow(Class);
    return Entry && Entry->GetScript ? Entry : nullptr;
}

QString ScriptKindName(int Kind) {
    return Kind == okPolicy ? u"POLICY"_qs : GetObjectKindName(Kind);
}

// The overwrite rule: a new empty file when SameName is on or the file is missing, else the
// old content stays and writing starts at its end.
void OpenByOverwriteRule(QFile& File, bool Append) {
    // Append wins over SameName: with both on, an existing file keeps its content. Callers that
    // add to a file several times in one run depend on this.
    const bool Create = !Append && (GlobalScriptOption.SameName || !File.exists());
    // ReadWrite keeps the existing bytes but starts at position 0, so the seek to the end is what
    // prevents overwriting them.
    bool Ok = Create ? File.open(QIODevice::WriteOnly | QIODevice::Truncate)
                     : File.open(QIODevice::ReadWrite) && File.seek(File.size());
    if (!Ok && !Create) Ok = File.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (!Ok) throw EFileError(EFileError::foWrite, File.fileName(), File.errorString());
}

void MakeFolderOf(const QString& FileName) {
    // mkpath also succeeds when the folder is already there, so this can be called for every
    // object.
    const QString Folder = QFileInfo(FileName).absolutePath();
    if (!QDir().mkpath(Folder))
        throw EFileError(EFileError::foWrite, Folder, u"フォルダを作成できません。"_qs);
}

}  // namespace

// PostgreSQL creates the index of a primary key ('p') or unique constraint ('u') under the
// constraint's own name and in its schema, so a constraint found by the index's name marks it as a
// key's index.
bool IsKeyIndex(TfrmObject& Window, const QString& Schema, const QString& Name) {
    const TFDQuery& Q = Window.OpenSQL(
        u" SELECT Con.conname"
        " FROM   pg_constraint       AS Con"
        " LEFT JOIN pg_namespace     AS Nms"
        "  ON  Con.connamespace      =   Nms.oid"
        " WHERE  Con.contype         IN  ('p', 'u')"
        " AND    Nms.nspname         =   :OWNER"
        " AND    Con.conname         =   :NAME"_qs,
        {Schema, Name});
    return !Q.Eof();
}

bool HasScriptWriter(int Kind) {
    return ScriptWriter(Kind) != nullptr;
}

void WriteScriptLines(QIODevice* Stream, const QStringList& Lines) {
    if (!Stream) return;
    // A QBuffer holds text to be read back in memory, and PrintSelectedObjects decodes it as
    // Unicode, so the two must agree. Any other stream gets the encoding set for files.
    const TEncoding* Encoding = qobject_cast<QBuffer*>(Stream) ? TEncoding::Unicode() : GetFileEncoding();
    QString Text;
    // The last line gets a line end too, so scripts can follow one another in the same file: "a",
    // "b" becomes "a\r\nb\r\n". The print code removes that final CRLF again.
    for (const QString& L : Lines) Text += L + u"\r\n"_qs;
    const QByteArray Bytes = Encoding->GetBytes(Text);
    // A partial write counts as a failure too, as on a full disk.
    if (Stream->write(Bytes) != Bytes.size()) {
        auto* File = qobject_cast<QFile*>(Stream);
        throw EFileError(EFileError::foWrite, File ? File->fileName() : QString(), Stream->errorString());
    }
}

// Builds a path that must lie below Root and returns an empty string when it does not; callers
// count that as a failed object. Under "/out", the parts "public" and "t.SQL" give
// "/out/public/t.SQL", and an empty schema becomes "_", which keeps the number of folder levels.
QString ScriptPathUnder(const QString& Root, const QStringList& Components) {
    const QString Base = QDir::cleanPath(Root);
    QString Path = Base;
    for (const QString& C : Components) {
        QString Part = SanitizeFileName(C);
        if (Part.isEmpty()) Part = u"_"_qs;
        Path += u'/' + Part;
    }
    Path = QDir::cleanPath(Path);
    // The comparison includes the slash, so "/out2/x" does not pass as lying below "/out". A root
    // such as "/" already ends with one. Cleaning comes first, so that a ".." left in a part is
    // resolved before the test; the size test rejects the root itself.
    const QString Prefix = Base.endsWith(u'/') ? Base : Base + u'/';
    return Path.startsWith(Prefix) && Path.size() > Prefix.size() ? Path : QString();
}

// Without a writer the outcome keeps HasWriter false and Stream is not touched. Otherwise the
// request gets only the fields that matter for the kind; a new name, for instance, reaches tables
// and views but not routines.
TScriptOutcome TfrmObject::OutputScript(int ObjectType, const QString& Schema, const QString& ObjectName,
                                        QIODevice* Stream, const QString& NewSchema,
                                        const QString& NewObjectName, TOid p_intOID,
                                        const QString& p_strTblNm) {
    TScriptOutcome Outcome;
    const TkxDefinitionWindow* Writer = ScriptWriter(ObjectType);
    if (!Writer) return Outcome;
    Outcome.HasWriter = true;
    TkxScriptRequest R;
    R.Owner = this;
    R.Schema = Schema;
    R.ObjectName = ObjectName;
    R.ObjectType = ObjectType;
    R.Stream = Stream;
    switch (ObjectType) {
        // Tables take the fields set here and, by falling through, the new names as well.
        // RowFileStarted points to a flag only during the script command's run, which lets its
        // tables share one data file.
        case okTable:
            R.Index = GlobalScriptOption.Index;
            R.SchemaFirst = btnTree1 && btnTree1->isChecked();
            R.RowFileStarted = FScriptRowFileStarted;
            [[fallthrough]];
        case okView:
        case okMaterializedView:
            R.NewSchema = NewSchema;
            R.NewObjectName = NewObjectName;
            break;
        case okProcedure:
        case okFunction:
        case okAggregate:
            R.OID = p_intOID;
            break;
        case okTrigger:
        case okConstraint:
        case okRule:
        case okPolicy:
            R.TableName = p_strTblNm;
            break;
        default:
            break;
    }
    // An EAbort is a quiet end and leaves Failed false; every other exception sets it, with a
    // message where the type offers one. Nothing written before the exception is taken back here.
    try {
        Writer->GetScript(R);
    } catch (const EAbort&) {
    } catch (const EKxException& E) {
        Outcome.Failed = true;
        Outcome.Error = E.Message();
    } catch (const std::exception& E) {
        Outcome.Failed = true;
        Outcome.Error = QString::fromUtf8(E.what());
    } catch (...) {
        Outcome.Failed = true;
    }
    return Outcome;
}

namespace {

// Each line has the form database=table and is split at its first "=". Lines without one are
// ignored, case does not matter, and the first match wins.
int NameTableIndex(const QStringList& Lines, const QString& Database) {
    for (int I = 0; I < Lines.size(); ++I) {
        const int Eq = Lines[I].indexOf(u'=');
        if (Eq >= 0 && Lines[I].left(Eq).compare(Database, Qt::CaseInsensitive) == 0) return I;
    }
    return -1;
}

}  // namespace

QString NameTableOf(const QStringList& Lines, const QString& Database) {
    const int I = NameTableIndex(Lines, Database);
    // With the line "Sales=public.names", asking for "sales" gives "public.names". Further "="
    // signs stay in the value.
    return I < 0 ? QString() : Lines[I].mid(Lines[I].indexOf(u'=') + 1);
}

void SetNameTableOf(QStringList& Lines, const QString& Database, const QString& Value) {
    const int I = NameTableIndex(Lines, Database);
    // An empty value deletes the database's line, so NameTableOf then returns an empty string,
    // which the script command takes as no name table.
    if (Value.isEmpty()) {
        if (I >= 0) Lines.removeAt(I);
    } else if (I >= 0) {
        Lines[I] = Database + u'=' + Value;
    } else {
        Lines.append(Database + u'=' + Value);
    }
}

// Returns false when the grants could not be written, which the caller adds to its error count. A
// file error is thrown on instead and ends the whole run.
bool TfrmObject::WriteGrants(QFile& Script, bool First, const QString& Schema, const QString& Name,
                             const QString& KindName, const QString& Oid, const QString& FileName,
                             bool SchemaFirst) {
    const TScriptOption& O = GlobalScriptOption;
    try {
        if (O.OneScript || O.GrantMode == 0) {
            OutputGrant(Schema, Name, &Script, 1, KindName, Oid);
            return true;
        }
        const QString Grant = u"GRANT"_qs, Collect = u"_GRANT.SQL"_qs;
        const QStringList Parts = O.GrantMode == 1 ? (SchemaFirst ? QStringList{Schema, Grant, FileName}
                                                                  : QStringList{Grant, Schema, FileName})
                                  : !O.Dir         ? QStringList{Collect}
                                  : SchemaFirst    ? QStringList{Schema, Collect}
                                                   : QStringList{KindName, Collect};
        const QString Target = ScriptPathUnder(O.Path, Parts);
        if (Target.isEmpty()) return false;
        MakeFolderOf(Target);
        QFile File(Target);
        // The collecting file starts by the overwrite rule once per run, then grows.
        OpenByOverwriteRule(File, O.GrantMode == 2 && !First);
        OutputGrant(Schema, Name, &File, 1, KindName, Oid);
        return true;
    } catch (const EFileError&) {
        throw;
    } catch (const EKxException&) {
        return false;
    }
}

void TfrmObject::actScriptExecute() {
    if (!lstObject->Selected()) return;
    TkxOpenArgs Args;
    Args.Owner = this;
    Args.Mode = 1;
    if (!OpenRegisteredWindow(u"TfrmScriptOption"_qs, Args)) return;
    const TScriptOption& O = GlobalScriptOption;
    const QString Path = O.Path;
    const QString NameTable = NameTableOf(O.NameTable, FConnection->Params().Value(u"Database"_qs));
    TkxWaitCursor Wait(crSQLWait);
    // The single file is cleared once, before the walk, because each object then opens it in
    // append mode. With SameName off, an existing file stays and the run adds to its end.
    if (O.OneScript && (O.SameName || !QFile::exists(Path))) QFile::remove(Path);
    const bool SchemaFirst = btnTree1 && btnTree1->isChecked();
    bool RowFileStarted = false;
    // The member points at a local variable, so EndRun must clear it on every way out; a later
    // OutputScript call, for example from printing, would otherwise write through a dangling
    // pointer.
    FScriptRowFileStarted = &RowFileStarted;
    struct TEndRun {
        bool*& Flag;
        ~TEndRun() { Flag = nullptr; }
    } EndRun{FScriptRowFileStarted};
    int Failed = 0;
    int Count = 0;
    QList<int> NoWriter;
    // The whole run reads the catalog at pg_catalog alone: one setting, not one per object.
    TCatalogSearchPath CatalogPath(*FConnection);
    SelectionWalk(
        [&](TListItem* Item) {
            ++Count;
            const int Kind = Item->ImageIndex();
            const QString Schema = Item->SubItems().value(0);
            const QString Name = Item->Caption();
            // A key's index comes with the script of its constraint.
            if (Kind == okIndex && IsKeyIndex(*this, Schema, Name)) return;
            if (!HasScriptWriter(Kind)) {
                // The message comes once per kind and run, and a kind without a writer does not
                // count as an error.
                if (!NoWriter.contains(Kind)) {
                    NoWriter.append(Kind);
                    ShowMsg(ScriptKindName(Kind) + u" のスクリプト出力はまだありません。"_qs,
                            MB_ICONINFORMATION);
                }
                return;
            }
            QString KindName = Item->SubItems().value(1);
            if (KindName.isEmpty()) KindName = ScriptKindName(Kind);
            QFile File;
            QString FileName = Name + u".SQL"_qs;
            if (O.OneScript) {
                File.setFileName(Path);
                OpenByOverwriteRule(File, true);
            } else {
                // The name table may be given without a schema, so it is looked up under the
                // user's search path; the run's own setting sees pg_catalog alone. Without a
                // matching row the file keeps the default name, such as "t.SQL".
                if (!NameTable.isEmpty())
                    WithUserSearchPath(*FConnection, [&] {
                        TFDQuery& Q = OpenSQL(u" SELECT script_name FROM   "_qs +
                                                  QuoteIdentList(NameTable, false, u"."_qs) +
                                                  u" WHERE  owner         = :OWNER"
                                                  " AND    object_name   = :OBJECT_NAME"
                                                  " AND    object_type   = :OBJECT_TYPE"_qs,
                                              {Schema, Name, GetObjectKindName(Kind)});
                        if (!Q.Eof()) FileName = Q.Fields(0).AsString();
                    });
                // For table t in public the file is t.SQL without Dir, public/TABLE/t.SQL with
                // schemas first, and TABLE/public/t.SQL otherwise.
                const QStringList Parts = !O.Dir        ? QStringList{FileName}
                                          : SchemaFirst ? QStringList{Schema, KindName, FileName}
                                                        : QStringList{KindName, Schema, FileName};
                const QString Target = ScriptPathUnder(Path, Parts);
                if (Target.isEmpty()) {
                    ++Failed;
                    return;
                }
                MakeFolderOf(Target);
                File.setFileName(Target);
                OpenByOverwriteRule(File, false);
            }
            // Sub-items 8 and 11 carry the routine's OID and the owning table, as in ItemOID and
            // ItemTable.
            const bool Routine = Kind == okProcedure || Kind == okFunction || Kind == okAggregate;
            const bool OfTable = Kind == okTrigger || Kind == okRule || Kind == okConstraint;
            const TScriptOutcome R =
                OutputScript(Kind, Schema, Name, &File, QString(), QString(),
                             Routine ? TOid::FromText(Item->SubItems().value(8)) : TOid(),
                             OfTable ? Item->SubItems().value(11) : QString());
            if (R.Failed) ++Failed;
            // Grants are tried even when the script failed, so Failed counts failed steps, not
            // objects: one that fails at both adds 2.
            if (O.Grant &&
                !WriteGrants(File, Count == 1, Schema, Name, KindName,
                             Routine ? Item->SubItems().value(8) : QString(), FileName, SchemaFirst))
                ++Failed;
        },
        true);
    // Ends the catalog search path before the closing message, not when the function returns.
    CatalogPath.Close();
    if (Failed)
        ShowMsg(u"スクリプトが出力されました。\r\nエラー: "_qs + QString::number(Failed) + u" 件"_qs,
                MB_ICONWARNING);
    else
        ShowMsg(u"スクリプトが出力されました。"_qs, MB_ICONINFORMATION);
}
