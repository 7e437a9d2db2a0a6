#pragma once
// The stored-password form of settings brought over from earlier installations. New
// passwords go to the keyring; these routines only read old values (and write for tests).

#include <QByteArray>

// Plain holds the password's bytes in the ANSI code page (CP932).
void ScramblePassword(const QByteArray& Plain, QByteArray& Stored);
// The inverse; leading and trailing blanks and control bytes are removed from the result,
// and a text that is not of this form gives an empty password or some other one.
void UnscramblePassword(const QByteArray& Stored, QByteArray& Plain);
