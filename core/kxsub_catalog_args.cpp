/*
 * Reads a routine's arguments from the catalog and formats them as a list. ReadFunctionArgs runs
 * two queries on the caller's query object: the first fetches types, modes and names as CR LF
 * separated texts, which are split and matched by position, and the second resolves the type oids
 * to names. FormatFunctionArgs needs no server; it works on the filled array and relies on its
 * order and on the blnOrder marks.
 */
#include "core/kxsub_catalog.h"

#include <QStringList>

#include "core/kxsub_quote.h"
#include "platform/db/fdquery.h"

namespace {

// Each piece after one blank; a piece given with comma() after a comma instead.
class TStatement {
public:
    TStatement& operator<<(const char* piece) {
        m_text += QLatin1Char(' ');
        m_text += QString::fromUtf8(piece);
        return *this;
    }
    // For the next select column. It returns the statement, so the rest of a CASE can follow with
    // <<.
    TStatement& comma(const char* piece) {
        m_text += QLatin1Char(',');
        m_text += QString::fromUtf8(piece);
        return *this;
    }
    const QString& Text() const { return m_text; }

private:
    QString m_text;
};

QStringList Lines(const QString& text) {
    // split() turns an empty text into one empty entry; without this test a routine with no
    // arguments would get one argument of type oid 0.
    if (text.isEmpty()) return {};
    return text.split(QStringLiteral("\r\n"));
}

// Leaves the query with parameter creation as it found it.
class TParamCreateScope {
public:
    explicit TParamCreateScope(TFDQuery& query) : m_query(query), m_was(query.ParamCreate()) {
        query.SetParamCreate(true);
    }
    // Runs on an exception as well, so a server error does not leave the caller's query changed.
    ~TParamCreateScope() { m_query.SetParamCreate(m_was); }

private:
    TFDQuery& m_query;
    bool m_was;
};

QString ArgumentsSQL(int serverVersion) {
    TStatement s;
    s << "SELECT Prc.oid";
    // proallargtypes is null when all arguments are inputs, and proargtypes then holds the whole
    // list. The separators are real CR LF characters in the SQL text, the same ones Lines splits
    // at.
    s.comma("       CASE") << "         WHEN Prc.proallargtypes IS NULL"
                           << "           THEN  array_to_string(Prc.proargtypes, '\r\n')"
                           << "         ELSE    array_to_string(Prc.proallargtypes, '\r\n')"
                           << "       END AS AryType";
    s.comma("       CASE") << "         WHEN Prc.proargmodes IS NULL THEN ''"
                           << "         ELSE array_to_string(Prc.proargmodes, '\r\n')"
                           << "       END AS AryMode";
    s.comma("       CASE") << "         WHEN Prc.proargnames IS NULL THEN ''"
                           << "         ELSE array_to_string(Prc.proargnames, '\r\n')"
                           << "       END AS AryNm";
    // aggnumdirectargs and aggkind exist from PostgreSQL 9.4 on. For older servers a constant 0
    // stands in for the first, and AggKind is not selected at all.
    if (serverVersion < 90400) {
        s.comma("       0                                     AS OrderNum");
        s << "FROM   pg_proc           AS Prc";
    } else {
        s.comma("       COALESCE(Agr.aggnumdirectargs, 0)     AS OrderNum");
        // An ordered-set aggregate may have no direct argument: its kind tells it from others.
        s.comma("       COALESCE(Agr.aggkind, 'n')            AS AggKind");
        s << "FROM   pg_proc           AS Prc"
          << "LEFT JOIN pg_aggregate   AS Agr"
          << " ON  Prc.oid             =   Agr.aggfnoid";
    }
    s << "WHERE  Prc.oid = :OID"
      << "ORDER"
      << "BY     Prc.proname";
    return s.Text();
}

// Builds one SELECT per argument. A count of 2 gives two of them with the parameters :OID0 and
// :OID1 and the constants 0 and 1 as ArgNo. UNION ALL keeps each row, and ArgNo, not the row
// order, tells where it belongs. Zero gives an empty text, which the caller avoids running.
QString ArgumentTypesSQL(int count) {
    QString sql;
    for (int i = 0; i < count; ++i) {
        if (i > 0) sql += QStringLiteral(" UNION ALL");
        sql += QStringLiteral(
            " SELECT NA.nspname"
            "      , TY.typname"
            "      , format_type(TY.oid, null)"
            "      , ");
        sql += QString::number(i);
        sql += QStringLiteral(
            " AS ArgNo"
            " FROM pg_type TY"
            " LEFT JOIN pg_namespace NA ON TY.typnamespace = NA.oid"
            " WHERE TY.oid = :OID");
        sql += QString::number(i);
    }
    return sql;
}

}  // namespace

