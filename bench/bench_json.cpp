// JSON layout of the text value dialog on a generated 10 MiB and 40 MiB text, against Qt's own
// parse and indented write of the same text, in interleaved pairs. Targets: at most the Qt time
// at 10 MiB, and the 40 MiB time within 4.4 times the 10 MiB time, pair by pair.

#include <QByteArray>
#include <QJsonDocument>
#include <QMap>
#include <QString>

#include <cstdio>

#include "bench/benchdb.h"
#include "controls/fmemo.h"

namespace {

// One record: nested objects and arrays, strings with blanks, escaped quotes and backslashes.
QString Record(int n) {
    const QString i = QString::number(n);
    return u"{\"id\": "_qs + i + u", \"name\": \"item \\\""_qs + i +
           u"\\\" of the list\", \"path\": \"C:\\\\data\\\\x y\", \"tags\": [\"a b\", \"c\", \"名前 "_qs + i +
           u"\"], \"pos\": {\"x\": 1.5, \"y\": -2, \"z\": [1, 2, [3, 4, {\"deep\": true}]]},"
           u" \"none\": null, \"empty\": {}, \"list\": []}"_qs;
}

// A JSON array of records, about Mib mebi-characters long.
QString JsonText(int Mib) {
    const qsizetype Chars = qsizetype(Mib) << 20;
    QString S;
    S.reserve(Chars + 1024);
    S += u'[';
    for (int n = 0; S.size() < Chars; ++n) {
        if (n) S += u',';
        S += Record(n);
    }
    S += u']';
    return S;
}

const QString& TextOf(int Mib) {
    static QMap<int, QString> Texts;
    auto It = Texts.find(Mib);
    if (It == Texts.end()) It = Texts.insert(Mib, JsonText(Mib));
    return *It;
}

// Seconds of the dialog's layout of the text of Mib; negative when it gives nothing.
double ShapingSeconds(int Mib) {
    const QString& Text = TextOf(Mib);
    qsizetype Out = 0;
    const double S = benchdb::Seconds([&] { Out = JsonShaping(Text).size(); });
    return Out > Text.size() ? S : -1;
}

// Qt's parse and indented write; its UTF-8 bytes are made before the clock runs.
double QtSeconds(int Mib) {
    const QByteArray Utf8 = TextOf(Mib).toUtf8();
    bool Ok = false;
    const double S = benchdb::Seconds([&] {
        QJsonParseError Error;
        const QJsonDocument Doc = QJsonDocument::fromJson(Utf8, &Error);
        Ok = Error.error == QJsonParseError::NoError && !Doc.toJson(QJsonDocument::Indented).isEmpty();
    });
    if (!Ok) std::fprintf(stderr, "the generated text is not JSON\n");
    return Ok ? S : -1;
}

}  // namespace

int main() {
    constexpr int Pairs = 5;
    const benchdb::TPairFigure Qt = benchdb::RunPairs(
        Pairs, [] { return ShapingSeconds(10); }, [] { return QtSeconds(10); });
    const benchdb::TPairFigure Scale = benchdb::RunPairs(
        Pairs, [] { return ShapingSeconds(40); }, [] { return ShapingSeconds(10); });
    std::printf("\n");
    const bool Ok = benchdb::PrintFigure("JsonShaping / QJsonDocument, 10 MiB", Qt, 1) &
                    benchdb::PrintFigure("JsonShaping 40 MiB / 10 MiB", Scale, 4.4);
    return Qt.Failed || Scale.Failed ? 1 : Ok ? 0 : 2;
}
