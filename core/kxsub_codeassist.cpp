/*
 * Answers completion requests of an SQL editor: the dotted word before the caret becomes a list of
 * objects or of columns. RunCodeAssist splits the word, resolves its finished parts to kinds by
 * catalog lookups, lets DecideCodeAssist choose the list, and reads the rows into the result.
 * Statement texts are built once per server version and EDB flag and kept in mutex-guarded caches
 * shared by all callers. Object lists are narrowed by the typed prefix, which is handed back so
 * that CodeAssistCovers can tell whether the rows still serve a longer word. TLookupMode must be
 * active whenever a lookup binds parameters.
 */
#include "core/kxsub_codeassist.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <optional>

#include <QHash>
#include <QPair>
#include <QSet>

#include "core/kxsub_catalog_types.h"
#include "core/kxsub_parse.h"
#include "core/kxsub_quote.h"
#include "core/kxsub_script.h"
#include "core/kxsub_text.h"
#include "platform/db/fdquery.h"

namespace {

// Pieces joined as the lookups want them: each after one blank, a comma piece after ",",
// an empty piece not at all.
class TSqlPieces {
public:
    TSqlPieces& Add(const QString& piece) {
        if (!piece.isEmpty()) m_text += u' ' + piece;
        return *this;
    }
    TSqlPieces& Comma(const QString& piece) {
        if (!piece.isEmpty()) m_text += u',' + piece;
        return *this;
    }
    TSqlPieces& Add(std::initializer_list<const char16_t*> pieces) {
        for (const char16_t* p : pieces) Add(QString::fromUtf16(p));
        return *this;
    }
    const QString& Text() const { return m_text; }

private:
    QString m_text;
};

// The pieces of one existence query. The schema condition opens with WHERE for some kinds and AND
// for others, because it has to continue the text BuildObjectListSQL gives for that kind; a change
// there can require a change here.
struct TExistsLookup {
    int index;
    std::initializer_list<const char16_t*> select;
    int kind;
    bool kindEDB;  // the kind's texts take the EDB flag
    std::initializer_list<const char16_t*> schemaCond;
    const char16_t* nameCond;
};

// The schema condition must come before the name condition, because TLookupRunner::Exists binds by
// position: parameter 0 is the schema and parameter 1 the object name. The kind's texts see the
// EDB flag only when the entry asks for it, so other kinds are built as for a plain server.
QString ExistsLookup(const TExistsLookup& l, bool IsEDB, int ServerVersion) {
    QString from, where;
    BuildObjectListSQL(l.kind, from, where, ServerVersion, l.kindEDB && IsEDB);
    TSqlPieces p;
    p.Add(l.select).Add(from).Add(where).Add(l.schemaCond).Add(QString::fromUtf16(l.nameCond));
    return p.Text();
}

QString ObjNoPiece(int number) {
    // The negative field width left-aligns the number and pads it to 18 characters, which keeps
    // the alias in the same column for one and two digit numbers.
    return QStringLiteral("       %1AS ObjNo").arg(number, -18);
}

// Gives an empty text for an index it does not know and for procedures, packages, synonyms and
// links the server does not have. Exists reads an empty text as "not found" without asking the
// server, so a new case that depends on the server should keep to that.
QString BuildLookup(int Index, bool IsEDB, int ServerVersion) {
    const bool proceduresExist = IsEDB || ServerVersion >= 110000;
    switch (Index) {
        case caLookupTable:
            return ExistsLookup({0,
                                 {u"SELECT TblInf.relname"},
                                 45,
                                 false,
                                 {u"AND    TblNsp.nspname    =   :OWNER"},
                                 u"AND    TblInf.relname    =   :TBLNM"},
                                IsEDB, ServerVersion);
        case caLookupView:
            return ExistsLookup({1,
                                 {u"SELECT TblInf.relname"},
                                 47,
                                 false,
                                 {u"AND    TblNsp.nspname    =   :OWNER"},
                                 u"AND    TblInf.relname    =   :VIWNM"},
                                IsEDB, ServerVersion);
        case caLookupSchema: {
            // The one lookup here with a single parameter, the schema name itself. The escape
            // character makes the underscore literal, so names starting with "pg_" are shut out,
            // with pg_catalog let back in by the second arm: a word such as "pg_toast." is not
            // recognised as a schema.
            TSqlPieces p;
            p.Add({u"SELECT nspname", u"FROM   pg_namespace", u"WHERE  (",
                   u"             NOT(nspname LIKE 'pg#_%' escape '#')",
                   u"         OR  nspname = 'pg_catalog'", u"       )",
                   u"AND    nspname           =   :SCHNM"});
            return p.Text();
        }
        case caLookupIndex:
            return ExistsLookup({3,
                                 {u"SELECT C.relname"},
                                 46,
                                 false,
                                 {u"AND    N.nspname   =   :OWNER"},
                                 u"AND    C.relname   =   :IDXNM"},
                                IsEDB, ServerVersion);
        case caLookupFunction:
            return ExistsLookup({4,
                                 {u"SELECT DISTINCT", u"       Prc.proname"},
                                 52,
                                 true,
                                 {u"AND    Nms.nspname   =   :OWNER"},
                                 u"AND    Prc.proname   =   :FNCNM"},
                                IsEDB, ServerVersion);
        case caLookupType:
            return ExistsLookup({5,
                                 {u"SELECT T.typname"},
                                 55,
                                 false,
                                 {u"AND    N.nspname   =   :OWNER"},
                                 u"AND    T.typname   =   :TYPNM"},
                                IsEDB, ServerVersion);
        case caLookupTrigger:
            // :OWNER stands twice in this text, for tables and for views. Exists still sets the
            // trigger name as parameter 1, so repeated uses of a name have to count as one
            // parameter.
            return ExistsLookup({6,
                                 {u"SELECT DISTINCT", u"       TrgInf.tgname"},
                                 57,
                                 false,
                                 {u"WHERE  (", u"             TblShe.schemaname   =   :OWNER",
                                  u"         OR  VieShe.schemaname   =   :OWNER", u"       )"},
                                 u"AND    TrgInf.tgname   =   :TRGNM"},
                                IsEDB, ServerVersion);
        case caLookupSequence:
            return ExistsLookup({7,
                                 {u"SELECT C.relname"},
                                 58,
                                 false,
                                 {u"AND    N.nspname   =   :OWNER"},
                                 u"AND    C.relname   =   :SEQNM"},
                                IsEDB, ServerVersion);
        case caLookupConstraint:
            return ExistsLookup({8,
                                 {u"SELECT ConInf.conname"},
                                 66,
                                 false,
                                 {u"AND    ConNsp.nspname    =   :OWNER"},
                                 u"AND    ConInf.conname    =   :CONNM"},
                                IsEDB, ServerVersion);
        case caLookupRule:
            return ExistsLookup({9,
                                 {u"SELECT DISTINCT", u"       r.rulename"},
                                 127,
                                 false,
                                 {u"WHERE  ns.nspname    =   :OWNER"},
                                 u"AND    r.rulename    =   :RULENM"},
                                IsEDB, ServerVersion);
        // Unlike procedures, materialized views and aggregates have no version test here. The step
        // table in TLookupRunner::Resolve holds them back on servers older than 90300 and 90400.
        case caLookupMatView:
            return ExistsLookup({10,
                                 {u"SELECT TblInf.relname"},
                                 61,
                                 false,
                                 {u"AND    TblNsp.nspname    =   :OWNER"},
                                 u"AND    TblInf.relname    =   :MVIWNM"},
                                IsEDB, ServerVersion);
        case caLookupAggregate:
            return ExistsLookup({11,
                                 {u"SELECT DISTINCT", u"       Prc.proname"},
                                 128,
                                 false,
                                 {u"AND    Nms.nspname   =   :OWNER"},
                                 u"AND    Prc.proname   =   :AGRGNM"},
                                IsEDB, ServerVersion);
        case caLookupProcedure:
            if (!proceduresExist) return {};
            return ExistsLookup({12,
                                 {u"SELECT DISTINCT", u"       Prc.proname"},
                                 51,
                                 true,
                                 {u"AND    Nms.nspname   =   :OWNER"},
                                 u"AND    Prc.proname   =   :FNCNM"},
                                IsEDB, ServerVersion);
        case caLookupPackage:
            if (!IsEDB) return {};
            return ExistsLookup({13,
                                 {u"SELECT DISTINCT", u"       pac.pkgname"},
                                 53,
                                 false,
                                 {u"WHERE  Nms.nspname   =   :OWNER"},
                                 u"AND    pac.pkgname   =   :FNCNM"},
                                IsEDB, ServerVersion);
        case caLookupSynonym:
            if (!IsEDB) return {};
            return ExistsLookup({14,
                                 {u"SELECT DISTINCT", u"       Syn.synname"},
                                 60,
                                 false,
                                 {u"WHERE  Nms.nspname   =   :OWNER"},
                                 u"AND    Syn.synname   =   :SYNNM"},
                                IsEDB, ServerVersion);
        case caLookupDBLink:
            if (!IsEDB) return {};
            return ExistsLookup({15,
                                 {u"SELECT DISTINCT", u"       Lnk.lnkname"},
                                 64,
                                 false,
                                 {u"WHERE  Nsp.nspname   =   :OWNER"},
                                 u"AND    Lnk.lnkname   =   :SYNNM"},
                                IsEDB, ServerVersion);
        case caLookupObjects: {
            // One arm of the union. The arms must agree in column count and order: name, type
            // word, sort number. Functions, procedures and packages share number 4 and so sort
            // together by name; present drops the arms the server cannot answer.
            struct TBranch {
                const char16_t* word;
                int number;
                std::initializer_list<const char16_t*> head;
                int kind;
                bool kindEDB;
                const char16_t* schemaCond;
                bool present;
            };
            // Shared by the function and procedure arms. Copying an initializer_list does not copy
            // its elements, so this variable has to live as long as the branches table that refers
            // to them.
            const std::initializer_list<const char16_t*> routineHead = {u"SELECT DISTINCT",
                                                                        u"       Prc.proname       AS ObjNm"};
            const TBranch branches[] = {
                {u"TABLE",
                 1,
                 {u"SELECT TblInf.relname    AS ObjNm"},
                 45,
                 false,
                 u"AND    TblNsp.nspname    =   :OWNER",
                 true},
                {u"VIEW",
                 2,
                 {u"SELECT TblInf.relname    AS ObjNm"},
                 47,
                 false,
                 u"AND    TblNsp.nspname    =   :OWNER",
                 true},
                {u"INDEX",
                 3,
                 {u"SELECT C.relname         AS ObjNm"},
                 46,
                 false,
                 u"AND    N.nspname         =   :OWNER",
                 true},
                {u"FUNCTION", 4, routineHead, 52, true, u"AND    Nms.nspname       =   :OWNER", true},
                {u"PROCEDURE", 4, routineHead, 51, true, u"AND    Nms.nspname       =   :OWNER",
                 proceduresExist},
                {u"PACKAGE",
                 4,
                 {u"SELECT DISTINCT", u"       pac.pkgname       AS ObjNm"},
                 53,
                 false,
                 u"WHERE  Nms.nspname       =   :OWNER",
                 IsEDB},
                {u"TYPE",
                 5,
                 {u"SELECT T.typname         AS ObjNm"},
                 55,
                 false,
                 u"AND    N.nspname         =   :OWNER",
                 true},
                {u"TRIGGER",
                 6,
                 {u"SELECT DISTINCT", u"       TrgInf.tgname     AS ObjNm"},
                 57,
                 false,
                 u"WHERE  (TblShe.schemaname = :OWNER OR VieShe.schemaname = :OWNER)",
                 true},
                {u"SEQUENCE",
                 7,
                 {u"SELECT C.relname         AS ObjNm"},
                 58,
                 false,
                 u"AND    N.nspname         =   :OWNER",
                 true},
                {u"CONSTRAINT",
                 8,
                 {u"SELECT ConInf.conname    AS ObjNm"},
                 66,
                 false,
                 u"AND    ConNsp.nspname    =   :OWNER",
                 true},
                {u"RULE",
                 9,
                 {u"SELECT DISTINCT", u"       r.rulename        AS ObjNm"},
                 127,
                 false,
                 u"WHERE  ns.nspname        =   :OWNER",
                 true},
                {u"MATERIALIZED VIEW",
                 10,
                 {u"SELECT TblInf.relname    AS ObjNm"},
                 61,
                 false,
                 u"AND    TblNsp.nspname    =   :OWNER",
                 ServerVersion >= 90300},
                {u"AGGREGATE",
                 11,
                 {u"SELECT DISTINCT", u"       Prc.proname       AS ObjNm"},
                 128,
                 false,
                 u"AND    Nms.nspname       =   :OWNER",
                 ServerVersion >= 90400},
                {u"SYNONYM",
                 14,
                 {u"SELECT DISTINCT", u"       Syn.synname       AS ObjNm"},
                 60,
                 false,
                 u"WHERE  Nms.nspname       =   :OWNER",
                 IsEDB},
                {u"DBLINK",
                 15,
                 {u"SELECT DISTINCT", u"       Lnk.lnkname       AS ObjNm"},
                 64,
                 false,
                 u"WHERE  Nsp.nspname       =   :OWNER",
                 IsEDB},
            };
            TSqlPieces p;
            bool first = true;
            for (const TBranch& b : branches) {
                if (!b.present) continue;
                // Written before each arm but the first one used, so that skipped arms leave no
                // stray UNION ALL behind.
                if (!first) p.Add(QStringLiteral("UNION ALL"));
                first = false;
                const QString word = QString::fromUtf16(b.word);
                QString from, where;
                BuildObjectListSQL(b.kind, from, where, ServerVersion, b.kindEDB && IsEDB);
                p.Add(b.head)
                    .Comma(QStringLiteral("       '") + word +
                           (word == u"RULE" ? QStringLiteral("' AS ObjTyp") : QStringLiteral("'  AS ObjTyp")))
                    .Comma(ObjNoPiece(b.number))
                    .Add(from)
                    .Add(where)
                    .Add(QString::fromUtf16(b.schemaCond));
            }
            // Stands after the last arm and therefore orders the whole union, by number and then
            // by name.
            p.Add({u"ORDER", u"BY     ObjNo"}).Comma(QStringLiteral("       ObjNm"));
            return p.Text();
        }
        case caLookupColumns: {
            TSqlPieces p;
            // RunCodeAssist reads these columns by position: 0 name, 1 type, 2 length, 3
            // precision, 4 scale. Both arms of the union below must keep the same eight columns in
            // the same order.
            p.Add(QStringLiteral("SELECT Col.column_name"));
            // The scale as the type modifier gives it, sign included (numeric(5,-2)), as the
            // server writes the type: the information schema reads it unsigned (2046).
            for (const char16_t* c :
                 {u"       Typ.typname", u"       Col.character_maximum_length",
                  u"       Col.numeric_precision",
                  u"       substring(format_type(Att.atttypid, Att.atttypmod) FROM ',(-?[0-9]+)[)]')::int",
                  u"       Col.column_default", u"       Dsc.description", u"       Att.attnum    AS ORDNO"})
                p.Comma(QString::fromUtf16(c));
            // The joins are outer joins, but the WHERE tests on Cls and Att drop the rows that
            // found no class or attribute. In effect just the description and the type may be
            // missing. The match on relnamespace keeps tables of the same name in other schemas
            // out.
            p.Add({u"FROM   information_schema.columns  AS Col", u"LEFT JOIN pg_namespace   AS Nms",
                   u" ON  Col.table_schema    =   Nms.nspname", u"LEFT JOIN pg_class       AS Cls",
                   u" ON  Col.table_name      =   Cls.relname",
                   u" AND Nms.oid             =   Cls.relnamespace", u"LEFT JOIN pg_description AS Dsc",
                   u" ON  Cls.oid             =   Dsc.objoid", u" AND Col.ordinal_position  =   Dsc.objsubid",
                   u"LEFT JOIN pg_attribute   AS Att", u" ON  Cls.oid             =   Att.attrelid",
                   u" AND Col.column_name     =   Att.attname", u"LEFT JOIN pg_type        AS Typ",
                   u" ON  Att.atttypid        =   Typ.oid", u"WHERE  (", u"             Cls.relkind =   'r'",
                   // Partitioned and foreign tables resolve as tables: list their columns too.
                   u"         OR  Cls.relkind =   'p'", u"         OR  Cls.relkind =   'f'",
                   u"         OR  Cls.relkind =   'v'", u"       )", u"AND    Col.table_schema  =   :OWNER",
                   u"AND    Col.table_name    =   :TBLNM", u"AND    Att.attnum        >   0",
                   u"AND    Att.attisdropped  =   False"});
            // information_schema.columns does not list materialized views, so their columns are
            // read from pg_attribute. With a null modifier format_type writes the bare type name,
            // and the three zeros stand for sizes this arm does not supply; RunCodeAssist turns a
            // zero length or precision back into none.
            if (ServerVersion >= 90300) {
                p.Add({u"UNION ALL", u"SELECT Att2.attname"});
                for (const char16_t* c :
                     {u"       format_type(Att2.atttypid, null)", u"       0", u"       0", u"       0",
                      u"       NULL", u"       ''", u"       Att2.attnum       AS ORDNO"})
                    p.Comma(QString::fromUtf16(c));
                p.Add({u"FROM   pg_class          AS Cls2", u"LEFT JOIN pg_namespace   AS Nms2",
                       u" ON  Cls2.relnamespace   =   Nms2.oid", u"LEFT JOIN pg_attribute   AS Att2",
                       u" ON  Cls2.oid            =   Att2.attrelid", u"LEFT JOIN pg_description AS Dsc2",
                       u" ON  Cls2.oid            =   Dsc2.objoid",
                       u" AND Att2.attnum         =   Dsc2.objsubid", u"WHERE  Cls2.relkind      =   'm'",
                       u"AND    Nms2.nspname      =   :OWNER", u"AND    Cls2.relname      =   :TBLNM",
                       u"AND    Att2.attnum       >   0", u"AND    Att2.attisdropped =   False"});
            }
            p.Add({u"ORDER", u"BY     ORDNO"});
            return p.Text();
        }
        // The names come from the attributes of the index behind the constraint (conindid), not
        // from the table. Att.attnum is therefore the position within the key, and the rows follow
        // the key's column order even where the table orders its columns differently.
        case caLookupPrimaryKey: {
            TSqlPieces p;
            p.Add({u"SELECT Att.attname", u"FROM   pg_constraint     AS Con",
                   u"LEFT JOIN pg_namespace   AS Nms", u" ON  Con.connamespace    =   Nms.oid",
                   u"LEFT JOIN pg_class       AS Cls", u" ON  Con.conindid        =   Cls.oid",
                   u"LEFT JOIN pg_attribute   AS Att", u" ON  Cls.oid             =   Att.attrelid",
                   u"LEFT JOIN pg_class       AS Cls2", u" ON  Con.conrelid        =   Cls2.oid",
                   u"WHERE  Con.contype\t\t\t  =\t'p'", u"AND    Att.attnum        > 0",
                   u"AND    Nms.nspname       =   :OWNER", u"AND    Cls2.relname      =   :TBLNM", u"ORDER",
                   u"BY     Cls2.relname"})
                .Comma(QStringLiteral("       Att.attnum"));
            return p.Text();
        }
        default:
            return {};
    }
}

// ---- The object list statement

// The condition that narrows one name column: any of the bound pairs, or from DEL on.
QString NameCondition(const QString& column, int ranges, bool nonAscii) {
    // Builds the arms and joins them with OR. AND binds tighter than OR, so the arms need no
    // parentheses of their own, but the whole does, or it would loosen the conditions before it.
    // With two ranges and nonAscii set, the result tests LO1 to HI1, LO2 to HI2, and from TOP on.
    // Without ranges or TOP it is empty and the list stays complete.
    QStringList arms;
    for (int i = 1; i <= ranges; ++i) arms << QStringLiteral("%1 >= :LO%2 AND %1 < :HI%2").arg(column).arg(i);
    if (nonAscii) arms << column + QStringLiteral(" >= :TOP");
    if (arms.isEmpty()) return {};
    return QStringLiteral(" AND (") + arms.join(QStringLiteral(" OR ")) + u')';
}

// Builds the statement ReadObjects runs, with name, type word and number as columns 0 to 2. The
// inner rows carry ObjCd as well, because functions (4), procedures (12) and packages (13) share
// ObjNo 4 and the type word is chosen by ObjCd afterwards. The sort key starts with a letter made
// from ObjNo, "A" for 1 and "O" for 15, so two-digit numbers sort correctly as text.
QString BuildObjectsSQL(bool IsEDB, int ServerVersion, int Ranges, bool NonAscii) {
    // The condition starts with " AND", so it can be appended only to a branch that already has a
    // WHERE clause. The parameter names are the same in each branch, which lets ReadObjects bind
    // them once for the whole union.
    auto cond = [&](const char* column) { return NameCondition(QLatin1String(column), Ranges, NonAscii); };
    auto listFrom = [&](int kind, bool withEDB) {
        QString from, where;
        BuildObjectListSQL(kind, from, where, ServerVersion, withEDB && IsEDB);
        return where.isEmpty() ? from : from + u' ' + where;
    };
    // Turns the schema name into its oid inside the statement. An unknown schema gives an empty
    // set, and so no rows instead of an error.
    const QString inSchema = QStringLiteral(" IN (SELECT oid FROM pg_namespace WHERE nspname = :OWNER)");
    // Ordinary, foreign, TOAST and partitioned tables all fall to the ELSE and count as tables. A
    // relation kind added to the filter below without a WHEN here would be listed as a table too.
    const QString relNo = QStringLiteral(
        "CASE C.relkind WHEN 'v' THEN 2 WHEN 'i' THEN 3 WHEN 'S' THEN 7 WHEN 'm' THEN 10 ELSE 1 END");
    QStringList branches;
    // Tables, views, indexes, sequences and materialized views in one scan.
    branches << QStringLiteral(
                    "SELECT C.relname::text AS ObjNm, %1 AS ObjNo, %1 AS ObjCd FROM pg_class AS C "
                    "WHERE C.relnamespace%2 AND C.relkind IN ('r', 'f', 't', 'p', 'v', 'i', 'S'%3)")
                        .arg(relNo, inSchema, ServerVersion >= 90300 ? QStringLiteral(", 'm'") : QString()) +
                    cond("C.relname");
    // Overloads share a name and differ in their arguments; DISTINCT folds them into one entry.
    // The code tells functions from procedures, since both carry number 4.
    auto routine = [&](int kind, bool withEDB, int code) {
        return QStringLiteral("SELECT DISTINCT Prc.proname::text, 4, %1 ").arg(code) +
               listFrom(kind, withEDB) + QStringLiteral(" AND Nms.nspname = :OWNER") + cond("Prc.proname");
    };
    branches << routine(52, true, 4);
    if (IsEDB || ServerVersion >= 110000) branches << routine(51, true, 12);
    if (IsEDB)
        branches << QStringLiteral("SELECT DISTINCT pac.pkgname::text, 4, 13 ") + listFrom(53, false) +
                        QStringLiteral(" WHERE Nms.nspname = :OWNER") + cond("pac.pkgname");
    // A composite type's class is looked up only for the types that have one.
    branches << QStringLiteral("SELECT T.typname::text, 5, 5 FROM pg_type AS T WHERE T.typnamespace") +
                    inSchema +
                    QStringLiteral(
                        " AND (T.typtype IN ('e', 'r', 'p') OR (T.typtype = 'b' AND T.typcategory NOT IN "
                        "('A','B','C','D','E','G','I','N','P','R','S','T','V','X')) OR EXISTS (SELECT 1 "
                        "FROM pg_class AS C WHERE C.oid = T.typrelid AND C.relkind = 'c'))") +
                    cond("T.typname");
    // Triggers of the schema's tables (plain or partitioned) and views.
    branches << QStringLiteral(
                    "SELECT DISTINCT TrgInf.tgname::text, 6, 6 FROM pg_trigger AS TrgInf JOIN pg_class "
                    "AS TblInf ON TblInf.oid = TrgInf.tgrelid WHERE TblInf.relnamespace") +
                    inSchema + QStringLiteral(" AND TblInf.relkind IN ('r', 'p', 'v')") +
                    cond("TrgInf.tgname");
    // Constraint triggers have contype 't' and are left out here; the trigger branch above already
    // lists triggers by name.
    branches << QStringLiteral(
                    "SELECT ConInf.conname::text, 8, 8 FROM pg_constraint AS ConInf WHERE "
                    "ConInf.connamespace") +
                    inSchema + QStringLiteral(" AND ConInf.contype <> 't'") + cond("ConInf.conname");
    // A rule has no schema column of its own, so the schema is taken from the relation it belongs
    // to.
    branches << QStringLiteral(
                    "SELECT DISTINCT r.rulename::text, 9, 9 FROM pg_rewrite AS r WHERE (SELECT "
                    "c.relnamespace FROM pg_class AS c WHERE c.oid = r.ev_class)") +
                    inSchema + cond("r.rulename");
    if (ServerVersion >= 90400)
        branches << QStringLiteral("SELECT DISTINCT Prc.proname::text, 11, 11 ") + listFrom(128, false) +
                        QStringLiteral(" AND Nms.nspname = :OWNER") + cond("Prc.proname");
    if (IsEDB) {
        branches << QStringLiteral("SELECT DISTINCT Syn.synname::text, 14, 14 ") + listFrom(60, false) +
                        QStringLiteral(" WHERE Nms.nspname = :OWNER") + cond("Syn.synname");
        branches << QStringLiteral("SELECT DISTINCT Lnk.lnkname::text, 15, 15 ") + listFrom(64, false) +
                        QStringLiteral(" WHERE Nsp.nspname = :OWNER") + cond("Lnk.lnkname");
    }
    // Sorted on the narrow rows by one key that the server compares by its first bytes
    // mostly (the number as one letter before the name); the type words come after the sort.
    return QStringLiteral(
               "SELECT ObjNm, CASE ObjCd WHEN 1 THEN 'TABLE' WHEN 2 THEN 'VIEW' WHEN 3 THEN 'INDEX' WHEN 4 "
               "THEN "
               "'FUNCTION' WHEN 12 THEN 'PROCEDURE' WHEN 13 THEN 'PACKAGE' WHEN 5 THEN 'TYPE' WHEN 6 THEN "
               "'TRIGGER' WHEN 7 THEN 'SEQUENCE' WHEN 8 THEN 'CONSTRAINT' WHEN 9 THEN 'RULE' WHEN 10 THEN "
               "'MATERIALIZED VIEW' WHEN 11 THEN 'AGGREGATE' WHEN 14 THEN 'SYNONYM' WHEN 15 THEN 'DBLINK' "
               "END "
               "AS ObjTyp, ObjNo FROM (SELECT ObjNm, ObjNo, ObjCd FROM (") +
           branches.join(QStringLiteral(" UNION ALL ")) +
           QStringLiteral(") AS Obj ORDER BY (chr(64 + ObjNo) || ObjNm) COLLATE \"C\") AS Srt");
}

// The ASCII characters that some character outside ASCII upper-cases to, or begins its
// upper case with (the long s to S, the dotless i to I, the ligature ff to FF ...).
const QSet<QChar>& AsciiUpperTargets() {
    // Filled by the first call and shared from then on; C++ makes the initialisation of a local
    // static safe when threads arrive together. The scan runs over some 129,000 code points, which
    // is why the result is kept and not worked out per keystroke.
    static const QSet<QChar> targets = [] {
        QSet<QChar> t;
        for (char32_t c = 0x80; c < 0x20000; ++c) {
            // Surrogates are halves of UTF-16 pairs and not characters, so they have no upper case
            // to ask for.
            if (c >= 0xD800 && c < 0xE000) continue;
            const QString upper = QString::fromUcs4(&c, 1).toUpper();
            if (!upper.isEmpty() && upper.front().unicode() < 0x80) t.insert(upper.front());
        }
        return t;
    }();
    return targets;
}

bool IsAsciiLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// Folds a to z and nothing else, independent of the locale and of Unicode case rules, so a
// comparison through it never changes the length of a text.
QChar AsciiUpper(QChar c) {
    const char16_t u = c.unicode();
    return u >= u'a' && u <= u'z' ? QChar(char16_t(u - 32)) : c;
}

// Limits the case variants of the prefix and with them the bound pairs in the statement. A letter
// doubles the variants, so two letters reach the limit; digits and signs add none. It also keeps
// the number of cached statements per server small.
constexpr int MaxNarrowingRanges = 4;

using TLookupTexts = std::array<QString, caLookupCount>;

// Characters outside ASCII must be equal as they stand. Adding 32 is right only inside the range A
// to Z, hence the tests before it.
bool AsciiEqualNoCase(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'A' && x <= u'Z') x += 32;
        if (y >= u'A' && y <= u'Z') y += 32;
        if (x != y) return false;
    }
    return true;
}

