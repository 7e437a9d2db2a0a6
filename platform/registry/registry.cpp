/*
 * Offers registry-style access to the key trees held by TRegStore, plus a guard that groups
 * changes into one batch. The root key selects a store and the path a node in it; readers look
 * that node up afresh on each call, check the value's type and convert it. The Write methods all
 * end in Put, which refuses unless the open key is writable. Changes stay pending in the store
 * until a flush, which closing a key, destroying the object or committing a batch sets off. FOpen,
 * FWritable, FPath and FOpenStore are set and cleared together.
 */
#include "platform/registry/registry.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

#include "platform/registry/regstore.h"
#include "platform/registry/regtree.h"

namespace {

const QDate Epoch(1899, 12, 30);
constexpr qint64 MsPerDay = 86400000;
constexpr double FirstDay = -693593.0;  // 0001-01-01
constexpr double EndDay = 2958466.0;    // 10000-01-01

[[noreturn]] void RaiseMissing(const QString& Name) {
    throw ERegistryException(u"値 \"%1\" がありません。"_qs.arg(Name));
}

[[noreturn]] void RaiseType(const QString& Name) {
    throw ERegistryException(u"値 \"%1\" のデータ型が正しくありません。"_qs.arg(Name));
}

// The byte order is fixed as little-endian whatever the host uses; ReadDouble and ReadCurrency
// decode the same way.
QByteArray EightBytes(quint64 Bits) {
    QByteArray bytes(8, '\0');
    qToLittleEndian(Bits, bytes.data());
    return bytes;
}

}  // namespace

ERegistryException::ERegistryException(const QString& Message) : EKxException(Message) {}

