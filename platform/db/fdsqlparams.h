#pragma once
// Translation of :NAME parameters into the server's $n placeholders.

#include <QString>
#include <QStringList>

struct TFDParamSQL {
    QString SQL;        // the text with $1..$n in place of :NAME
    QStringList Names;  // Names[i] is bound to $(i+1); one entry per distinct name (case-insensitive), first
                        // spelling kept
};

// Replaces every :NAME by $n, one n per distinct name in order of first use. Text inside
// '…', E'…', "…", -- and /* */ comments and $tag$…$tag$ bodies is left alone, as are
// :: casts, := assignments and a ":" not followed by a name. Inside "[…]" a ":" that follows
// an operand (a name, number, literal, ")" or "]") separates the bounds of a slice, as in
// arr[1:n] or a[i:j]; a ":" where an operand begins (arr[:n], a[:i:j]) is a marker.
TFDParamSQL TranslateNamedParams(const QString& sql);