bool HasAsciiUpper(const QString& s) {
    for (const QChar c : s)
        if (c.unicode() >= u'A' && c.unicode() <= u'Z') return true;
    return false;
}

}  // namespace

// ---- Lookup texts

QString BuildObjectSQL(int Index, bool IsEDB, int ServerVersion) {
    if (Index < 0 || Index >= caLookupCount) return {};
    // Guards the cache below. The text is returned by value, so the caller's copy stays valid
    // after the lock is released.
    static std::mutex mutex;
    static QHash<QPair<int, bool>, TLookupTexts> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find({ServerVersion, IsEDB});
    if (it == cache.end()) {
        // A miss builds the texts for all indexes of this server at once, so later lookups on it
        // are a plain read.
        TLookupTexts texts;
        for (int i = 0; i < caLookupCount; ++i) texts[i] = BuildLookup(i, IsEDB, ServerVersion);
        it = cache.insert({ServerVersion, IsEDB}, texts);
    }
    return (*it)[Index];
}

// ---- The object list narrowed by the typed prefix

TCodeAssistNarrowing CodeAssistNarrowing(const QString& Typed) {
    // Works out which part of the typed text the server can filter by. For "em_1p", e and m bring
    // the variants to 4, "_" and "1" add none, and p would make 8, so Prefix is "em_1". The four
    // forms em_1, eM_1, Em_1 and EM_1 follow, each with its upper bound. The filter is coarser
    // than the typed text: rows that do not match the rest still come.
    TCodeAssistNarrowing n;
    int variants = 1;
    for (const QChar c : Typed) {
        // Keeps to printable ASCII from blank to tilde. A text that starts outside it ends with an
        // empty prefix, no bounds and NonAscii false, so the full list is read.
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) break;
        const bool targeted = AsciiUpperTargets().contains(AsciiUpper(c));
        // Past the first character a non-ASCII one could stand for this one in a candidate.
        if (!n.Prefix.isEmpty() && targeted) break;
        const int more = IsAsciiLetter(c) ? 2 : 1;
        if (variants * more > MaxNarrowingRanges) break;
        // A first character that is such a target is still used, but the names starting outside
        // ASCII must then be read too. For "s" a name beginning with the long s could match in
        // upper case, and the TOP arm fetches it.
        if (n.Prefix.isEmpty()) n.NonAscii = targeted;
        n.Prefix += c;
        variants *= more;
    }
    if (n.Prefix.isEmpty()) return n;
    // Every case variant, as the bounds of the names that begin with it.
    QStringList forms{QString()};
    for (const QChar c : n.Prefix) {
        QStringList next;
        for (const QString& f : forms) {
            if (IsAsciiLetter(c)) {
                // Bit 0x20 is the difference between the two cases of an ASCII letter, 0x41 for A
                // and 0x61 for a. The typed case does not matter, which is needed because
                // RunCodeAssist passes its filter in upper case.
                next << f + QChar(char16_t(c.unicode() | 0x20)) << f + QChar(char16_t(c.unicode() & ~0x20));
            } else {
                next << f + c;
            }
        }
        forms = next;
    }
    for (const QString& f : forms) {
        QString upperBound = f;
        // Raising the last character by one gives the first text after all names with this
        // beginning: "em_1" up to but not including "em_2". It cannot overflow, because the prefix
        // holds nothing above 0x7E.
        upperBound.back() = QChar(char16_t(upperBound.back().unicode() + 1));
        n.Bounds << f << upperBound;
    }
    return n;
}