bool ReadFunctionArgs(unsigned Oid, TFDQuery& Query, FncArgArray& Args, int ServerVersion) {
    // Has to stand before the first SetSQL, as the parameters looked up by name below are created
    // from the text.
    TParamCreateScope paramCreate(Query);
    Args.clear();

    QStringList types, modes, names;
    int directArgs = 0;
    bool orderedSet = false;
    Query.Close();
    Query.SetSQL(ArgumentsSQL(ServerVersion));
    Query.ParamByName(QStringLiteral("OID")).SetAsLargeInt(qint64(Oid));
    Query.Open();
    if (!Query.Eof()) {
        types = Lines(Query.FieldByName(QStringLiteral("AryType")).AsString());
        modes = Lines(Query.FieldByName(QStringLiteral("AryMode")).AsString());
        names = Lines(Query.FieldByName(QStringLiteral("AryNm")).AsString());
        directArgs = Query.FieldByName(QStringLiteral("OrderNum")).AsInteger();
        // The column is selected only from 90400 on; without it orderedSet stays false.
        if (TFDField* kind = Query.FindField(QStringLiteral("AggKind"))) {
            const QString k = kind->AsString();
            // "o" is an ordered-set aggregate and "h" a hypothetical-set one.
            orderedSet = k == QLatin1String("o") || k == QLatin1String("h");
        }
    }
    Query.Close();

    Args.resize(types.size());
    for (qsizetype i = 0; i < types.size(); ++i) {
        TFuncArgument& a = Args[i];
        a.intOid = types[i].toUInt();
        // An empty mode list means that all arguments are inputs.
        a.strMode = i < modes.size() ? modes[i] : QStringLiteral("i");
        // Arguments after the direct ones are the aggregated ones. percentile_cont(float8 ORDER BY
        // float8) has one direct argument, so index 0 is direct and index 1 is marked.
        a.blnOrder = orderedSet && i >= directArgs;
        if (!a.blnOrder && i < names.size()) a.strArgName = names[i];
    }

    if (!Args.empty()) {
        Query.SetSQL(ArgumentTypesSQL(int(Args.size())));
        // Two arguments of the same type are bound separately, so each gets its own row.
        for (qsizetype i = 0; i < qsizetype(Args.size()); ++i)
            Query.ParamByName(QStringLiteral("OID") + QString::number(i))
                .SetAsLargeInt(qint64(Args[i].intOid));
        Query.Open();
        for (; !Query.Eof(); Query.Next()) {
            const int n = Query.FieldByName(QStringLiteral("ArgNo")).AsInteger();
            if (n < 0 || n >= int(Args.size())) continue;
            TFuncArgument& a = Args[n];
            // Read by position: the order must match the select list in ArgumentTypesSQL.
            a.strSchema = Query.Fields(0).AsString();
            a.strTypeNaOri = Query.Fields(1).AsString();
            a.strTypeNaCon = Query.Fields(2).AsString();
        }
        Query.Close();
    }
    return true;
}

QString FormatFunctionArgs(const FncArgArray& Args, unsigned char Selection, const QString& Schema) {
    QString modes;
    switch (Selection) {
        case ArgSelIn:
            modes = QStringLiteral("i");
            break;
        case ArgSelOut:
            modes = QStringLiteral("o");
            break;
        case ArgSelInOut:
            modes = QStringLiteral("b");
            break;
        case ArgSelVariadic:
            modes = QStringLiteral("v");
            break;
        case ArgSelTable:
            modes = QStringLiteral("t");
            break;
        case ArgSelInput:
            modes = QStringLiteral("ibv");
            break;
        case ArgSelAll:
            modes = QStringLiteral("iobvt");
            break;
        default:
            // An unknown selection leaves modes empty, so only aggregated arguments are written.
            break;
    }
    QString text;
    bool orderWritten = false;
    for (const TFuncArgument& a : Args) {
        if (a.blnOrder) {
            // The first aggregated argument opens the ORDER BY part and later ones follow a comma.
            // With no direct argument before it, the result starts with a blank.
            text += orderWritten ? QStringLiteral(",") : QStringLiteral(" ORDER BY ");
            orderWritten = true;
            text += QuoteRawIdent(a.strTypeNaOri);
            continue;
        }
        // The length test is needed because contains() finds an empty text in any string and would
        // also accept "ib" within "ibv".
        if (a.strMode.size() != 1 || !modes.contains(a.strMode)) continue;
        // Looks at the text and not the index, so skipped arguments leave no stray comma: int4 in,
        // text out, int4 in under ArgSelInput gives two types and one comma.
        if (!text.isEmpty()) text += QLatin1Char(',');
        if (a.strSchema != QLatin1String("pg_catalog") && a.strSchema != Schema)
            text += QuoteRawIdent(a.strSchema) + QLatin1Char('.');
        text += QuoteRawIdent(a.strTypeNaOri);
    }
    return text;
}
