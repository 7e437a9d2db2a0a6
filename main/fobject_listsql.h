#pragma once
// The connection window's object list without the window: the statement of a tree node (select
// list, the catalog builder's FROM and WHERE texts, schema condition and name pattern as bound
// $n values), its column layout, and the rules that turn a result row into the list row's
// caption, image and sub-items. Nothing here talks to a server; the window runs the statement,
// reads the type map and the sequence values, and copies what these routines give.

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "core/kxsub_kinds.h"
#include "platform/ui/listview.h"

// ---- The node

// Kind K and schema S of a tree node. K is a kind's type name ("TABLE" ...) or "%" for every
// kind; Schema is a schema name, matched literally, or empty for every schema.
struct TObjectListNode {
    QString Kind;
    QString Schema;
};

// K and S of the selected node, or nothing when the node lists nothing (the root while
// ShowLevel0 is off, a level-1 node while ShowLevel1 is off). Level 0 is the root; SchemaFirst
// is the schema -> kind order; NodeText and ParentText are the texts of the node and its parent.
// LoginSchema is the dequoted login schema, taken for the root and the kind nodes when Disp is 1.
std::optional<TObjectListNode> ObjectListNode(int Level, bool SchemaFirst, const QString& NodeText,
                                              const QString& ParentText, int Disp, const QString& LoginSchema,
                                              bool ShowLevel0, bool ShowLevel1);

// ---- The statement

struct TObjectListInput {
    TObjectListNode Node;
    int Disp = 0;               // 0 all schemas, 1 the login schema, 2 the chosen schemas
    QStringList ChosenSchemas;  // the tree's chosen list (filter 2), one name an entry
    QString FindText;           // the find box's text; empty when the box is off or ignored
    bool TreeData = false;      // detailed lists for kind nodes
    bool FindAuto = false;      // wrap a find text without "%" in "%"
    int DBVer = 0;              // major * 10000 + minor * 100 + patch
    bool IsEDB = false;
    QString DatabaseName;  // the connection's database (detailed TABLE and INDEX lists)
};

enum class TObjectListShape : quint8 {
    Detailed,  // one kind, TreeData on
    Plain,     // one kind, TreeData off
    Combined,  // every kind, one UNION ALL
};

struct TObjectListColumn {
    QString Caption;
    QString WidthName;  // the GUI\OBJECT value the width is read from and saved under
    int DefaultWidth = 100;
    TAlignment Alignment = TAlignment::taLeftJustify;
};

struct TObjectListSQL {
    QString SQL;            // empty when the node's kind has no list
    QStringList Values;     // bound values of $1, $2 ... in that order
    QString ViewType;       // FViewType: the kind's type name, or "SOURCE"
    QString TreeDispState;  // g_TreeDispState: K
    TObjectListShape Shape = TObjectListShape::Plain;
    bool TreeData = false;         // the input's TreeData (the combined list's two layouts)
    TObjectKind Kind = okUnknown;  // the listed kind; okUnknown for the combined list
    bool NeedsTypeMap = false;     // routines are listed: read the type map before the rows
    std::vector<TObjectListColumn> Columns;
};

// The list statement of a node. A kind name that is none of the fourteen listed kinds gives an
// empty SQL and no columns.
TObjectListSQL BuildObjectListStatement(const TObjectListInput& Input);

// The name pattern bound for the find text: "%" for an empty (or blank) text; with FindAuto a
// text without "%" is wrapped in "%"; otherwise the trimmed text as typed. Letter case is left
// to the server.
QString ObjectListNamePattern(const QString& FindText, bool FindAuto);

// A schema name as a LIKE pattern that matches exactly that name: "\", "_" and "%" escaped.
// "pg_temp" and "pg_toast_temp" (the tree's groups of temporary schemas) get a trailing "%".
QString ObjectListSchemaPattern(const QString& Schema);

// The find history after a search for Text (untrimmed, compared case-sensitively): Text moved
// or inserted to the top, at most 20 entries kept.
QStringList UpdateFindHistory(const QStringList& Items, const QString& Text);

// The type map statement (one row a type: oid, name, schema).
QString ObjectListTypeMapSQL();
// The name and schema of the one type whose oid is bound as $1 (a type the map misses).
QString ObjectListTypeLookupSQL();

// The per-row query of the detailed SEQUENCE list: six fields (last value, minimum, maximum,
// increment, "YES"/"NO" cycling, cache). From 100000 it reads pg_sequences with the schema and
// the name bound as $1 and $2; older servers read the sequence relation, named by QuoteRawIdent.
struct TBoundSQL {
    QString SQL;
    QStringList Values;
};
TBoundSQL SequenceValuesSQL(const QString& Schema, const QString& Name, int DBVer);