// True when rows read for Narrowed also contain the candidates for Typed, that is, when Narrowed
// begins Typed without regard to ASCII case. An empty Narrowed means an unfiltered list and covers
// any text; "EM" covers "emp", but "emp" does not cover "em".
bool CodeAssistCovers(const QString& Narrowed, const QString& Typed) {
    if (Narrowed.size() > Typed.size()) return false;
    for (qsizetype i = 0; i < Narrowed.size(); ++i)
        if (AsciiUpper(Narrowed[i]) != AsciiUpper(Typed[i])) return false;
    return true;
}

QString CodeAssistObjectsSQL(bool IsEDB, int ServerVersion, int Ranges, bool NonAscii) {
    // Clamped before the key is made, so that out-of-range counts share an entry with the nearest
    // valid one and cannot make the cache grow.
    Ranges = std::clamp(Ranges, 0, MaxNarrowingRanges);
    static std::mutex mutex;
    static std::map<std::tuple<int, bool, int, bool>, QString> cache;
    std::lock_guard lock(mutex);
    const auto key = std::make_tuple(ServerVersion, IsEDB, Ranges, NonAscii);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.emplace(key, BuildObjectsSQL(IsEDB, ServerVersion, Ranges, NonAscii)).first;
    return it->second;
}

// ---- The word before the caret

