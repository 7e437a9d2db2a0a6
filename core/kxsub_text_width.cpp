/*
 * Converts text between half-width and full-width forms through two lookup tables built once, on
 * first use. The public functions pass their conversion to Convert, which catches standard
 * exceptions, shows a message and hands back the input. Characters without a table entry are
 * copied, except that voiced katakana need more than a lookup: two half-width characters join into
 * one letter, and one full-width letter splits into two.
 */
#include <QGuiApplication>
#include <QHash>

#include <exception>

#include "core/kxsub_text.h"
#include "platform/ui/msgbox.h"

namespace {

constexpr char16_t VoicedMark = 0xFF9E;      // ﾞ
constexpr char16_t SemiVoicedMark = 0xFF9F;  // ﾟ
constexpr char16_t CombiningVoiced = 0x3099;
constexpr char16_t CombiningSemiVoiced = 0x309A;

struct TWidthTables {
    QHash<char16_t, char16_t> ToFull;
    QHash<char16_t, char16_t> ToHalf;

    // Registers both directions, so a later pair with the same key would replace the earlier one
    // in that table.
    void Pair(char16_t Half, char16_t Full) {
        ToFull.insert(Half, Full);
        ToHalf.insert(Full, Half);
    }

    TWidthTables() {
        for (char16_t c = 0x21; c <= 0x7E; ++c) Pair(c, static_cast<char16_t>(0xFF01 + (c - 0x21)));
        Pair(0x20, 0x3000);
        // Half-width katakana and punctuation, and the full-width signs, by their
        // compatibility decompositions (narrow and wide forms).
        for (char16_t h = 0xFF61; h <= 0xFF9D; ++h) Pair(h, QChar(h).decomposition().at(0).unicode());
        // The two marks are paired by hand because their decompositions are the combining marks,
        // not the spacing ones wanted for a mark that stands alone. The combining marks are then
        // added to ToHalf alone, so both kinds narrow to the same half-width mark.
        Pair(VoicedMark, 0x309B);
        Pair(SemiVoicedMark, 0x309C);
        ToHalf.insert(CombiningVoiced, VoicedMark);
        ToHalf.insert(CombiningSemiVoiced, SemiVoicedMark);
        for (char16_t w = 0xFFE0; w <= 0xFFE6; ++w) Pair(QChar(w).decomposition().at(0).unicode(), w);
    }
};

const TWidthTables& Tables() {
    static const TWidthTables tables;
    return tables;
}

bool IsHalfKatakanaLetter(char16_t c) {
    return c >= 0xFF66 && c <= 0xFF9D;
}

QString FullWidth(const QString& S) {
    const TWidthTables& t = Tables();
    QString result;
    result.reserve(S.size());
    for (qsizetype i = 0; i < S.size(); ++i) {
        const char16_t c = S[i].unicode();
        const auto found = t.ToFull.constFind(c);
        if (found == t.ToFull.cend()) {
            result += QChar(c);
            continue;
        }
        if (IsHalfKatakanaLetter(c) && i + 1 < S.size()) {
            const char16_t mark = S[i + 1].unicode();
            if (mark == VoicedMark || mark == SemiVoicedMark) {
                const QChar combining(mark == VoicedMark ? CombiningVoiced : CombiningSemiVoiced);
                // Composition decides whether the letter can take the mark: ｶﾞ becomes カ plus
                // U+3099 and composes to ガ, one character. ｱﾞ stays two characters long, so ア is
                // written and the mark is converted by itself in the next round.
                const QString joined =
                    (QString(QChar(*found)) + combining).normalized(QString::NormalizationForm_C);
                if (joined.size() == 1) {
                    result += joined;
                    ++i;
                    continue;
                }
            }
        }
        result += QChar(*found);
    }
    return result;
}

QString HalfWidth(const QString& S) {
    const TWidthTables& t = Tables();
    QString result;
    result.reserve(S.size());
    for (QChar ch : S) {
        const char16_t c = ch.unicode();
        const auto found = t.ToHalf.constFind(c);
        if (found != t.ToHalf.cend()) {
            result += QChar(*found);
            continue;
        }
        // A voiced katakana letter splits into its half-width letter and mark.
        if (c >= 0x30A0 && c <= 0x30FF && ch.decompositionTag() == QChar::Canonical) {
            const QString parts = ch.decomposition();
            if (parts.size() == 2) {
                // Both parts need a half-width form, else the letter stays whole: ガ gives ｶ and ﾞ,
                // but ヾ stays because its base ヽ has none.
                const auto base = t.ToHalf.constFind(parts[0].unicode());
                const auto mark = t.ToHalf.constFind(parts[1].unicode());
                if (base != t.ToHalf.cend() && mark != t.ToHalf.cend()) {
                    result += QChar(*base);
                    result += QChar(*mark);
                    continue;
                }
            }
        }
        result += ch;
    }
    return result;
}

// Conversion works on its own result string, so a failure midway leaves S intact to be returned.
QString Convert(const QString& S, QString (*Conversion)(const QString&)) {
    try {
        return Conversion(S);
    } catch (const std::exception&) {
        ShowMessageBox(u"文字列の変換に失敗しました。"_qs, MB_OK | MB_ICONERROR,
                       QGuiApplication::applicationDisplayName());
        return S;
    }
}

}  // namespace

QString ToFullWidth(const QString& S) {
    return Convert(S, FullWidth);
}

QString ToHalfWidth(const QString& S) {
    return Convert(S, HalfWidth);
}
