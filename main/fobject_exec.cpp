// The connection window's statement runner and its catalog lists, all on the one shared query.

#include <QSet>

#include "core/kxsub_catalog.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_options.h"
#include "main/fobject.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fderror.h"
#include "platform/db/fdquery.h"
#include "platform/ui/waitcursor.h"

namespace {

// Prepares Q for SQLText, read through a cursor unless ReadWhole. With ParamData: :NAME markers become
// parameters in order of first use, each bound as text; a count that differs raises before anything is sent.
void SetUpQuery(TFDQuery& Q, const QString& SQLText, const QStringList* ParamData, bool ReadWhole = false) {
    // The query is shared, so a result left open by an earlier caller ends here. A reference that
    // OpenSQL handed out before now shows the new statement.
    Q.Close();
    Q.SetReadWhole(ReadWhole);
    // Set before the text, because the parameter count is checked right after SetSQL. Without
    // ParamData no parameters are made, so a colon in the text stays part of the statement.
    Q.SetParamCreate(ParamData != nullptr);
    Q.Params().Clear();
    Q.SetSQL(SQLText);
    if (!ParamData) return;
    TFDParams& Params = Q.Params();
    // A name used twice takes one value: "a = :X OR b = :X OR c = :Y" needs two, X first and then
    // Y.
    if (Params.Count() != ParamData->size()) {
        RaiseFDError(&Q,
                     EFDException(QStringLiteral("%1 parameter values were given for %2 parameters.")
                                      .arg(ParamData->size())
                                      .arg(Params.Count())),
                     TFDErrorOrigin::Request);
        return;
    }
    // Binding goes by position, not by name. The count check above keeps at(I) in range.
    for (int I = 0; I < Params.Count(); ++I) Params[I].SetAsWideString(ParamData->at(I));
}

// Adds the first column of every row and leaves the query closed.
QStringList FirstColumn(TFDQuery& Q) {
    // The closer also works when a fetch throws, so the shared query does not stay open after a
    // failed list.
    TFDQueryCloser Closer(Q);
    QStringList Rows;
    for (Q.First(); !Q.Eof(); Q.Next()) Rows << Q.Fields(0).AsString();
    return Rows;
}

// The statements of a statement list: blocks end at lines that trim to ";".
QStringList StatementBlocks(const QStringList& Lines) {
    QStringList Blocks, Block;
    auto Flush = [&] {
        // Only a line that is nothing but ";" ends a block. "SELECT 1;" on one line stays in its
        // block together with the lines after it. Blocks of blank lines are dropped, so two ";"
        // lines in a row add nothing.
        const QString Text = Block.join(u"\r\n"_qs);
        if (!Text.trimmed().isEmpty()) Blocks << Text;
        Block.clear();
    };
    for (const QString& Line : Lines) {
        if (Line.trimmed() == u";"_qs)
            Flush();
        else
            Block << Line;
    }
    // The last block needs no closing ";" line.
    Flush();
    return Blocks;
}

// The kinds GetObject lists: the builder kind, the name column and the schema alias.
struct TObjectListKind {
    TObjectKind Kind;
    // Differs from Kind only for okPackageBody, which is listed through the okPackage query.
    TObjectKind BuilderKind;
    // Used for both SELECT and ORDER BY. Its alias has to be one that BuildObjectListSQL puts into
    // the FROM text for this kind, and the same goes for SchemaAlias.
    const char16_t* Column;
    const char16_t* SchemaAlias;
};

// A kind without a row here is refused by ObjectListSQL with an error.
constexpr TObjectListKind ObjectListKinds[] = {
    {okTable, okTable, u"TblInf.relname", u"TblNsp"},
    {okView, okView, u"TblInf.relname", u"TblNsp"},
    {okMaterializedView, okMaterializedView, u"TblInf.relname", u"TblNsp"},
    {okSequence, okSequence, u"c.relname", u"n"},
    {okProcedure, okProcedure, u"Prc.proname", u"Nms"},
    {okFunction, okFunction, u"Prc.proname", u"Nms"},
    {okAggregate, okAggregate, u"Prc.proname", u"Nms"},
    {okPackageBody, okPackage, u"pac.pkgname", u"Nms"},
    {okType, okType, u"t.typname", u"n"},
    {okSynonym, okSynonym, u"Syn.synname", u"Nms"},
    // The builder joins the owner's schema as Nsp.
    {okDatabaseLink, okDatabaseLink, u"Lnk.lnkname", u"Nsp"},
};

// One part of the type list: the types of pg_catalog (OrdNo1 0) or the user's (OrdNo1 1).
QString TypePart(bool User) {
    // Both parts must give the same columns in the same order, since DataTypeSQL joins them with
    // UNION ALL. OrdNo2 is 1 for a type that has no array type of its own, which includes the
    // array types themselves.
    const QString Columns =
        u"SELECT Typ.oid, Typ.typname, Typ.typtype, Typ.typcategory, Typ.typelem, Typ.typarray, "_qs +
        (User ? u"1"_qs : u"0"_qs) +
        u" AS OrdNo1, CASE WHEN Typ.typarray = 0 THEN 1 ELSE 0 END AS OrdNo2, Nms.nspname "
        u"FROM pg_type AS Typ LEFT JOIN pg_namespace AS Nms ON Typ.typnamespace = Nms.oid "_qs;
    const QString Common = u"AND Typ.typtype <> 'd' AND substring(Typ.typname, 1, 3) <> 'pg_' "_qs;
    if (!User) {
        // Row types of pg_catalog's own tables, views and sequences are no types to pick.
        auto NotRelation = [](const QString& Kinds) {
            // The match is by name: a type goes when a pg_catalog relation of the given kinds
            // bears the same name.
            return u"AND Typ.typname NOT IN (SELECT Rel.relname FROM pg_class AS Rel "
                   u"JOIN pg_namespace AS RNs ON Rel.relnamespace = RNs.oid "
                   u"WHERE RNs.nspname = 'pg_catalog' AND Rel.relkind "_qs +
                   Kinds + u") "_qs;
        };
        return Columns + u"WHERE Nms.nspname IN ('pg_catalog') "_qs + Common +
               NotRelation(u"IN ('r', 'f', 't')"_qs) + NotRelation(u"IN ('v')"_qs) + NotRelation(u"= 'S'"_qs);
    }
    // Names of the types worth showing: composite types made on their own (relkind 'c'), enums,
    // ranges, pseudo-types, and base types outside the listed categories. The row type of an
    // ordinary table has relkind 'r' and typtype 'c', so it matches no branch. The left join keeps
    // types without a pg_class row for the typtype tests.
    const QString Kept =
        u"(SELECT Typ.typname FROM pg_type AS Typ LEFT JOIN pg_namespace AS Nms ON Typ.typnamespace = "
        u"Nms.oid "
        u"LEFT JOIN pg_class AS Cls ON Typ.typrelid = Cls.oid "
        u"WHERE Cls.relkind = 'c' OR Typ.typtype IN ('e', 'r', 'p') OR (Typ.typtype = 'b' AND "
        u"Typ.typcategory NOT IN ('A', 'B', 'C', 'D', 'E', 'G', 'I', 'N', 'P', 'R', 'S', 'T', 'V', 'X')))"_qs;
    // The second test drops the first character so that array types come along with their element
    // type: "_mood" is looked up as "mood".
    return Columns + u"WHERE Nms.nspname NOT IN ('pg_catalog') "_qs + Common + u"AND (Typ.typname IN "_qs +
           Kept + u" OR substring(Typ.typname, 2, char_length(Typ.typname)) IN "_qs + Kept + u") "_qs;
}

QString DataTypeSQL() {
    QStringList Constants;
    auto AddConstant = [&](const QString& TypNm, const QString& RealNm, int OrdNo2) {
        // The values line up with TypNm, RealNm, OrdNo1, OrdNo2 and nspname of the select they are
        // joined to. OrdNo1 is 0, so they sort in among the built-in types.
        Constants << u"SELECT '"_qs + TypNm + u"', '"_qs + RealNm + u"', 0, "_qs + QString::number(OrdNo2) +
                         u", 'pg_catalog'"_qs;
    };
    for (const char16_t* Serial : {u"smallserial", u"serial", u"bigserial"})
        AddConstant(QString::fromUtf16(Serial), QString::fromUtf16(Serial), 0);
    for (const char16_t* Form :
         {u"YEAR", u"MONTH", u"DAY", u"HOUR", u"MINUTE", u"SECOND", u"YEAR TO MONTH", u"DAY TO HOUR",
          u"DAY TO MINUTE", u"DAY TO SECOND", u"HOUR TO MINUTE", u"HOUR TO SECOND", u"MINUTE TO SECOND"}) {
        // format_type without a modifier gives just "interval", so the forms with fields are added
        // by hand. Each gives a plain and an array entry, 26 rows for the 13 forms.
        const QString Name = u"interval "_qs + QString::fromUtf16(Form);
        AddConstant(Name, u"interval"_qs, 0);
        AddConstant(Name + u"[]"_qs, u"_interval"_qs, 1);
    }
    auto Unquoted = [](const QString& Text) { return u"REPLACE("_qs + Text + u", '\"', '')"_qs; };
    // A name with a dot already carries its schema from format_type. A user type without one gets
    // it added, so "mood" in public becomes "public.mood", while a built-in type stays bare. The
    // outer select returns one column, the one FirstColumn reads. Sorting uses the name before the
    // schema is added, built-in types first.
    return u"SELECT CASE WHEN strpos(TLst.TypNm, '.') <> 0 THEN "_qs + Unquoted(u"TLst.TypNm"_qs) +
           u" ELSE CASE WHEN TLst.OrdNo1 = 1 THEN "_qs + Unquoted(u"TLst.nspname || '.' || TLst.TypNm"_qs) +
           u" ELSE "_qs + Unquoted(u"TLst.TypNm"_qs) +
           u" END END FROM (SELECT DISTINCT format_type(TLst.oid, NULL) AS TypNm, TLst.typname AS RealNm, "
           u"TLst.OrdNo1, TLst.OrdNo2, TLst.nspname FROM ("_qs +
           TypePart(false) + u"UNION ALL "_qs + TypePart(true) + u") AS TLst UNION ALL "_qs +
           Constants.join(u" UNION ALL "_qs) + u") AS TLst ORDER BY TLst.OrdNo1, TLst.TypNm"_qs;
}

// Decides on one name from DataTypeSQL. On false the name is to be left out and *Shown is not
// touched.
bool KeepDataType(const QString& Name, QString* Shown) {
    // Compared after the query has removed double quotes, which is why "any" stands here without
    // them.
    static const QSet<QString> Pseudo = {u"any"_qs,       u"anyarray"_qs,    u"anyelement"_qs,
                                         u"anyenum"_qs,   u"anynonarray"_qs, u"cstring"_qs,
                                         u"cstring[]"_qs, u"internal"_qs,    u"language_handler"_qs,
                                         u"opaque"_qs,    u"record"_qs,      u"record[]"_qs,
                                         u"trigger"_qs,   u"void"_qs};
    static const QSet<QString> Times = {
        u"time with time zone"_qs,         u"time with time zone[]"_qs,
        u"time without time zone"_qs,      u"time without time zone[]"_qs,
        u"timestamp with time zone"_qs,    u"timestamp with time zone[]"_qs,
        u"timestamp without time zone"_qs, u"timestamp without time zone[]"_qs};
    if (Pseudo.contains(Name)) return false;
    if (Times.contains(Name)) {
        // The precision belongs after the first word: "timestamp without time zone[]" has its
        // first blank at 9 and becomes "timestamp(6) without time zone[]".
        const int Blank = Name.indexOf(u' ');
        *Shown = Name.left(Blank) + u"(6)"_qs + Name.mid(Blank);
    } else {
        *Shown = Name;
    }
    return true;
}

}  // namespace