QString NormalizeTypedName(const QString& Name) {
    // Brings a name to the form the catalog stores: "Emp;" becomes emp, while a quoted name keeps
    // its letter case and loses its quotes. One trailing semicolon goes first, since it would
    // otherwise stay part of the name.
    QString r = Name;
    if (r.endsWith(u';')) r.chop(1);
    if (r.startsWith(u'"')) return DequoteIdent(r);
    return r.toLower();
}

// "s.t.na" gives the parts s, t and na with Typing set; "s.t." gives s and t with Typing clear, as
// the last name is finished. An empty word is one empty part being typed, which leads to the
// unfiltered list. A word that is just dots, two or more, is refused.
bool SplitCodeAssistToken(const QString& Word, TCodeAssistToken& Token) {
    Token = TCodeAssistToken();
    QString rest = Word;
    Token.Typing = !rest.endsWith(u'.');
    if (!Token.Typing) rest.chop(1);
    if (!rest.isEmpty() && rest.count(u'.') == rest.size()) return false;
    for (;;) {
        const qsizetype dot = rest.indexOf(u'.');
        if (dot < 0) break;
        // Three parts are stored and yet another dot follows, so there would be more than four.
        // Parts is cleared so that a refused word leaves no half-read result. Four parts pass here
        // but fit no pattern in DecideCodeAssist.
        if (Token.Parts.size() == 3) {
            Token.Parts.clear();
            return false;
        }
        Token.Parts.append(rest.left(dot));
        rest = rest.mid(dot + 1);
    }
    Token.Parts.append(rest);
    return true;
}