// ---- Rows

// What a result field adds to the row's sub-items.
enum class TFieldRule : quint8 {
    Text,            // the field's text
    Skip,            // nothing
    Size,            // FormatObjectSizeKB of the text
    ArgTypes,        // the argument types, converted with the type map (the "引数" column)
    Signature,       // the call signature from the argument types and this field's modes
    TriggerTiming,   // TriggerTiming of tgtype
    TriggerEvents,   // TriggerEvents of tgtype
    SequenceValues,  // six sub-items: the values of the per-row sequence query
    EmptyThenText,   // an empty sub-item, then the field's text
};

// The rules of the fields from field 2 on (index 0 is field 2) for a row of kind RowKind (the
// kind of the row's field 0) in the list of Sql; a field past the end of the vector is Text.
std::vector<TFieldRule> ObjectListFieldRules(const TObjectListSQL& Sql, TObjectKind RowKind);

// A relation size in bytes (as text) in KB: the 64-bit integer divided by 1024, with ","
// between groups of three digits; 0 for a text that is no integer.
QString FormatObjectSizeKB(const QString& Bytes);

// Timing of a trigger from pg_trigger.tgtype: "BEFORE", "INSTEAD" or "AFTER"; empty for a text
// that is no integer.
QString TriggerTiming(const QString& TgType);
// Events of a trigger from tgtype: "INSERT", "UPDATE", "DELETE", "TRUNCATE", those it has, in
// this order, joined by ", ".
QString TriggerEvents(const QString& TgType);

// The type map: type oid -> name and schema.
struct TTypeName {
    QString Name;
    QString Schema;
};
using TTypeMap = QHash<quint32, TTypeName>;

// Looks one type up that the map misses (a type made after the map was read); nothing when the
// server does not know it either.
using TTypeLookup = std::function<std::optional<TTypeName>(quint32 Oid)>;

// The argument types of a routine: OID texts one a line (CR LF) as the list statements select
// them. Display: names joined by ",", qualified by "schema." unless the schema is pg_catalog or
// LoginSchema. A missing OID is looked up once through Lookup (the answer is kept in Map); an
// unknown type shows its OID.
QString RoutineArgTypes(const QString& AryType, TTypeMap& Map, const QString& LoginSchema,
                        const TTypeLookup& Lookup = {});
// The call signature: the same types without the results (modes "o" and "t" in AryMode, one a
// line), each name through QuoteRawIdent, qualified by its schema under the same rule.
QString RoutineSignature(const QString& AryType, const QString& AryMode, TTypeMap& Map,
                         const QString& LoginSchema, const TTypeLookup& Lookup = {});

// One list row made from a result row.
struct TObjectListRow {
    QString Caption;
    int ImageIndex = okUnknown;
    QStringList SubItems;
};

// Asks for the six values of one sequence; nothing when its query failed (six empty cells).
using TSequenceValues = std::function<std::optional<QStringList>(const QString& Schema, const QString& Name)>;

// The list row of Fields (the texts of one result row, NULL as empty) under the rules of
// ObjectListFieldRules. The type map serves the routine rows; Sequence the detailed SEQUENCE
// list (without it those cells stay empty).
TObjectListRow ObjectListRow(const TObjectListSQL& Sql, const QStringList& Fields, TTypeMap& Map,
                             const QString& LoginSchema, const TTypeLookup& Lookup = {},
                             const TSequenceValues& Sequence = {});

// The same for every row of one fill, with the rules of each row kind worked out once. Sql and
// Map must outlive it.
class TObjectListRowBuilder {
public:
    TObjectListRowBuilder(const TObjectListSQL& Sql, TTypeMap& Map, const QString& LoginSchema,
                          TTypeLookup Lookup = {}, TSequenceValues Sequence = {});
    TObjectListRowBuilder(const TObjectListRowBuilder&) = delete;
    TObjectListRowBuilder& operator=(const TObjectListRowBuilder&) = delete;
    TObjectListRow Row(const QStringList& Fields);

private:
    const TObjectListSQL& m_sql;
    TTypeMap& m_map;
    QString m_loginSchema;
    TTypeLookup m_lookup;
    TSequenceValues m_sequence;
    QHash<int, std::vector<TFieldRule>> m_rules;
    // The kind of the row before, with its rules: rows of one kind come in runs.
    QString m_lastKindText;
    TObjectKind m_lastKind = okUnknown;
    const std::vector<TFieldRule>* m_lastRules = nullptr;
};
