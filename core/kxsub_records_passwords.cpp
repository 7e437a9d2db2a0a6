#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>

#include "core/kxmainintf.h"
#include "core/kxreg.h"
#include "core/kxsub_keyring.h"
#include "core/kxsub_records.h"
#include "core/kxsub_scramble.h"
#include "platform/encoding/encoding.h"
#include "platform/ui/msgbox.h"

namespace {

// The shortest text of the stored-password form.
constexpr qsizetype StoredFormLength = 132;

// What the keyring is known to hold for a key during this run (empty text: nothing), so that
// an unchanged password costs no keyring job.
QHash<QString, QString>& KnownEntries() {
    static QHash<QString, QString> known;
    return known;
}

// Keys whose keyring entry could not be read during this run, with the value their load gave
// instead: the entry may still hold a password, so a save of that same value leaves it alone.
QHash<QString, QString>& UnreadEntries() {
    static QHash<QString, QString> unread;
    return unread;
}

bool NoticeGiven = false;

void ShowNotice(const QString& Text) {
    QWidget* parent = GlobalMainWindow ? GlobalMainWindow->Form() : nullptr;
    ShowMessageBox(Text, MB_OK | MB_ICONWARNING, QGuiApplication::applicationDisplayName(), parent);
}

TKeptPasswords::TNotice& Notice() {
    static TKeptPasswords::TNotice notice = ShowNotice;
    return notice;
}

QString FromStoredForm(const QString& Stored) {
    QByteArray plain;
    UnscramblePassword(TEncoding::ANSI()->GetBytes(Stored), plain);
    return TEncoding::ANSI()->GetString(plain);
}

// A value brought over from an earlier installation.
QString OldStoreValue(const TkxRegistry& Reg, const QString& Name, bool PlainWhenShort) {
    const QString old = Reg.GetString(Name, QString());
    if (old.isEmpty()) return QString();
    if (PlainWhenShort && old.size() < StoredFormLength) return old;
    return FromStoredForm(old);
}

}  // namespace

QString TKeptPasswords::KeyOf(const TkxRegistry& Reg, const QString& Name) const {
    return u'\\' + Reg.CurrentPath() + u'\\' + Name;
}

QString TKeptPasswords::Load(const TkxRegistry& Reg, const QString& Name, bool PlainWhenShort) {
    const QString key = KeyOf(Reg, Name);
    if (!FUnavailable) {
        const TKeyringResult read = KeyringRead(key);
        if (read.Ok()) {
            UnreadEntries().remove(key);
            KnownEntries().insert(key, read.Value);
            return read.Value;
        }
        if (read.Status == TKeyringStatus::NotFound) {
            UnreadEntries().remove(key);
            KnownEntries().insert(key, QString());
        } else {
            FUnavailable = true;
        }
    }
    const QString password = OldStoreValue(Reg, Name, PlainWhenShort);
    if (FUnavailable && !KnownEntries().contains(key)) UnreadEntries().insert(key, password);
    return password;
}

void TKeptPasswords::Save(TkxRegistry& Reg, const QString& Name, const QString& Password) {
    const QString key = KeyOf(Reg, Name);
    // Never read, and not changed since: whatever the keyring holds stays, and so does the
    // store's old value.
    if (const auto unread = UnreadEntries().constFind(key);
        unread != UnreadEntries().cend() && *unread == Password)
        return;
    bool kept = false;
    const auto known = KnownEntries().constFind(key);
    if (known != KnownEntries().cend() && *known == Password) {
        kept = true;
    } else if (!FUnavailable) {
        const TKeyringResult done = Password.isEmpty() ? KeyringDelete(key) : KeyringWrite(key, Password);
        kept = done.Ok();
        if (kept) {
            UnreadEntries().remove(key);
            KnownEntries().insert(key, Password);
        } else {
            KnownEntries().remove(key);
            FUnavailable = true;
        }
    }
    if (kept) {
        if (Reg.ValueExists(Name)) Reg.DeleteValue(Name);
    } else if (!Password.isEmpty()) {
        FNotKept = true;
    }
}

void TKeptPasswords::TellIfNotKept() {
    if (!FNotKept || NoticeGiven) return;
    NoticeGiven = true;
    if (Notice()) Notice()(u"キーリングを利用できないため、パスワードは保存されません。"_qs);
}

TKeptPasswords::TNotice TKeptPasswords::SetNotice(TNotice Value) {
    TNotice previous = Notice();
    Notice() = std::move(Value);
    return previous;
}
