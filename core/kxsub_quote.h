#pragma once
// Quoting of SQL identifiers and string literals.
//
// Identifiers: with GlobalOption.UseLowerName on every name is double-quoted; with it off a
// name stays bare only when it is a plain lower-case identifier (^[a-z_][a-z0-9_$]*$) that is
// no key word of any supported server (IdentKeywords), and the empty name stays empty. A name
// that begins with a double quote or holds a dot followed by a quoted part is passed through
// only when the whole text is one valid quoted identifier or a dotted chain of quoted or plain
// parts; any other text is quoted whole. This is the rule for text a user typed; a name read
// from the catalog or a result's column description goes through QuoteRawIdent. A text that holds "(", ")", "（", "）", a blank, "@",
// "=" or U+F8F3 is always quoted. A qualified name given as one argument is one identifier:
// quote each part, or use QuoteIdentList.
//
// Literals are single-quoted with inner single quotes doubled, nothing else escaped: every
// connection runs with standard_conforming_strings on.

#include <QString>
#include <QStringList>

// Stands for a blank while QuoteIdentList splits a list; QuoteIdent treats it like a blank.
inline constexpr char16_t BlankPlaceholder = u'\uF8F3';

// The identifier, double-quoted (inner double quotes doubled) when needed, else unchanged.
QString QuoteIdent(const QString& Name);
// Same, with the option given instead of read from GlobalOption.UseLowerName.
QString QuoteIdent(const QString& Name, bool UseLowerName);

// A raw name read from the catalog or from a result's column description, never SQL text:
// always double-quoted, inner double quotes doubled, whatever it looks like and whatever the
// options. An empty name gives "" (which the server refuses, as it should).
QString QuoteRawIdent(const QString& Name);

// The SQL string literal of S: a single quote before and after it, inner single quotes doubled.
QString QuoteLiteral(const QString& S);

// Quotes each name of a list. With IsCommaText the text is a comma list (Delimiter ignored);
// else the first character of Delimiter separates the parts of a qualified name, and a text
// without it comes back unchanged and unquoted (an unqualified type name passes as written).
// Items end at the separator or a control character; an item that begins with a double quote
// is read up to its closing quote and dequoted before it is quoted again.
QString QuoteIdentList(const QString& Text, bool IsCommaText, const QString& Delimiter);

// True when S holds, anywhere, a character followed by a dot and a double-quoted part of one
// or more characters.
bool IsQualifiedQuoted(const QString& S);

// When S begins with a double quote: the text up to the closing quote, with each pair of
// quotes inside made single (what follows is dropped; without a closing quote, to the end).
// Otherwise S unchanged.
QString DequoteIdent(const QString& S);

// When S is not empty and begins and ends with a double quote: the text between them (pairs
// inside stay pairs; a lone double quote gives the empty string). Otherwise S unchanged.
QString StripQuotes(const QString& S);

// The key words that a bare identifier cannot be (reserved, type or function name, and column
// name words) on any server version the program connects to, lower case, sorted.
const QStringList& IdentKeywords();
bool IsIdentKeyword(const QString& Word);
