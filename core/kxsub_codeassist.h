#pragma once
// Code completion against the catalog: the lookup texts, the split of the word before the
// caret, what each part names, and the candidate rows of the popup.
//
// The popup driver reads the word before the caret from the editor and calls
// RunCodeAssist once; the result says whether anything is to be shown, under which column
// headers, and holds the rows in order. The driver then creates the popup, adds the rows,
// hands Filter to it when Typing is set, and shows it (or accepts a single visible row).
// Lookup errors are not caught here: they reach the caller.

#include <functional>
#include <vector>

#include <QString>
#include <QStringList>

#include "core/kxsub_catalog.h"

class TFDQuery;

// ---- Lookup texts

// Lookups 0 to 15 test whether an object of one kind and name exists in a schema (parameters
// in this order: the schema :OWNER, then the name; lookup 2 takes only the schema name
// :SCHNM); 16 lists all objects of schema :OWNER (ObjNm, ObjTyp, ObjNo); 17 lists the columns
// of table :TBLNM in schema :OWNER; 18 its primary-key columns.
enum : int {
    caLookupTable = 0,
    caLookupView = 1,
    caLookupSchema = 2,
    caLookupIndex = 3,
    caLookupFunction = 4,
    caLookupType = 5,
    caLookupTrigger = 6,
    caLookupSequence = 7,
    caLookupConstraint = 8,
    caLookupRule = 9,
    caLookupMatView = 10,
    caLookupAggregate = 11,
    caLookupProcedure = 12,
    caLookupPackage = 13,
    caLookupSynonym = 14,
    caLookupDBLink = 15,
    caLookupObjects = 16,
    caLookupColumns = 17,
    caLookupPrimaryKey = 18,
    caLookupCount = 19,
};

// The text of one lookup for a server version (major * 10000 + minor * 100 + patch) and the
// EDB flag; empty for a lookup that does not exist on that server, and for an index outside
// 0..18. The texts are made once per (version, EDB) pair and kept.
QString BuildObjectSQL(int Index, bool IsEDB, int ServerVersion);

// ---- The word before the caret

// Drops one trailing ";", then lower-cases the name (locale-aware) unless it begins with a
// double quote, in which case it is dequoted instead.
QString NormalizeTypedName(const QString& Name);

// The word split at its dots. Typing is set when the word does not end with "." (its last
// part is being typed). Parts holds one to four parts; an empty word gives one empty part.
struct TCodeAssistToken {
    QStringList Parts;
    bool Typing = false;
};

// Splits the word before the caret. False (nothing to show) for a word of dots only and for
// a word with more than three dots once a trailing one is dropped.
bool SplitCodeAssistToken(const QString& Word, TCodeAssistToken& Token);

// ---- What the parts name

// Part kinds.
enum : int {
    capSchema = 0,
    capTable = 1,  // table, view or materialized view
    capAlias = 2,  // alias of a table of the editor's statement
    capIndex = 3,
    capFunction = 4,
    capType = 5,
    capTrigger = 6,
    capSequence = 7,
    capConstraint = 8,
    capRule = 9,
    capAggregate = 11,
    capProcedure = 12,
    capPackage = 13,
    capSynonym = 14,
    capDBLink = 15,
    capTyping = 16,  // the word being typed
};

struct TCodeAssistPart {
    QString Text;  // as resolved: lower-cased when only that form was found; for an alias its object name
    int Kind = -1;
};

enum class TCodeAssistList { None, Objects, Columns };

// What to list: objects of Schema, or the columns of Schema.Table; Filter is the upper-cased
// typed word (empty when none is typed); KeyWords adds the editor's key words.
struct TCodeAssistDecision {
    TCodeAssistList List = TCodeAssistList::None;
    QString Schema;
    QString Table;
    QString Filter;
    bool KeyWords = false;
};

// The decision from the resolved parts and the default schema; List None shows nothing.
TCodeAssistDecision DecideCodeAssist(const std::vector<TCodeAssistPart>& Parts, const QString& Schema);

// The aliases of the editor's text: the text cleaned of comments (not cut), then read by the
// tolerant statement parser; parser errors are ignored. Pairs of (object name, alias).
std::vector<std::pair<QString, QString>> CodeAssistAliases(const QString& EditorText);

// ---- Candidate rows

