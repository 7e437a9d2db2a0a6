#pragma once
// The lexical pieces of SQL text: what the text routines skip over, and the text as tokens.

#include <QString>

#include <vector>

namespace fdlex {

bool IsIdentStart(QChar c);
bool IsIdentChar(QChar c);  // letters, digits, "_" and "$"

// Index just past a quoted run that starts at `i` (the opening quote); a doubled quote stays inside.
qsizetype SkipQuoted(const QString& s, qsizetype i, QChar quote, bool backslashEscapes);
// Index just past a (nested) /* */ comment that starts at `i`.
qsizetype SkipBlockComment(const QString& s, qsizetype i);
// Index just past a $tag$…$tag$ body that starts at `i`, or i + 1 when no tag starts there.
qsizetype SkipDollarBody(const QString& s, qsizetype i);

// One piece of SQL text; blanks give none, and comments only when asked for.
struct TToken {
    enum TType {
        Word,        // key word or plain identifier, Text upper-cased
        QuotedName,  // "…"
        String,      // '…' or E'…'
        Dollar,      // $tag$…$tag$, or a lone "$"
        Number,
        Open,    // (
        Close,   // )
        Symbol,  // any other character, Text holding it
        Comment  // -- … (with its line end) or /* … */
    } Type;
    QString Text;
    qsizetype Pos, End;  // the piece is s.mid(Pos, End - Pos)
};
std::vector<TToken> Tokens(const QString& s, bool comments = false);

// The piece at or after `i`, for reading long text piece by piece: blanks (and comments, unless
// asked for) are passed over, Type, Pos and End are set and Text is left empty, and `i` moves
// past the piece; false at the end of s.
bool NextToken(const QString& s, qsizetype& i, TToken& token, bool comments = false);

// How a statement stands to the transaction it is sent in. The one list of the statements
// that need a rule of their own; everything else is Plain.
enum class TTransactionRule {
    Plain,
    // Controls the transaction itself: BEGIN, START TRANSACTION, COMMIT, END, ROLLBACK (also
    // ROLLBACK TO and ROLLBACK PREPARED), ABORT, SAVEPOINT, RELEASE, PREPARE TRANSACTION,
    // COMMIT PREPARED.
    Control,
    // Refused by the server inside a transaction block: VACUUM, CREATE/DROP DATABASE,
    // CREATE/DROP TABLESPACE, ALTER SYSTEM, ALTER DATABASE … SET TABLESPACE, the CONCURRENTLY
    // forms of CREATE INDEX, DROP INDEX, REINDEX and DETACH PARTITION, REINDEX SCHEMA,
    // DATABASE and SYSTEM, CLUSTER of every table, DISCARD ALL, CREATE and DROP SUBSCRIPTION.
    OutsideBlock,
};
// From the statement's words; comments, letter case and literals do not count.
TTransactionRule TransactionRuleOf(const QString& sql);

}  // namespace fdlex
