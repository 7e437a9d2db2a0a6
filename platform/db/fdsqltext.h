#pragma once
// Text checks the layer makes on a statement before and after sending it. No server needed.

#include <QString>
#include <QStringList>

// The first key word of a statement, upper-cased, after blanks, comments and opening
// parentheses; empty when there is none.
QString FDFirstKeyword(const QString& sql);

// The kind of a statement, from its first key word after blanks, comments and opening
// parentheses; a leading WITH list is passed over to the statement it belongs to.
enum class TFDCommandKind {
    Unknown,  // empty text
    Select,   // SELECT (not SELECT … INTO), VALUES, TABLE, SHOW, EXPLAIN
    Other,
    Insert,
    Update,
    Delete,
    Merge,
    Create,  // CREATE, and SELECT … INTO, which creates a table
    Alter,
    Drop,
    Commit,    // COMMIT, END
    Rollback,  // ROLLBACK, ABORT
};

// The kind of a statement text; no server needed.
TFDCommandKind FDCommandKindOf(const QString& sql);

// True when the statement is a query that returns rows: SELECT, VALUES, TABLE or WITH, without
// SELECT … INTO and without a data-modifying WITH part.
bool FDIsQuery(const QString& sql);

// True when the statement can stand inside DECLARE … CURSOR: a query (SELECT, VALUES, TABLE,
// WITH) without a locking clause (FOR UPDATE/SHARE …), without SELECT … INTO and without a
// data-modifying WITH part. When in doubt the answer is false.
bool FDCanDeclareCursor(const QString& sql);

// The statement without the ";" characters that end it (comments after them stay).
QString FDWithoutTrailingSemicolons(const QString& sql);

// The query of a held cursor whose rows are read before the transaction that declared it
// ends: the statement as a materialised WITH item. Storing the rest of the rows at COMMIT then
// reads on from the rows already computed instead of running the statement again, so
// volatile functions run once for each row. Trailing ";" are dropped, and the closing line
// end ends a trailing "--" comment. materializedKeyword: the server knows AS MATERIALIZED
// (12 and later; before, every WITH item is materialised). prefixLength receives the code
// points before the statement.
QString FDMaterialisedQuery(const QString& sql, bool materializedKeyword, int* prefixLength);

// 1-based code point of the first NUL character of text; 0 when it has none.
int FDNulPosition(const QString& text);

// Maps an error position reported for the text that was sent back into the caller's text.
// sent = prefix + translated, where translated is userSQL with :NAME replaced by $n
// (names[n-1]); prefixLength counts the prefix's code points. Positions are 1-based code
// points; the result is 0 when the position lies in the prefix or is 0.
int FDMapErrorPosition(const QString& userSQL, const QString& translated, const QStringList& names,
                       int prefixLength, int sentPosition);