void TfrmObject::ExecuteSQL(const QString& SQLText, const QStringList& ParamData) {
    // An empty list is not the same as no list: markers are still looked for, and finding one
    // raises because no value was given for it.
    Run(SQLText, &ParamData);
}

void TfrmObject::ExecuteSQL(const QString& SQLText) {
    Run(SQLText, nullptr);
}

void TfrmObject::Run(const QString& SQLText, const QStringList* ParamData) {
    TkxWaitCursor Wait(crSQLWait);
    TFDQuery& Q = *FExec;
    try {
        SetUpQuery(Q, SQLText, ParamData);
        // Lives inside the try block so that the query is closed before RestartTransaction, on
        // either path, sets up its own statement on it.
        TFDQueryCloser Closer(Q);
        // Rows are counted and dropped as they come; inside a transaction the data layer puts
        // the statement under a savepoint of its own.
        Q.ExecSQL();
    } catch (...) {
        try {
            RestartTransaction();
        } catch (const EKxException&) {
            // The statement's own error is the one the caller sees.
        }
        // Rethrows the statement's error, not the one swallowed just above.
        throw;
    }
    // If the statement was a COMMIT or ROLLBACK, this opens the next transaction.
    RestartTransaction();
}

// Returns the number of failed blocks. Without IgnoreError the first failure leaves as an
// exception and later blocks do not run, so a normal return is then 0.
int TfrmObject::ExecuteSQL(const QStringList& SQLText, bool IgnoreError) {
    TkxWaitCursor Wait(crSQLWait);
    int Failed = 0;
    for (const QString& Block : StatementBlocks(SQLText)) {
        if (!IgnoreError) {
            ExecuteSQL(Block);
            continue;
        }
        // Going on after an error: each block stands under its own savepoint, so a failure
        // does not abort what comes after.
        try {
            ExecuteSQL(Block);
        } catch (const EKxException&) {
            ++Failed;
        }
    }
    return Failed;
}

