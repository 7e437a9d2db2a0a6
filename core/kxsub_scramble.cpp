/*
 * Turns a password into a stored text and back. The text is a seed byte, the password bytes each
 * XORed with a running key, and a check byte, every byte written as two characters of kTable. Both
 * directions must step the key from the seed in the same order, or the bytes do not read back.
 */
#include "core/kxsub_scramble.h"

#include <QRandomGenerator>

namespace {

// The 16 characters of the stored form, one per half-byte. Never change them: stored
// texts already written can only be read back with this table and the mapping below.
constexpr char kTable[17] = "KXPQRSTUVWYZMNJH";
constexpr int kMinLength = 64;

// The cast keeps the result within 0 to 255: from seed 0, index 0 gives 71 and index 1 gives 71 *
// 29 + 72 = 2131, kept as 83.
quint8 NextKey(quint8 key, int index) { return quint8(key * 29 + 71 + index); }

void PutByte(QByteArray& out, quint8 b) {
    out.append(kTable[b >> 4]);
    out.append(kTable[b & 0x0F]);
}

int Nibble(char c) {
    for (int i = 0; i < 16; ++i)
        if (kTable[i] == c) return i;
    return -1;
}

bool GetByte(const QByteArray& in, qsizetype at, quint8& b) {
    const int hi = Nibble(in[at]), lo = Nibble(in[at + 1]);
    if (hi < 0 || lo < 0) return false;
    b = quint8(hi << 4 | lo);
    return true;
}

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; }

}  // namespace

void ScramblePassword(const QByteArray& Plain, QByteArray& Stored) {
    Stored.clear();
    if (Plain.isEmpty()) return;
    QByteArray padded = Plain;
    // Up to 64 bytes thus give (1 + 64 + 1) * 2 = 132 characters; longer passwords are not cut.
    if (padded.size() < kMinLength) padded.append(QByteArray(kMinLength - padded.size(), ' '));

    const auto seed = quint8(QRandomGenerator::global()->bounded(256));
    quint8 key = seed;
    quint8 sum = 0;
    Stored.reserve(padded.size() * 2 + 4);
    PutByte(Stored, seed);
    for (qsizetype i = 0; i < padded.size(); ++i) {
        const auto b = static_cast<quint8>(padded[i]);
        key = NextKey(key, int(i));
        sum = quint8(sum + b);
        PutByte(Stored, b ^ key);
    }
    PutByte(Stored, sum ^ seed);
}

void UnscramblePassword(const QByteArray& Stored, QByteArray& Plain) {
    Plain.clear();
    // Six characters hold the seed, one byte and the check; the even length lets GetByte read
    // in[at + 1].
    if (Stored.size() < 6 || Stored.size() % 2 != 0) return;
    quint8 seed;
    if (!GetByte(Stored, 0, seed)) return;
    quint8 key = seed;
    quint8 sum = 0;
    QByteArray bytes;
    const qsizetype count = Stored.size() / 2 - 2;
    bytes.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        quint8 b;
        if (!GetByte(Stored, 2 + i * 2, b)) return;
        key = NextKey(key, int(i));
        b ^= key;
        sum = quint8(sum + b);
        bytes.append(char(b));
    }
    quint8 check;
    // Plain is filled only after this check, so a mismatch leaves it empty.
    if (!GetByte(Stored, Stored.size() - 2, check) || quint8(check ^ seed) != sum) return;

    // Removes the padding, and with it blanks at the password's own ends.
    qsizetype from = 0, to = bytes.size();
    while (from < to && IsBlankOrControl(bytes[from])) ++from;
    while (to > from && IsBlankOrControl(bytes[to - 1])) --to;
    Plain = bytes.mid(from, to - from);
}
