#pragma once
// TRegistry: one open key at a time on a root key's store.
//
// Paths use "\" between names; a path that begins with "\" starts at the root key, any other
// at the open key (at the root when none is open). Opening a key closes the one open before,
// also when the new one cannot be opened. Closing a key (CloseKey, the next OpenKey, the
// destructor) writes the store's pending changes (inside a batch: at its end). When that write
// fails, CloseKey and OpenKey raise ERegistryException; the destructor, which cannot raise,
// has the store tell the user (TRegStore::TellSaveFailed).
//
// Readers raise ERegistryException for a missing value, a value of another type or a binary
// that is not 8 bytes long where a number is read; writers raise it when the write is refused
// (no key open, the key opened read-only, a read-only root). HKEY_LOCAL_MACHINE is read-only:
// it opens only with an access mask without write rights (KEY_READ) or by OpenKeyReadOnly.
//
// Date-times are kept as 8-byte doubles: days since 1899-12-30 with the time of day as the
// fraction, in local time, to the millisecond. The readers and writers take QDateTime; the
// date, time and date-time forms are stored alike and differ only in name.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>


#include "platform/exception.h"
#include "platform/registry/regtypes.h"

class TRegStore;
struct TRegKeyNode;
struct TRegValue;

class ERegistryException : public EKxException {
public:
    explicit ERegistryException(const QString& Message);
};

// QDateTime (taken as local time) and the stored double. An invalid QDateTime gives 0.
double DateTimeToRegDouble(const QDateTime& Value);
// Invalid when Value is not a number or lies outside the years 1 to 9999.
QDateTime RegDoubleToDateTime(double Value);

class TRegistry {
public:
    // The stores default to the process's own (TRegStore::User, TRegStore::Machine).
    explicit TRegistry(TRegStore* UserStore = nullptr, TRegStore* MachineStore = nullptr);
    virtual ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey() const { return FRootKey; }
    // Closes the open key.
    void SetRootKey(HKEY Value);
    // The mask that OpenKey asks for; KEY_ALL_ACCESS unless changed.
    quint32 Access() const { return FAccess; }
    void SetAccess(quint32 Value) { FAccess = Value; }

    bool HasOpenKey() const { return FOpen; }
    // The open key's path from the root, without a leading "\".
    QString CurrentPath() const;

    // With CanCreate, the missing keys of the path are created (which needs KEY_CREATE_SUB_KEY).
    bool OpenKey(const QString& Key, bool CanCreate);
    bool OpenKeyReadOnly(const QString& Key);
    void CloseKey();
    bool CreateKey(const QString& Key);
    // Deletes the key with all of its subkeys; the open key is closed when it was among them.
    bool DeleteKey(const QString& Key);
    bool DeleteValue(const QString& Name);
    bool KeyExists(const QString& Key) const;
    bool ValueExists(const QString& Name) const;
    bool HasSubKeys() const;
    // The names of the open key's subkeys or values, in the store's order (empty: no key open).
    void GetKeyNames(QStringList& List) const;
    void GetValueNames(QStringList& List) const;
    // rdUnknown and -1 for a missing value. Sizes are those of the platform: 4 for a
    // DWORD, (length + 1) * 2 for a string, the byte count for a binary.
    TRegDataType GetDataType(const QString& Name) const;
    int GetDataSize(const QString& Name) const;

    QString ReadString(const QString& Name) const;  // REG_SZ or REG_EXPAND_SZ, unexpanded
    qint32 ReadInteger(const QString& Name) const;
    bool ReadBool(const QString& Name) const;  // any non-zero DWORD is true
    double ReadFloat(const QString& Name) const;
    QDateTime ReadDateTime(const QString& Name) const;
    QDateTime ReadDate(const QString& Name) const;
    QDateTime ReadTime(const QString& Name) const;
    qint64 ReadCurrency(const QString& Name) const;  // the amount times 10 000
    QByteArray ReadBinaryData(const QString& Name) const;

    void WriteString(const QString& Name, const QString& Value);
    void WriteExpandString(const QString& Name, const QString& Value);
    void WriteInteger(const QString& Name, qint32 Value);
    void WriteBool(const QString& Name, bool Value);  // 0 or 1
    void WriteFloat(const QString& Name, double Value);
    void WriteDateTime(const QString& Name, const QDateTime& Value);
    void WriteDate(const QString& Name, const QDateTime& Value);
    void WriteTime(const QString& Name, const QDateTime& Value);
    void WriteCurrency(const QString& Name, qint64 Value);
    void WriteBinaryData(const QString& Name, const QByteArray& Value);

    // Writes the pending changes of the root key's store now; false when that failed.
    bool Flush();

private:
    TRegStore* Store() const;
    void ForgetOpenKey();
    QStringList ResolvePath(const QString& Key) const;
    const TRegKeyNode* OpenNode() const;
    const TRegValue& FindValue(const QString& Name, TRegDataType Type, TRegDataType OrType = rdUnknown) const;
    double ReadDouble(const QString& Name) const;
    void Put(const TRegValue& Value);
    void PutBinary(const QString& Name, const QByteArray& Value);

    TRegStore* FUserStore;
    TRegStore* FMachineStore;
    HKEY FRootKey = HKEY_CURRENT_USER;
    quint32 FAccess = KEY_ALL_ACCESS;
    bool FOpen = false;
    bool FWritable = false;
    QStringList FPath;
    TRegStore* FOpenStore = nullptr;
};

// One batch of the user store (see TRegStore::BeginBatch): every change made while it lives
// is written in one locked merge and one atomic file write. Commit ends it and raises
// ERegistryException when the write failed; a batch left without Commit (an exception on the
// way) takes back its changes, so nothing half-done is written.
class TRegBatch {
public:
    explicit TRegBatch(TRegStore* Store = nullptr);
    ~TRegBatch();
    TRegBatch(const TRegBatch&) = delete;
    TRegBatch& operator=(const TRegBatch&) = delete;

    void Commit();

private:
    TRegStore* FStore;
    bool FOpen = true;
};