// The result stays open on the shared query. The caller must finish reading before calling
// anything else here that runs a statement or fills a list, and has to close it.
TFDQuery& TfrmObject::OpenSQL(const QString& SQLText, const QStringList& ParamData) {
    TFDQuery& Q = *FExec;
    SetUpQuery(Q, SQLText, &ParamData);
    Q.Open();
    return Q;
}

TFDQuery& TfrmObject::OpenSQL(const QString& SQLText) {
    TFDQuery& Q = *FExec;
    SetUpQuery(Q, SQLText, nullptr);
    Q.Open();
    return Q;
}

TFDQuery& TfrmObject::OpenCatalogList(const QString& SQLText, const QStringList* ParamData) {
    TFDQuery& Q = *FExec;
    SetUpQuery(Q, SQLText, ParamData, true);
    Q.Open();
    return Q;
}

void TfrmObject::RestartTransaction() {
    // Nothing to do when UpdateToCommit is set, the connection is gone or a transaction is still
    // open. That makes it fit to call after each statement.
    if (GlobalOption.UpdateToCommit || !FConnection->Connected() || FConnection->InTransaction()) return;
    TFDQuery& Q = *FExec;
    SetUpQuery(Q, u"BEGIN"_qs, nullptr);
    TFDQueryCloser Closer(Q);
    // Executed directly, since Run would call back into this method.
    Q.ExecSQL();
}

