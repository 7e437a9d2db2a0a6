#pragma once
// The lexical pieces of SQL text that the layer's text routines skip over.

#include <QString>

namespace fdlex {

bool IsIdentStart(QChar c);
bool IsIdentChar(QChar c);  // letters, digits, "_" and "$"

// Index just past a quoted run that starts at `i` (the opening quote); a doubled quote stays inside.
qsizetype SkipQuoted(const QString& s, qsizetype i, QChar quote, bool backslashEscapes);
// Index just past a (nested) /* */ comment that starts at `i`.
qsizetype SkipBlockComment(const QString& s, qsizetype i);
// Index just past a $tag$…$tag$ body that starts at `i`, or i + 1 when no tag starts there.
qsizetype SkipDollarBody(const QString& s, qsizetype i);

}  // namespace fdlex
