#pragma once
// Reading printed PDF files back with poppler-utils: the text of each page (pdftotext
// -layout), the document's info fields (pdfinfo) and a page as an image (pdftoppm).

#include <QHash>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kxtest {

// Standard output of a program run with Args; empty when it could not run or failed.
inline QByteArray RunTool(const QString& Program, const QStringList& Args) {
    QProcess P;
    P.start(Program, Args);
    if (!P.waitForFinished(60000) || P.exitCode() != 0) return {};
    return P.readAllStandardOutput();
}

// One entry per page: its non-blank lines, trimmed.
inline QList<QStringList> PdfPages(const QString& File) {
    const QString Text = QString::fromUtf8(RunTool(u"pdftotext"_qs, {u"-layout"_qs, File, u"-"_qs}));
    QStringList Pages = Text.split(u'\f');
    if (!Pages.isEmpty() && Pages.last().trimmed().isEmpty()) Pages.removeLast();
    QList<QStringList> Result;
    for (const QString& Page : Pages) {
        QStringList Lines;
        for (const QString& Line : Page.split(u'\n'))
            if (!Line.trimmed().isEmpty()) Lines << Line.trimmed();
        Result << Lines;
    }
    return Result;
}

// pdfinfo's fields by name ("Title", "Pages" …).
inline QHash<QString, QString> PdfInfo(const QString& File) {
    QHash<QString, QString> Info;
    const QString Text = QString::fromUtf8(RunTool(u"pdfinfo"_qs, {File}));
    for (const QString& Line : Text.split(u'\n')) {
        const qsizetype Colon = Line.indexOf(u':');
        if (Colon > 0) Info.insert(Line.left(Colon), Line.mid(Colon + 1).trimmed());
    }
    return Info;
}

// Page Page (from 1) rendered in grey at Dpi dots per inch.
inline QImage PdfPageImage(const QString& File, int Page, int Dpi) {
    QTemporaryDir Dir;
    const QString Base = Dir.path() + u"/page"_qs;
    RunTool(u"pdftoppm"_qs, {u"-gray"_qs, u"-singlefile"_qs, u"-r"_qs, QString::number(Dpi), u"-f"_qs,
                             QString::number(Page), u"-l"_qs, QString::number(Page), File, Base});
    return QImage(Base + u".pgm"_qs);
}

// The leftmost column of Image holding a pixel darker than mid grey; -1 for a blank image.
inline int FirstInkColumn(const QImage& Image) {
    for (int X = 0; X < Image.width(); ++X)
        for (int Y = 0; Y < Image.height(); ++Y)
            if (qGray(Image.pixel(X, Y)) < 128) return X;
    return -1;
}

}  // namespace kxtest