QString TfrmObject::VerStr(int Version, const QString& S1, const QString& S2) const {
    // The bound is inclusive: a server of exactly Version gets S1.
    return FDBVer >= Version ? S1 : S2;
}

void TfrmObject::GetUser(QStringList& ListData, bool AddPublic) {
    TkxWaitCursor Wait(crSQLWait);
    QStringList Rows =
        FirstColumn(OpenCatalogList(u"SELECT rolname FROM pg_roles WHERE rolcanlogin = True ORDER BY 1"_qs));
    // Added after the sorted rows, so it stands last whatever its name.
    if (AddPublic) Rows << u"public"_qs;
    ListData = Rows;
}

void TfrmObject::GetRole(QStringList& ListData) {
    TkxWaitCursor Wait(crSQLWait);
    // The other half of pg_roles: GetUser takes the roles that can log in, this the ones that
    // cannot.
    ListData =
        FirstColumn(OpenCatalogList(u"SELECT rolname FROM pg_roles WHERE rolcanlogin = False ORDER BY 1"_qs));
}

void TfrmObject::GetTBS(QStringList& ListData) {
    TkxWaitCursor Wait(crSQLWait);
    ListData = FirstColumn(OpenCatalogList(u"SELECT spcname FROM pg_tablespace ORDER BY 1"_qs));
}

