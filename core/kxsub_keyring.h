#pragma once
// Passwords the program keeps live in the desktop keyring (service "kxp"), keyed by
// the full settings path of the value they belong to.

#include <QString>

enum class TKeyringStatus {
    Ok,
    NotFound,     // the keyring works but holds no entry for the key
    Unavailable,  // no keyring on this session, or the keyring refused the job
};

struct TKeyringResult {
    TKeyringStatus Status = TKeyringStatus::Unavailable;
    QString Value;      // the password read (only for a read with status Ok)
    QString ErrorText;  // the keyring's own text when it failed
    bool Ok() const { return Status == TKeyringStatus::Ok; }
};

// Each call waits for its keyring job in a local event loop, so the UI keeps painting.
TKeyringResult KeyringRead(const QString& Key);
TKeyringResult KeyringWrite(const QString& Key, const QString& Password);
// Deleting a key that holds nothing counts as Ok.
TKeyringResult KeyringDelete(const QString& Key);

// The service name under which every entry is kept.
inline constexpr const char* KeyringService = "kxp";
