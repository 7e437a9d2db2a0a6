#pragma once
// Hostile catalog names for server tests, and the fixture's own quoting of them, so that a test
// does not lean on the quoting it checks.

#include <QString>

namespace kxtest {

// Raw wrapped in double quotes, its own double quotes doubled.
inline QString SqlName(const QString& Raw) {
    return u'"' + QString(Raw).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// A name of 63 bytes in UTF-8, the longest the server keeps whole: 21 times a three-byte Ch.
inline QString Name63(QChar Ch) {
    return QString(Ch).repeated(21);
}

}  // namespace kxtest