void TfrmObject::GetDBLink(QStringList& ListData) {
    TkxWaitCursor Wait(crSQLWait);
    ListData = FirstColumn(OpenCatalogList(u"select lnkname from edb_dblink order by 1"_qs));
}

void TfrmObject::GetSchemaInfo(QStringList& ListData, bool ObjList) {
    TkxWaitCursor Wait(crSQLWait);
    ListData = FirstColumn(OpenCatalogList(SchemaListSQL(ObjList, FPostgresPlus, FDBVer)));
}

QString TfrmObject::ObjectListSQL(const QString& ObjectType, bool BySchema) const {
    const QString TypeName = ObjectType.trimmed().isEmpty() ? u"%"_qs : ObjectType.trimmed();
    const TObjectKind Kind = GetObjectKind(TypeName);
    const TObjectListKind* Row = nullptr;
    for (const TObjectListKind& K : ObjectListKinds)
        if (K.Kind == Kind) Row = &K;
    if (!Row) {
        RaiseFDError(nullptr,
                     EFDException(QStringLiteral("No object list for the kind \"%1\".").arg(TypeName)),
                     TFDErrorOrigin::Request);
        return {};
    }
    QString From, Where;
    const bool EDB = (Kind == okFunction || Kind == okProcedure) && FPostgresPlus;
    // Fills From and Where. Where may come back blank, which the code below allows for both with
    // and without a schema.
    BuildObjectListSQL(Row->BuilderKind, From, Where, FDBVer, EDB);
    if (BySchema) {
        const QString Condition = QString::fromUtf16(Row->SchemaAlias) + u".nspname = :SCHEMA"_qs;
        // For okSequence and a blank Where this gives "WHERE n.nspname = :SCHEMA". The text then
        // holds one marker, so the caller has to pass exactly one value.
        Where = Where.trimmed().isEmpty() ? u"WHERE "_qs + Condition : Where + u" AND   "_qs + Condition;
    }
    const QString Column = QString::fromUtf16(Row->Column);
    QStringList Pieces = {u"SELECT  "_qs + Column, From};
    if (!Where.trimmed().isEmpty()) Pieces << Where;
    Pieces << u"ORDER"_qs << u"BY      "_qs + Column;
    return Pieces.join(u' ');
}

void TfrmObject::GetObject(QStringList& ListData, const QString& Schema, const QString& ObjectType) {
    TkxWaitCursor Wait(crSQLWait);
    // A blank schema lists the objects of every schema.
    const QString S = Schema.trimmed();
    const QString SQL = ObjectListSQL(ObjectType, !S.isEmpty());
    const QStringList Params{S};
    // The test on S must match the BySchema argument above. Passing Params with the text that has
    // no marker would raise, one value against no parameters.
    ListData = FirstColumn(S.isEmpty() ? OpenCatalogList(SQL) : OpenCatalogList(SQL, &Params));
}

void TfrmObject::GetDataType(QStringList& ListData, int ObjType) {
    Q_UNUSED(ObjType);  // every caller gets the same list
    TkxWaitCursor Wait(crSQLWait);
    QStringList Names;
    // The rows are copied out and the query closed before the loop starts. Filtering keeps the
    // order of the query.
    for (const QString& Name : FirstColumn(OpenCatalogList(DataTypeSQL()))) {
        QString Shown;
        if (KeepDataType(Name, &Shown)) Names << Shown;
    }
    ListData = Names;
}