double DateTimeToRegDouble(const QDateTime& Value) {
    if (!Value.isValid()) return 0;
    const QDateTime local = Value.toLocalTime();
    const double days = double(Epoch.daysTo(local.date()));
    // 1900-01-01 18:00 is day 2 and gives 2.75; 1899-12-29 06:00 is day -1 with fraction 0.25 and
    // gives -1.25.
    const double fraction = local.time().msecsSinceStartOfDay() / double(MsPerDay);
    // Before the epoch the fraction still counts forward from midnight.
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime RegDoubleToDateTime(double Value) {
    // The lower bound lies one day before FirstDay because negative values carry the time away
    // from zero: -693593.75 is 0001-01-01 18:00 and still valid. NaN and infinity must go before
    // the cast to qint64, which is undefined for them.
    if (!std::isfinite(Value) || Value <= FirstDay - 1 || Value >= EndDay) return {};
    const double whole = std::trunc(Value);
    qint64 days = qint64(whole);
    qint64 ms = qRound64(std::fabs(Value - whole) * MsPerDay);
    // Rounding can reach a full day, which QTime cannot hold: 1.9999999999 leaves 86400000 ms and
    // becomes midnight of day 2. The carry is +1 for negative days too, since the time runs
    // forward from midnight there as well.
    if (ms >= MsPerDay) {
        ms -= MsPerDay;
        ++days;
    }
    return QDateTime(Epoch.addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::LocalTime);
}

TRegistry::TRegistry(TRegStore* UserStore, TRegStore* MachineStore)
    : FUserStore(UserStore), FMachineStore(MachineStore) {}

TRegistry::~TRegistry() {
    // Nothing may raise here: a write that fails is told to the user instead.
    TRegStore* open = FOpenStore;
    ForgetOpenKey();
    if (open && !open->Flush()) open->TellSaveFailed();
    // CreateKey and DeleteKey can leave changes in the user store without any key open, so it is
    // flushed as well, unless it was the store just flushed.
    TRegStore* user = FUserStore ? FUserStore : &TRegStore::User();
    if (user != open && !user->Flush()) user->TellSaveFailed();
}

// A null constructor argument is replaced by the process-wide store here, when it is needed. Any
// other root key gives null, which each caller has to test for.
TRegStore* TRegistry::Store() const {
    switch (FRootKey) {
        case HKEY_CURRENT_USER:
            return FUserStore ? FUserStore : &TRegStore::User();
        case HKEY_LOCAL_MACHINE:
            return FMachineStore ? FMachineStore : &TRegStore::Machine();
        default:
            return nullptr;
    }
}

void TRegistry::SetRootKey(HKEY Value) {
    // When this raises, the old root key stays selected, but its key is already closed.
    CloseKey();
    FRootKey = Value;
}

QString TRegistry::CurrentPath() const {
    return FPath.join(u'\\');
}

// With A\B open, "C" resolves to A\B\C and "\C" to C. Empty segments are skipped, so doubled or
// trailing separators change nothing, and an empty Key means the open key itself.
QStringList TRegistry::ResolvePath(const QString& Key) const {
    QStringList path = (Key.startsWith(u'\\') || !FOpen) ? QStringList() : FPath;
    path += Key.split(u'\\', Qt::SkipEmptyParts);
    return path;
}

// Looks the path up each time instead of keeping a pointer, because a flush or a dropped batch can
// replace the store's whole tree. Null also when the open key has since vanished from the store.
const TRegKeyNode* TRegistry::OpenNode() const {
    return FOpen ? FOpenStore->FindKey(FPath) : nullptr;
}

bool TRegistry::OpenKey(const QString& Key, bool CanCreate) {
    // Must come before CloseKey, which clears the FPath that a relative Key builds on.
    const QStringList path = ResolvePath(Key);
    CloseKey();
    TRegStore* store = Store();
    if (!store) return false;
    const bool wantsWrite = (FAccess & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) != 0;
    if (store->ReadOnly() && wantsWrite) return false;
    if (!store->FindKey(path)) {
        if (!CanCreate || !(FAccess & KEY_CREATE_SUB_KEY) || !store->CreateKey(path)) return false;
    }
    FOpen = true;
    // A mask with KEY_CREATE_SUB_KEY but not KEY_SET_VALUE still opens the key, yet value writes
    // are then refused.
    FWritable = !store->ReadOnly() && (FAccess & KEY_SET_VALUE);
    FPath = path;
    FOpenStore = store;
    return true;
}

// Does not consult FAccess, so a read-only store opens here even under the default KEY_ALL_ACCESS.
bool TRegistry::OpenKeyReadOnly(const QString& Key) {
    const QStringList path = ResolvePath(Key);
    CloseKey();
    TRegStore* store = Store();
    if (!store || !store->FindKey(path)) return false;
    FOpen = true;
    FWritable = false;
    FPath = path;
    FOpenStore = store;
    return true;
}

void TRegistry::ForgetOpenKey() {
    FOpen = false;
    FWritable = false;
    FPath.clear();
    FOpenStore = nullptr;
}

void TRegistry::CloseKey() {
    TRegStore* store = FOpenStore;
    // Cleared before the flush, so the key counts as closed even when the exception below is
    // raised. The unwritten changes remain in the store for a later flush.
    ForgetOpenKey();
    if (store && !store->Flush()) throw ERegistryException(store->LastError());
}

bool TRegistry::CreateKey(const QString& Key) {
    TRegStore* store = Store();
    return store && (FAccess & KEY_CREATE_SUB_KEY) && store->CreateKey(ResolvePath(Key));
}

bool TRegistry::DeleteKey(const QString& Key) {
    TRegStore* store = Store();
    const QStringList path = ResolvePath(Key);
    // The right comes from the access mask, not from FWritable: no key has to be open to delete
    // one.
    if (!store || !(FAccess & KEY_SET_VALUE) || !store->DeleteKey(path)) return false;
    // The open key may have been the deleted one or lain below it. CloseKey flushes, so this call
    // can raise after the key is already gone from the store's tree.
    if (FOpen && FOpenStore == store && !store->FindKey(FPath)) CloseKey();
    return true;
}

bool TRegistry::DeleteValue(const QString& Name) {
    return FOpen && FWritable && FOpenStore->DeleteValue(FPath, Name);
}

bool TRegistry::KeyExists(const QString& Key) const {
    TRegStore* store = Store();
    return store && store->FindKey(ResolvePath(Key));
}

bool TRegistry::ValueExists(const QString& Name) const {
    return GetDataType(Name) != rdUnknown;
}

bool TRegistry::HasSubKeys() const {
    const TRegKeyNode* node = OpenNode();
    return node && !node->Keys.empty();
}

void TRegistry::GetKeyNames(QStringList& List) const {
    List.clear();
    if (const TRegKeyNode* node = OpenNode())
        for (const auto& [key, child] : node->Keys) List << child->Name;
}

void TRegistry::GetValueNames(QStringList& List) const {
    List.clear();
    if (const TRegKeyNode* node = OpenNode())
        for (const auto& [key, value] : node->Values) List << value.Name;
}

TRegDataType TRegistry::GetDataType(const QString& Name) const {
    const TRegKeyNode* node = OpenNode();
    if (!node) return rdUnknown;
    // The map is keyed by the RegNameKey form; the name as written stays in the value and is what
    // GetValueNames lists.
    const auto it = node->Values.find(RegNameKey(Name));
    return it == node->Values.end() ? rdUnknown : it->second.Type;
}

int TRegistry::GetDataSize(const QString& Name) const {
    const TRegKeyNode* node = OpenNode();
    if (!node) return -1;
    const auto it = node->Values.find(RegNameKey(Name));
    if (it == node->Values.end()) return -1;
    switch (it->second.Type) {
        case rdInteger:
            return 4;
        case rdString:
        case rdExpandString:
            // QString counts UTF-16 units: "abc" gives 8 bytes with its terminator.
            return int(it->second.Text.size() + 1) * 2;
        case rdBinary:
            return int(it->second.Bytes.size());
        case rdUnknown:
            break;
    }
    return -1;
}

// Shared lookup of the readers. The reference points into the store's tree, so copy from it before
// anything changes or flushes the store.
const TRegValue& TRegistry::FindValue(const QString& Name, TRegDataType Type, TRegDataType OrType) const {
    const TRegKeyNode* node = OpenNode();
    if (!node) RaiseMissing(Name);
    const auto it = node->Values.find(RegNameKey(Name));
    if (it == node->Values.end()) RaiseMissing(Name);
    // OrType left at rdUnknown means no second type; without that test, a value whose own type is
    // rdUnknown would match the default.
    if (it->second.Type != Type && (OrType == rdUnknown || it->second.Type != OrType)) RaiseType(Name);
    return it->second;
}

QString TRegistry::ReadString(const QString& Name) const {
    return FindValue(Name, rdString, rdExpandString).Text;
}

qint32 TRegistry::ReadInteger(const QString& Name) const {
    // The DWORD is held unsigned, and the cast restores the sign: 0xFFFFFFFF reads back as the -1
    // given to WriteInteger.
    return qint32(FindValue(Name, rdInteger).Dword);
}

bool TRegistry::ReadBool(const QString& Name) const {
    return FindValue(Name, rdInteger).Dword != 0;
}

double TRegistry::ReadDouble(const QString& Name) const {
    const QByteArray& bytes = FindValue(Name, rdBinary).Bytes;
    if (bytes.size() != 8) RaiseType(Name);
    const quint64 bits = qFromLittleEndian<quint64>(bytes.constData());
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double TRegistry::ReadFloat(const QString& Name) const {
    return ReadDouble(Name);
}

QDateTime TRegistry::ReadDateTime(const QString& Name) const {
    const QDateTime value = RegDoubleToDateTime(ReadDouble(Name));
    // Eight bytes that decode to NaN or to a day out of range count as a wrong type, so the caller
    // never receives an invalid QDateTime.
    if (!value.isValid()) RaiseType(Name);
    return value;
}

QDateTime TRegistry::ReadDate(const QString& Name) const {
    return ReadDateTime(Name);
}

QDateTime TRegistry::ReadTime(const QString& Name) const {
    return ReadDateTime(Name);
}

// Shares its stored form, an 8-byte binary, with the doubles. Reading one as the other raises
// nothing here, so the caller must know which was written.
qint64 TRegistry::ReadCurrency(const QString& Name) const {
    const QByteArray& bytes = FindValue(Name, rdBinary).Bytes;
    if (bytes.size() != 8) RaiseType(Name);
    return qFromLittleEndian<qint64>(bytes.constData());
}

QByteArray TRegistry::ReadBinaryData(const QString& Name) const {
    return FindValue(Name, rdBinary).Bytes;
}

void TRegistry::Put(const TRegValue& Value) {
    // FOpen is tested first because FOpenStore is null while no key is open.
    if (!FOpen || !FWritable || !FOpenStore->SetValue(FPath, Value))
        throw ERegistryException(u"値 \"%1\" を書き込めませんでした。"_qs.arg(Value.Name));
}

void TRegistry::PutBinary(const QString& Name, const QByteArray& Value) {
    Put(TRegValue::Binary(Name, Value));
}

void TRegistry::WriteString(const QString& Name, const QString& Value) {
    Put(TRegValue::String(Name, Value));
}

void TRegistry::WriteExpandString(const QString& Name, const QString& Value) {
    Put(TRegValue::String(Name, Value, rdExpandString));
}

void TRegistry::WriteInteger(const QString& Name, qint32 Value) {
    Put(TRegValue::Integer(Name, quint32(Value)));
}

void TRegistry::WriteBool(const QString& Name, bool Value) {
    WriteInteger(Name, Value ? 1 : 0);
}

void TRegistry::WriteFloat(const QString& Name, double Value) {
    quint64 bits;
    std::memcpy(&bits, &Value, sizeof bits);
    PutBinary(Name, EightBytes(bits));
}

void TRegistry::WriteDateTime(const QString& Name, const QDateTime& Value) {
    WriteFloat(Name, DateTimeToRegDouble(Value));
}

void TRegistry::WriteDate(const QString& Name, const QDateTime& Value) {
    WriteDateTime(Name, Value);
}

void TRegistry::WriteTime(const QString& Name, const QDateTime& Value) {
    WriteDateTime(Name, Value);
}

void TRegistry::WriteCurrency(const QString& Name, qint64 Value) {
    PutBinary(Name, EightBytes(quint64(Value)));
}

void TRegistry::WriteBinaryData(const QString& Name, const QByteArray& Value) {
    PutBinary(Name, Value);
}

// Needs no open key and leaves an open one open. True also when there was nothing to write, when
// the root key has no store, and inside a batch, where the store puts the write off.
bool TRegistry::Flush() {
    TRegStore* store = Store();
    return !store || store->Flush();
}

// Batches on one store nest by a counter in the store; an inner Commit only lowers it, and the
// outermost one writes.
TRegBatch::TRegBatch(TRegStore* Store) : FStore(Store ? Store : &TRegStore::User()) { FStore->BeginBatch(); }

TRegBatch::~TRegBatch() {
    if (FOpen) FStore->AbandonBatch();
}

void TRegBatch::Commit() {
    if (!FOpen) return;
    // Cleared before EndBatch, which ends the batch even when the write fails; otherwise the
    // destructor would end it a second time.
    FOpen = false;
    if (!FStore->EndBatch()) throw ERegistryException(FStore->LastError());
}
