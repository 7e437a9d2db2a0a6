#pragma once
// The SQL formatter: lays SQL statements and procedural blocks out by GlobalFormatOption.
//
// Clauses of SELECT, INSERT, UPDATE and DELETE start new lines with their clause word in a keyword
// column of six characters; items, conditions and AND/OR are placed by ItemReturn, CommaPos and
// AndPos; block words (DECLARE, BEGIN, IF, LOOP, EXCEPTION, END …) indent by Indent; key words of
// the built-in list and other words change case by ReserveTrans and ItemTrans.
//
// The text is read as PostgreSQL tokens: no blank is ever written inside an operator ("@>", "!=",
// "~*"), a number ("1.5e-3"), a string (backslash escapes of E'…' honoured), a quoted identifier or a
// comment (block comments nest), and every token of the input reaches the output in order. A
// dollar-quoted string or body, and a literal continued on a later line, are one token each and
// are copied byte for byte. Case conversion touches ASCII letters only, as the server folds names.
// Settings are read at each call; nothing here fails.

#include <QString>

// SQL laid out by the current GlobalFormatOption.
QString FormatSQL(const QString& SQL);

// Word in the case that ReserveTrans gives key words: 0 upper, 1 lower, 2 as written.
QString ApplyKeywordCase(const QString& Word);

// Word in its case for the formatter: a built-in key word by ReserveTrans, any other word by
// ItemTrans; the empty word is unchanged.
QString ApplyItemCase(const QString& Word);

// Whether Word is one of the built-in key words, compared without regard to case.
bool IsBuiltinKeyword(const QString& Word);