struct TCodeAssistEntry {
    QString Caption;  // first column
    QString SubItem;  // second column
    int ImageIndex = -1;
    bool AsIs = false;  // inserted as it stands (key words, "*"), not quoted as a name
};

// Image of an object-list row by its ObjTyp word (TABLE 45, VIEW 47 ...); -1 for others.
int CodeAssistObjectImage(const QString& ObjTyp);

// Rows for routine arguments: caption the name, sub-item the display type, image 80 for
// mode "i", 81 "o", 82 "b", -1 otherwise.
std::vector<TCodeAssistEntry> FunctionArgumentEntries(const FncArgArray& Args);

struct TCodeAssistRequest {
    QString Word;    // the word before the caret
    QString Schema;  // the connection's default schema
    int ServerVersion = 0;
    bool IsEDB = false;
    QString EditorText;    // the editor's whole text, for aliases; read only when needed
    QStringList KeyWords;  // the editor's key-word list (sub-item "KEYWORD", image 10)
    // Called only for a single word being typed (the objects-and-key-words case); its rows
    // come before the objects. The driver passes the arguments of the routine being edited
    // here (FunctionArgumentEntries of ReadFunctionArgs). It may use the lookup query.
    std::function<std::vector<TCodeAssistEntry>()> LeadingEntries;
};

// ---- The object list narrowed by the typed prefix

// How far a typed prefix narrows the object statement. A candidate matches a prefix when,
// both upper-cased, it begins with it; Prefix is the leading part of the typed text whose
// ASCII case variants (Bounds: the lower and upper bound of each, in pairs) hold every
// candidate that begins otherwise than with a non-ASCII character, and NonAscii adds the
// names that begin with one (some of which upper-case to ASCII letters). Prefix stops before
// a character that is not printable ASCII, before a letter that some non-ASCII character
// upper-cases to (past the first), and when one more letter would pass four variants. An
// empty Prefix: no narrowing.
struct TCodeAssistNarrowing {
    QString Prefix;
    QStringList Bounds;
    bool NonAscii = false;
};
TCodeAssistNarrowing CodeAssistNarrowing(const QString& Typed);

// True when a list fetched narrowed by Narrowed holds every candidate that Typed matches:
// Narrowed is empty, or Typed begins with it, ASCII case ignored.
bool CodeAssistCovers(const QString& Narrowed, const QString& Typed);

// The statement of an object list: the rows of lookup 16 (ObjNm, ObjTyp, ObjNo) in its order,
// from one scan of pg_class for its kinds and without the joins that give no column. Ranges
// (0 to 4) adds the conditions of that many bound pairs :LO1, :HI1 ... on each name, NonAscii
// the condition name >= :TOP (names from DEL on); both only narrow the list.
QString CodeAssistObjectsSQL(bool IsEDB, int ServerVersion, int Ranges = 0, bool NonAscii = false);

// The object rows of Schema that the typed prefix Typed may match, narrowed as far as it
// allows: caption ObjNm, sub-item ObjTyp, image by ObjTyp. Narrowed is the part the statement
// was narrowed by. The query is used as the lookups use it and given back as it was.
std::vector<TCodeAssistEntry> ReadCodeAssistObjects(TFDQuery& Query, bool IsEDB, int ServerVersion,
                                                    const QString& Schema, const QString& Typed,
                                                    QString& Narrowed);

struct TCodeAssistResult {
    bool Show = false;  // false: nothing to show, create no popup
    TCodeAssistList List = TCodeAssistList::None;
    QString Header0;  // "オブジェクト名" or "列名"
    QString Header1;  // "タイプ" or "データ型"
    std::vector<TCodeAssistEntry> Entries;
    QStringList PrimaryKeys;  // key column names of a column list
    bool Typing = false;      // hand Filter to the popup
    QString Filter;
    // An object list: its schema, the part of Filter its statement was narrowed by, and where
    // its rows are among Entries (after the leading rows, before the key words).
    QString Schema;
    QString Narrowed;
    size_t ObjectsFrom = 0;
    size_t ObjectsCount = 0;
};

// Runs the whole chain: split, lookups on Query (its text and parameters are replaced; it
// joins the connection's statement cache), the decision, and the object or column list; the
// primary-key lookup runs on KeyQuery (same connection). Database errors propagate.
TCodeAssistResult RunCodeAssist(const TCodeAssistRequest& Request, TFDQuery& Query, TFDQuery& KeyQuery);