// ---- What the parts name

TCodeAssistDecision DecideCodeAssist(const std::vector<TCodeAssistPart>& Parts, const QString& Schema) {
    // Maps the sequence of kinds to a list, a schema, a table and a filter. A sequence that fits
    // none of the branches, such as a function followed by a dot, returns the decision as
    // constructed, and RunCodeAssist ends there when its List is None.
    TCodeAssistDecision d;
    // Compares the length first and then each position, so at most one branch below can match and
    // their order does not matter.
    auto kinds = [&](std::initializer_list<int> want) {
        if (Parts.size() != want.size()) return false;
        size_t i = 0;
        for (const int k : want)
            if (Parts[i++].Kind != k) return false;
        return true;
    };
    // By now the text of an alias part is the object name Resolve found for it, as written in the
    // statement. "Sales.Orders" splits at its first dot into sales and orders; a name without a
    // dot is taken from the current schema.
    auto fromAlias = [&](const QString& name) {
        const qsizetype dot = name.indexOf(u'.');
        if (dot >= 0) {
            d.Schema = NormalizeTypedName(name.left(dot));
            d.Table = NormalizeTypedName(name.mid(dot + 1));
        } else {
            d.Schema = Schema;
            d.Table = NormalizeTypedName(name);
        }
    };
    auto objects = [&](const QString& s) {
        d.List = TCodeAssistList::Objects;
        d.Schema = s;
    };
    auto columns = [&](const QString& s, const QString& t) {
        d.List = TCodeAssistList::Columns;
        d.Schema = s;
        d.Table = t;
    };
    if (kinds({capTyping})) {
        objects(Schema);
        // The filter is kept in upper case here and in the other branches. Whoever compares
        // candidates with it has to upper-case them the same way.
        d.Filter = Parts[0].Text.toUpper();
        // Keywords make sense just for a single unfinished word; after a dot a name is expected.
        d.KeyWords = true;
    } else if (kinds({capSchema})) {
        objects(Parts[0].Text);
    } else if (kinds({capTable})) {
        columns(Schema, Parts[0].Text);
    } else if (kinds({capAlias})) {
        d.List = TCodeAssistList::Columns;
        fromAlias(Parts[0].Text);
    } else if (kinds({capSchema, capTyping})) {
        objects(Parts[0].Text);
        d.Filter = Parts[1].Text.toUpper();
    } else if (kinds({capSchema, capTable})) {
        columns(Parts[0].Text, Parts[1].Text);
    } else if (kinds({capTable, capTyping})) {
        columns(Schema, Parts[0].Text);
        d.Filter = Parts[1].Text.toUpper();
    } else if (kinds({capAlias, capTyping})) {
        d.List = TCodeAssistList::Columns;
        fromAlias(Parts[0].Text);
        d.Filter = Parts[1].Text.toUpper();
    } else if (kinds({capSchema, capTable, capTyping})) {
        columns(Parts[0].Text, Parts[1].Text);
        d.Filter = Parts[2].Text.toUpper();
    }
    return d;
}

