#include "platform/db/fdsqlparams.h"

#include <QHash>

#include <algorithm>
#include <iterator>
#include <vector>

#include "platform/db/fdlex.h"

using fdlex::IsIdentChar;
using fdlex::IsIdentStart;
using fdlex::SkipBlockComment;
using fdlex::SkipDollarBody;
using fdlex::SkipQuoted;

namespace {

bool StartsPiece(QChar d) {
    return d == u'\'' || d == u'"' || d == u'-' || d == u'/' || d == u'$' || d == u':' || d == u'[' ||
           d == u']';
}

// Appends "$n" without a string for the number.
void AppendMarker(QString& out, int number) {
    char16_t digits[12];
    qsizetype at = std::size(digits);
    do {
        digits[--at] = char16_t(u'0' + number % 10);
        number /= 10;
    } while (number > 0);
    digits[--at] = u'$';
    out.append(QStringView(digits + at, std::size(digits) - at));
}

// The numbers of the names met so far (1, 2, … in order of first use), by case-folded name.
// Open addressing over the hash values kept by number: a probe compares a name only when its
// hash matches, and growing never hashes a name again.
class TNameNumbers {
public:
    TNameNumbers(const QStringList& Names, qsizetype Expected) : FNames(Names) {
        Rehash(std::max<size_t>(16, size_t(qNextPowerOfTwo(quint64(Expected) * 2))));
    }
    // The number of the name whose folded form is Key, or 0: then the caller appends the name
    // to Names, and Added gives it its number.
    int Find(const QString& Key) {
        FHash = qHash(Key);
        const size_t Mask = FSlots.size() - 1;
        for (FSlot = FHash & Mask;; FSlot = (FSlot + 1) & Mask) {
            const int Number = FSlots[FSlot];
            if (Number == 0) return 0;
            if (FHashes[size_t(Number - 1)] == FHash &&
                FNames[Number - 1].compare(Key, Qt::CaseInsensitive) == 0)
                return Number;
        }
    }
    void Added() {
        FHashes.push_back(FHash);
        FSlots[FSlot] = int(FHashes.size());
        if (FHashes.size() * 2 > FSlots.size()) Rehash(FSlots.size() * 2);
    }

private:
    void Rehash(size_t Size) {
        FSlots.assign(Size, 0);
        const size_t Mask = Size - 1;
        for (size_t K = 0; K < FHashes.size(); ++K) {
            size_t I = FHashes[K] & Mask;
            while (FSlots[I] != 0) I = (I + 1) & Mask;
            FSlots[I] = int(K + 1);
        }
    }

    const QStringList& FNames;
    std::vector<int> FSlots;      // a number, 0 where empty
    std::vector<size_t> FHashes;  // of each name's folded form, by number
    size_t FHash = 0, FSlot = 0;  // of the last Find
};

}  // namespace

TFDParamSQL TranslateNamedParams(const QString& sql) {
    TFDParamSQL result;
    // Room for a name at every ":", up to the server's limit of parameters.
    TNameNumbers numbers(result.Names, std::min<qsizetype>(sql.count(u':'), 65535));
    QString& out = result.SQL;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    qsizetype copied = 0;     // the text before it is in out (the text is only copied once a marker is met)
    int brackets = 0;         // open "[" of subscripts and array constructors
    bool afterBound = false;  // the last piece ends an operand: a name, number, literal, ")" or "]"
    auto copyTo = [&](qsizetype end) { i = end; };
    while (i < n) {
        const QChar c = sql[i];
        const bool afterIdent = i > 0 && IsIdentChar(sql[i - 1]);
        if (c == u'\'') {
            const bool escapes =
                i > 0 && (sql[i - 1] == u'E' || sql[i - 1] == u'e') && !(i > 1 && IsIdentChar(sql[i - 2]));
            copyTo(SkipQuoted(sql, i, u'\'', escapes));
            afterBound = true;
        } else if (c == u'"') {
            copyTo(SkipQuoted(sql, i, u'"', false));
            afterBound = true;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            qsizetype eol = i + 2;
            while (eol < n && sql[eol] != u'\n' && sql[eol] != u'\r') ++eol;
            copyTo(eol);
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            copyTo(SkipBlockComment(sql, i));
        } else if (c == u'$' && !afterIdent) {
            copyTo(SkipDollarBody(sql, i));
            afterBound = true;
        } else if (c == u'[' || c == u']') {
            if (c == u'[')
                ++brackets;
            else if (brackets > 0)
                --brackets;
            afterBound = c == u']';
            copyTo(i + 1);
        } else if (c == u':') {
            const bool marker = i + 1 < n && IsIdentStart(sql[i + 1]) && !(brackets > 0 && afterBound);
            if (i + 1 < n && (sql[i + 1] == u':' || sql[i + 1] == u'=')) {
                copyTo(i + 2);
                afterBound = false;
            } else if (marker) {
                qsizetype j = i + 1;
                while (j < n && (sql[j].isLetterOrNumber() || sql[j] == u'_')) ++j;
                const QStringView name = QStringView(sql).sliced(i + 1, j - i - 1);
                const QString key = name.toString().toCaseFolded();
                int number = numbers.Find(key);
                if (number == 0) {
                    // A name that is its own folded form keeps the key's text.
                    result.Names.append(key == name ? key : name.toString());
                    numbers.Added();
                    number = int(result.Names.size());
                }
                if (out.isNull()) out.reserve(n + 8);
                out += QStringView(sql).sliced(copied, i - copied);
                AppendMarker(out, number);
                i = copied = j;
                afterBound = true;
            } else {
                // A slice separator inside brackets, or a ":" that starts nothing.
                copyTo(i + 1);
                afterBound = false;
            }
        } else {
            // Plain text up to the next character that can start something of interest.
            qsizetype j = i + 1;
            while (j < n && !StartsPiece(sql[j])) ++j;
            for (qsizetype k = j; k > i; --k) {
                const QChar d = sql[k - 1];
                if (d.isSpace()) continue;
                afterBound = IsIdentChar(d) || d == u')';
                break;
            }
            copyTo(j);
        }
    }
    // Without parameters the text goes as it is, shared rather than copied.
    if (result.Names.isEmpty())
        result.SQL = sql;
    else
        out += QStringView(sql).sliced(copied);
    return result;
}
