// The constraint window's class operations: the script of one constraint, and the storage words
// of a key for the table window's CREATE TABLE, both straight from the record without a window.

#include "controls/kxforms.h"
#include "core/kxmainintf.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_quote.h"
#include "core/kxsub_records.h"
#include "core/kxsub_text.h"
#include "main/fobject_open.h"
#include "main/fobject_script.h"
#include "objwin/table/fconst.h"
#include "platform/db/fdconnection.h"
#include "platform/ui/application.h"
#include "platform/ui/msgbox.h"

using namespace Qt::StringLiterals;

// Storage text exists only for the index-backed kinds and passes two gates. For a script with
// ScriptStorage on and CallFromTbl off, both gates follow ScriptStorage and the clause appears.
// With CallFromTbl on, the second gate follows ShowStorageSource instead, so ShowStorageSource off
// yields an empty list.
QStringList ConstStorageLines(const TConstDefine& D, const TConstStorageGate& G) {
    if (D.Type != ctPrimary && D.Type != ctUnique && D.Type != ctExclude) return {};
    const bool WindowGate = (G.ShowStorageSource && !D.IsNew) || (G.Script && G.ScriptStorage);
    const bool FrameGate = G.Script && !G.CallFromTbl ? G.ScriptStorage : G.ShowStorageSource;
    if (!WindowGate || !FrameGate || D.Tablespace.IsEmpty()) return {};
    return {u"TABLESPACE "_s + D.Tablespace.Quoted()};
}

TConstStorageGate ConstStorageGateOf(bool Script) {
    return {Script, GlobalOption.flgCallFromTbl, GlobalOption.ShowStorageSource, GlobalScriptOption.Storage};
}

// Owner 0 qualifies with the schema, and Owner 1 does so only when the schema differs from
// CompareSchema. With Owner 1, "app" against "app" gives an empty prefix, while "app" against
// "public" gives the quoted name and a dot. Other settings, or a blank schema, give no prefix.
QString ConstScriptSchemaPrefix(const QString& Schema, const QString& CompareSchema) {
    const int Owner = GlobalScriptOption.Owner;
    if (Owner == 1 && Schema.trimmed() == CompareSchema.trimmed()) return QString();
    if (Owner != 0 && Owner != 1) return QString();
    return Schema.trimmed().isEmpty() ? QString() : QuoteRawIdent(Schema) + u'.';
}

namespace {

std::optional<TConstDefine> LoadFor(TfrmObjectIntf* Owner, const QString& Schema, const QString& Name,
                                    const QString& Table) {
    if (!Owner) return std::nullopt;
    TFDConnection& C = Owner->dbsMain();
    return LoadConstDefine(C, Owner->DBVer(), Schema, Name, Table, C.Params().Value(u"Database"_s));
}

}  // namespace

// Success also leaves through EAbort, after the lines have reached R.Stream, so a caller cannot
// read the exception as failure. R.Owner is dereferenced only once a record exists, because
// LoadFor returns nothing for a null owner.
void ConstGetScript(const TkxScriptRequest& R) {
    const std::optional<TConstDefine> D = LoadFor(R.Owner, R.Schema, R.ObjectName, R.TableName);
    if (!D) throw EAbort();
    TConstBuildOptions O;
    O.SchemaPrefix = ConstScriptSchemaPrefix(
        R.Schema, DequoteIdent(R.Owner->dbsMain().Params().Value(u"MetaDefSchema"_s)));
    // The script is built as the table window builds it: the storage frame answers as in a
    // window (flgCallFromTbl).
    TConstStorageGate Gate = ConstStorageGateOf(true);
    Gate.CallFromTbl = true;
    O.StorageLines = ConstStorageLines(*D, Gate);
    QStringList S;
    ConstGetSourceAdd(*D, O, S);
    RemoveEmptyLines(S);
    WriteScriptLines(R.Stream, S);
    throw EAbort();
}

// Appends the storage words to the last line of S and adds no line of its own, so an empty S stays
// empty. Every path ends in EAbort. The load error is shown only for a non-null AOwner outside
// text mode.
void ConstGetStorageScript(TkxForm* AOwner, const QString& Schema, const QString& ObjectName,
                           const QString& TblName, QStringList& S) {
    const bool Script = AOwner && AOwner->SourceMode == TSourceMode::smText;
    const std::optional<TConstDefine> D =
        LoadFor(AOwner ? AOwner->OwnerForm() : nullptr, Schema, ObjectName, TblName);
    if (!D) {
        if (AOwner && !Script) ShowMsg(u"定義情報を読み込めませんでした。"_s, MB_OK | MB_ICONERROR);
        throw EAbort();
    }
    TConstBuildOptions O;
    O.StorageLines = ConstStorageLines(*D, ConstStorageGateOf(Script));
    RemoveEmptyLines(O.StorageLines);
    const QString Words = ConstStorageWords(*D, O);
    if (!S.isEmpty()) S.last() += Words;
    throw EAbort();
}