std::vector<std::pair<QString, QString>> CodeAssistAliases(const QString& EditorText) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = EditorText.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = EditorText[i];
        if (c != u'\r' && c != u'\n') continue;
        lines.append(EditorText.mid(start, i - start));
        // Skips the line feed of a CR LF pair, so the pair ends one line and not two.
        if (c == u'\r' && i + 1 < n && EditorText[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    lines.append(EditorText.mid(start));
    PrepareScript(lines, false);
    // Declared outside the try block so that the tables read before a parse error survive it. A
    // statement that is still being typed is often incomplete, so an error here is an ordinary
    // case.
    TkxParseList items, tables, orderBy;
    QStringList where, groupBy, having;
    QString viewName;
    try {
        ParseSQL(lines.join(QStringLiteral("\r\n")), items, tables, orderBy, where, groupBy, having,
                 QString(), viewName);
    } catch (const ESQLParseError&) {
        // What was read before the error still counts.
    }
    std::vector<std::pair<QString, QString>> aliases;
    aliases.reserve(tables.Count());
    // Pairs each object name with its alias in the order the parser met them. Resolve takes the
    // first match, so for a repeated alias the earlier table counts.
    for (int i = 0; i < tables.Count(); ++i)
        aliases.emplace_back(tables.GetObjectName(i), tables.GetAlias(i));
    return aliases;
}

// ---- Candidate rows

int CodeAssistObjectImage(const QString& ObjTyp) {
    // The words must stay equal to those the CASE in BuildObjectsSQL writes, or the image falls
    // back to -1. The numbers are the same ones BuildObjectListSQL takes as the kind of object.
    static const QHash<QString, int> images = {
        {QStringLiteral("TABLE"), 45},      {QStringLiteral("VIEW"), 47},
        {QStringLiteral("INDEX"), 46},      {QStringLiteral("FUNCTION"), 52},
        {QStringLiteral("TYPE"), 55},       {QStringLiteral("TRIGGER"), 57},
        {QStringLiteral("SEQUENCE"), 58},   {QStringLiteral("CONSTRAINT"), 66},
        {QStringLiteral("RULE"), 127},      {QStringLiteral("MATERIALIZED VIEW"), 61},
        {QStringLiteral("AGGREGATE"), 128}, {QStringLiteral("PROCEDURE"), 51},
        {QStringLiteral("PACKAGE"), 53},    {QStringLiteral("SYNONYM"), 60},
        {QStringLiteral("DBLINK"), 64},
    };
    return images.value(ObjTyp, -1);
}

std::vector<TCodeAssistEntry> FunctionArgumentEntries(const FncArgArray& Args) {
    std::vector<TCodeAssistEntry> entries;
    entries.reserve(Args.size());
    for (const TFuncArgument& a : Args) {
        // Arguments with a mode other than i, o or b keep -1, which is also the value for object
        // types without an image.
        int image = -1;
        if (a.strMode == u"i")
            image = 80;
        else if (a.strMode == u"o")
            image = 81;
        else if (a.strMode == u"b")
            image = 82;
        entries.push_back({a.strArgName, a.strTypeNaCon, image});
    }
    return entries;
}

namespace {

// Puts a query into the lookups' mode (parameters from the text, cached statements) and
// gives it back as it was.
class TLookupMode {
public:
    // The old settings are read in the initialiser list, before the body changes them. ParamCreate
    // must be on before SetSQL, because the lookups bind parameters that nobody declares by hand.
    explicit TLookupMode(TFDQuery& query)
        : m_query(query), m_paramCreate(query.ParamCreate()), m_cached(query.CachedStatement()) {
        m_query.SetParamCreate(true);
        m_query.SetCachedStatement(true);
    }
    // Runs on normal return and on exceptions alike. Restoring ParamCreate can throw, and an
    // exception leaving a destructor would end the program, so it is caught here.
    ~TLookupMode() {
        m_query.SetCachedStatement(m_cached);
        try {
            m_query.SetParamCreate(m_paramCreate);
        } catch (...) {
            // Only closing a result can fail here; the query stays usable.
        }
    }
    // A copy would restore the settings a second time, possibly after another user of the query
    // has changed them.
    TLookupMode(const TLookupMode&) = delete;
    TLookupMode& operator=(const TLookupMode&) = delete;

private:
    TFDQuery& m_query;
    bool m_paramCreate;
    bool m_cached;
};

// Keeps references to the request and the query, so both must outlive it. The query has to be in
// TLookupMode while it runs, and each lookup leaves it closed. The aliases are parsed at most once
// per runner, and just when a first part is neither a table nor a view.
class TLookupRunner {
public:
    TLookupRunner(const TCodeAssistRequest& request, TFDQuery& query) : m_req(request), m_query(query) {}

    // Runs an existence lookup; false when it finds nothing or does not exist on this server.
    bool Exists(int index, const QString& first, const QString* second = nullptr) {
        const QString sql = BuildObjectSQL(index, m_req.IsEDB, m_req.ServerVersion);
        if (sql.isEmpty()) return false;
        // Closed before the text changes, and again after the Eof test, so that the next lookup
        // starts from a closed query. The Params indexes are valid only after SetSQL has made the
        // parameters from the text.
        m_query.Close();
        m_query.SetSQL(sql);
        m_query.Params()[0].SetAsString(first);
        if (second) m_query.Params()[1].SetAsString(*second);
        m_query.Open();
        const bool found = !m_query.Eof();
        m_query.Close();
        return found;
    }

    // Kind of one part (-1 when nothing names it); Text becomes the alias's object name.
    int Resolve(QString& text, const QString& schema, bool firstPart) {
        // The order decides what a name means: a table or view of the schema wins over an alias of
        // the same name, an alias wins over a schema, and the other kinds come last. Text is
        // changed just in the alias case, so after -1 the caller still holds the name it passed.
        if (Exists(caLookupTable, schema, &text) || Exists(caLookupView, schema, &text)) return capTable;
        // An alias or a schema can stand only at the front of a dotted name, so later parts skip
        // both tests and the parse of the editor text.
        if (firstPart) {
            if (!m_aliasesRead) {
                m_aliases = CodeAssistAliases(m_req.EditorText);
                m_aliasesRead = true;
            }
            for (const auto& [object, alias] : m_aliases) {
                if (AsciiEqualNoCase(text, alias)) {
                    text = object;
                    return capAlias;
                }
            }
            if (Exists(caLookupSchema, text)) return capSchema;
        }
        const int ver = m_req.ServerVersion;
        const bool edb = m_req.IsEDB;
        struct TStep {
            int lookup;
            int kind;
            bool present;
        };
        // The present flags spare a round trip for kinds the server lacks, and for materialized
        // views and aggregates they are the sole version check. Materialized views answer as
        // capTable and so get a column list. The other kinds open no list in DecideCodeAssist, but
        // finding one stops the search and the second try with the lower-case name.
        const TStep steps[] = {
            {caLookupIndex, capIndex, true},
            {caLookupFunction, capFunction, true},
            {caLookupProcedure, capProcedure, edb || ver >= 110000},
            {caLookupPackage, capPackage, edb},
            {caLookupType, capType, true},
            {caLookupTrigger, capTrigger, true},
            {caLookupSequence, capSequence, true},
            {caLookupConstraint, capConstraint, true},
            {caLookupRule, capRule, true},
            {caLookupMatView, capTable, ver >= 90300},
            {caLookupAggregate, capAggregate, ver >= 90400},
            {caLookupSynonym, capSynonym, edb},
            {caLookupDBLink, capDBLink, edb},
        };
        for (const TStep& s : steps)
            if (s.present && Exists(s.lookup, schema, &text)) return s.kind;
        return -1;
    }

private:
    const TCodeAssistRequest& m_req;
    TFDQuery& m_query;
    bool m_aliasesRead = false;
    std::vector<std::pair<QString, QString>> m_aliases;
};

void OpenList(TFDQuery& query, int index, const TCodeAssistRequest& req, const QString& schema,
              const QString* table) {
    // Binds by position like Exists, with the schema first and the table second. The query stays
    // open on its first row, and closing it is left to the caller.
    query.Close();
    query.SetSQL(BuildObjectSQL(index, req.IsEDB, req.ServerVersion));
    query.Params()[0].SetAsString(schema);
    if (table) query.Params()[1].SetAsString(*table);
    query.Open();
}

// Appends the object rows; Extra: rows the caller appends after them.
void ReadObjects(TFDQuery& query, bool isEDB, int version, const QString& schema, const QString& typed,
                 QString& narrowed, std::vector<TCodeAssistEntry>& entries, size_t extra = 0) {
    // The bounds decide both the statement and the parameters: n.Bounds holds two texts per range,
    // so eight bounds ask for a statement with four ranges. Narrowed is set before the query runs
    // and names the prefix the rows are filtered by; it may be shorter than the typed text, or
    // empty.
    const TCodeAssistNarrowing n = CodeAssistNarrowing(typed);
    narrowed = n.Prefix;
    query.Close();
    query.SetSQL(CodeAssistObjectsSQL(isEDB, version, int(n.Bounds.size() / 2), n.NonAscii));
    query.ParamByName(QStringLiteral("OWNER")).SetAsString(schema);
    // Bounds come in pairs while the parameters count from 1: i = 0 fills LO1 and HI1, i = 2 fills
    // LO2 and HI2.
    for (qsizetype i = 0; i + 1 < n.Bounds.size(); i += 2) {
        query.ParamByName(QStringLiteral("LO%1").arg(i / 2 + 1)).SetAsString(n.Bounds[i]);
        query.ParamByName(QStringLiteral("HI%1").arg(i / 2 + 1)).SetAsString(n.Bounds[i + 1]);
    }
    // The statement contains :TOP only when NonAscii was asked for, so the parameter is set under
    // the same condition. The character 0x7F lies just above the printable ASCII range.
    if (n.NonAscii) query.ParamByName(QStringLiteral("TOP")).SetAsString(QString(QChar(0x7f)));
    query.Open();
    // A negative record count would turn into a huge size_t, so it is raised to 0 first.
    entries.reserve(entries.size() + size_t(std::max(query.RecordCount(), 0)) + extra);
    // The rows come grouped by ObjNo, and but for number 4 (functions, procedures, packages)
    // one type per number: one shared type text and image per group.
    QString type;
    int image = -1, number = -1;
    TFDField& nameField = query.Fields(0);
    TFDField& typeField = query.Fields(1);
    TFDField& numberField = query.Fields(2);
    for (; !query.Eof(); query.Next()) {
        const int rowNumber = numberField.AsInteger();
        // The type text is read when the number changes, and on each row of number 4, where
        // functions, procedures and packages are mixed by name. This relies on the statement's
        // order; without it the first type of a number would still be right, as the other numbers
        // have one type each.
        if (rowNumber != number || rowNumber == 4) {
            number = rowNumber;
            const QString rowType = typeField.AsString();
            if (rowType != type) {
                type = rowType;
                image = CodeAssistObjectImage(type);
            }
        }
        entries.push_back({nameField.AsString(), type, image});
    }
    query.Close();
}

}  // namespace

std::vector<TCodeAssistEntry> ReadCodeAssistObjects(TFDQuery& Query, bool IsEDB, int ServerVersion,
                                                    const QString& Schema, const QString& Typed,
                                                    QString& Narrowed) {
    // Needed because ReadObjects binds by name and the parameters come into being when the text is
    // set. The query's former settings return when this goes out of scope.
    TLookupMode mode(Query);
    std::vector<TCodeAssistEntry> entries;
    ReadObjects(Query, IsEDB, ServerVersion, Schema, Typed, Narrowed, entries);
    return entries;
}

TCodeAssistResult RunCodeAssist(const TCodeAssistRequest& Request, TFDQuery& Query, TFDQuery& KeyQuery) {
    TCodeAssistResult result;
    TCodeAssistToken token;
    if (!SplitCodeAssistToken(Request.Word, token)) return result;

    // Held in an optional so that it can be lifted for a moment further down. Both modes are
    // undone on each of the returns below, including the early ones.
    std::optional<TLookupMode> mode(std::in_place, Query);
    TLookupMode keyMode(KeyQuery);
    TLookupRunner runner(Request, Query);
    std::vector<TCodeAssistPart> parts;
    const int count = int(token.Parts.size());
    for (int i = 0; i < count; ++i) {
        QString text = token.Parts[i];
        // The word still being typed is a filter and not a name, so it is not looked up. It is the
        // last part, which makes the break the natural end of the loop.
        if (i == count - 1 && token.Typing) {
            parts.push_back({text, capTyping});
            break;
        }
        // The first part is looked up in the current schema, and later ones in the schema the
        // first part names. That uses the resolved text, so a folded name carries over: with
        // "Sales.Emp." the second lookup may run in sales.
        const QString schema = i == 0 ? Request.Schema : parts[0].Text;
        int kind = runner.Resolve(text, schema, i == 0);
        // A name typed with capitals names the folded object when nothing has the typed form.
        if (kind < 0 && !text.startsWith(u'"') && HasAsciiUpper(text)) {
            text = AsciiLower(text);
            kind = runner.Resolve(text, schema, i == 0);
        }
        // One unknown part ends the request with the result as constructed, because the parts
        // after it would have no meaning.
        if (kind < 0) return result;
        parts.push_back({text, kind});
    }

    const TCodeAssistDecision d = DecideCodeAssist(parts, Request.Schema);
    if (d.List == TCodeAssistList::None) return result;
    result.List = d.List;
    result.Typing = token.Typing;
    result.Filter = d.Filter;

    if (d.List == TCodeAssistList::Objects) {
        result.Header0 = QStringLiteral("オブジェクト名");
        result.Header1 = QStringLiteral("タイプ");
        if (d.KeyWords && Request.LeadingEntries) {
            // The callback may run statements of its own on the same query, so the query gets its
            // former settings back first. The mode must be set again before ReadObjects, which
            // binds parameters made from the text.
            mode.reset();  // the caller's own use of the query
            result.Entries = Request.LeadingEntries();
            mode.emplace(Query);
        }
        result.Schema = d.Schema;
        // Marks where the object rows lie between the leading entries and the keywords. With 2
        // leading entries, 30 objects and 5 keywords, ObjectsFrom is 2 and ObjectsCount is 30. The
        // count has to be taken before the keywords are appended.
        result.ObjectsFrom = result.Entries.size();
        ReadObjects(Query, Request.IsEDB, Request.ServerVersion, d.Schema, d.Filter, result.Narrowed,
                    result.Entries, d.KeyWords ? size_t(Request.KeyWords.size()) : 0);
        result.ObjectsCount = result.Entries.size() - result.ObjectsFrom;
        if (d.KeyWords) {
            const QString keyword = QStringLiteral("KEYWORD");
            for (const QString& word : Request.KeyWords) result.Entries.push_back({word, keyword, 10, true});
        }
        result.Show = !result.Entries.empty();
        return result;
    }

    OpenList(Query, caLookupColumns, Request, d.Schema, &d.Table);
    // A table without readable columns returns here, before the headers are set, with no entries.
    // List, Typing and Filter are already filled.
    if (Query.Eof()) {
        Query.Close();
        return result;
    }
    // The key is read through the second query because the first is still open on the column rows.
    // PrimaryKeys must be complete before the loop below, which looks each column up in it.
    OpenList(KeyQuery, caLookupPrimaryKey, Request, d.Schema, &d.Table);
    for (; !KeyQuery.Eof(); KeyQuery.Next()) result.PrimaryKeys.append(KeyQuery.Fields(0).AsString());
    KeyQuery.Close();

    result.Header0 = QStringLiteral("列名");
    result.Header1 = QStringLiteral("データ型");
    // The star comes first, before the columns in their table order, and has neither a type nor an
    // image.
    result.Entries.push_back({QStringLiteral("*"), QString(), -1, true});
    for (; !Query.Eof(); Query.Next()) {
        const QString name = Query.Fields(0).AsString();
        const QString type = Query.Fields(1).AsString();
        // The catalog's name of char(n) is unknown to the size routine; its display name is not.
        const QString sizeType = type == u"bpchar" ? QStringLiteral("character") : type;
        // The materialized-view branch gives 0 for the sizes it does not know; no length or
        // precision is ever 0, so 0 counts as none.
        auto sizeValue = [&](int column) {
            // The condition groups as "not NULL and zero": a NULL passes through as it is, a zero
            // becomes a null QVariant, and other values stay.
            const QVariant v = Query.Fields(column).AsVariant();
            return !v.isNull() && v.toLongLong() == 0 ? QVariant() : v;
        };
        // The scale skips the zero rule because 0 is a real scale: precision 5 and scale 0 give
        // "5,0". For a numeric column of a materialized view the precision has become null, so
        // FormatColumnSize returns an empty text before it looks at the scale.
        const QString size =
            FormatColumnSize(sizeType, sizeValue(2), sizeValue(3), Query.Fields(4).AsVariant());
        // The entry shows the type as the catalog names it, with the size in parentheses when
        // there is one: varchar with length 10 reads "varchar(10)". Columns of the primary key get
        // the image that CodeAssistObjectImage gives an index.
        result.Entries.push_back({name, size.isEmpty() ? type : type + u'(' + size + u')',
                                  result.PrimaryKeys.contains(name) ? 46 : -1});
    }
    Query.Close();
    result.Show = true;
    return result;
}
