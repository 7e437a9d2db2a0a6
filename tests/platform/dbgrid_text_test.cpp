// Data grids' text pieces: paste splitting, copy text, hex of binary values, the cell writer.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include "platform/ui/dbgridshared.h"
#include "platform/ui/imagelist.h"

using namespace Qt::StringLiterals;

namespace {

const QString Tab = QStringLiteral("\t");

struct PasteCase {
    const char* name;
    QString text;
    // One list of values per record; an empty outer list means that the text holds no record.
    QList<QStringList> records;
};

// A quote opens a quoted value only as its first character, and a doubled quote inside stands for
// one: "a""b<tab>c" becomes a"b<tab>c as a single field. Records end at a line feed, with or
// without a carriage return before it, and the last line end adds no empty record. An unclosed
// quote takes the rest of the text, line end included.
TEST(DBGridPasteText, SplitsRecordsAndFields) {
    const QList<PasteCase> Cases = {
        {"crlf line end", u"a\tb\r\n"_s, {{u"a"_s, u"b"_s}}},
        {"no line end", u"a\tb"_s, {{u"a"_s, u"b"_s}}},
        {"more values than fields are kept for the grid to drop",
         u"a\tb\tc\te"_s,
         {{u"a"_s, u"b"_s, u"c"_s, u"e"_s}}},
        {"quoted tab", u"\"p\tq\"\tr"_s, {{u"p\tq"_s, u"r"_s}}},
        {"quoted line feed", u"\"l1\nl2\"\tr"_s, {{u"l1\nl2"_s, u"r"_s}}},
        {"doubled quote inside quotes", u"\"a\"\"b\tc\"\td"_s, {{u"a\"b\tc"_s, u"d"_s}}},
        {"lf line ends, no extra record", u"a\nb\n"_s, {{u"a"_s}, {u"b"_s}}},
        {"crlf line ends", u"a\r\nb\r\n"_s, {{u"a"_s}, {u"b"_s}}},
        {"quote inside a plain value is text", u"a\"b\tc\""_s, {{u"a\"b"_s, u"c\""_s}}},
        {"text after a closing quote is dropped", u"\"ab\"cd\te"_s, {{u"ab"_s, u"e"_s}}},
        {"crlf inside quotes stays", u"\"x\r\ny\"\n"_s, {{u"x\r\ny"_s}}},
        {"lone cr is text", u"a\rb\tc"_s, {{u"a\rb"_s, u"c"_s}}},
        {"trailing tab gives an empty last value", u"a\t\n"_s, {{u"a"_s, QString()}}},
        {"empty line in the middle", u"a\n\nb"_s, {{u"a"_s}, {QString()}, {u"b"_s}}},
        {"unclosed quote runs to the end", u"\"open\tx\n"_s, {{u"open\tx\n"_s}}},
        {"empty quoted value", u"\"\"\tb"_s, {{QString(), u"b"_s}}},
        {"empty text", QString(), {}},
    };
    for (const PasteCase& C : Cases) EXPECT_EQ(SplitPasteText(C.text), C.records) << C.name;
}

// Agrees with the splitter, where a lone carriage return is text. A single value followed by a
// line feed already counts as a record.
TEST(DBGridPasteText, OnlyTabsOrLineFeedsMakeARecordPaste) {
    EXPECT_FALSE(IsRecordPaste(u"word"_s));
    EXPECT_FALSE(IsRecordPaste(u"two words"_s));
    EXPECT_FALSE(IsRecordPaste(u"a\rb"_s));
    EXPECT_TRUE(IsRecordPaste(u"a\tb"_s));
    EXPECT_TRUE(IsRecordPaste(u"a\n"_s));
    EXPECT_TRUE(IsRecordPaste(u"a\r\n"_s));
}

// Quoting is applied when a value holds a tab, a line feed or a quote. Quotes inside are doubled,
// so a value of two quotes is copied as six: four for the content and two around it.
TEST(DBGridCopyText, QuotesValuesThatHoldSeparatorsOrQuotes) {
    const QList<std::pair<QString, QString>> Cases = {
        {u"plain"_s, u"plain"_s},           {QString(), QString()},
        {u"a\"b"_s, u"\"a\"\"b\""_s},       {u"p\tq"_s, u"\"p\tq\""_s},
        {u"l1\r\nl2"_s, u"\"l1\r\nl2\""_s}, {u"l1\rl2\n"_s, u"\"l1\rl2\n\""_s},
        {u"\"\""_s, u"\"\"\"\"\"\""_s},
    };
    for (const auto& [Value, Copied] : Cases) EXPECT_EQ(CopyValueText(Value), Copied) << Value.toStdString();
}

TEST(DBGridCopyText, OneRecordHasNoLineEndSeveralEndInCrLf) {
    TGridCopyText One;
    One.AddRecord({u"a"_s, u"b c"_s, QString()});
    // The empty third value still leaves its tab, so the number of fields is kept.
    EXPECT_EQ(One.Text(), u"a\tb c\t"_s);

    TGridCopyText Two;
    Two.AddRecord({u"a"_s, u"x\ty"_s});
    Two.AddRecord({u"b"_s, u"q\""_s});
    EXPECT_EQ(Two.RecordCount(), 2);
    // With a second record the first one gets its line end too, so the form of the text depends on
    // how many records were added.
    EXPECT_EQ(Two.Text(), u"a\t\"x\ty\"\r\nb\t\"q\"\"\"\r\n"_s);
    // Taken in place: the same text, the builder empty afterwards.
    TGridCopyText Taken(2);
    Taken.AddRecord({u"a"_s, u"x\ty"_s});
    Taken.AddRecord({u"b"_s, u"q\""_s});
    EXPECT_EQ(Taken.TakeText(), Two.Text());
    EXPECT_EQ(Taken.Text(), QString());

    EXPECT_EQ(TGridCopyText().Text(), QString());
}

// The writer and SplitPasteText have to agree on quoting. The value "lead begins with a quote and
// would be taken for an opened quoted value if it were copied bare; the line breaks and the lone
// tab would split their records.
TEST(DBGridCopyText, CopiedRecordsPasteBackUnchanged) {
    const QList<QStringList> Records = {
        {u"k1"_s, u"tab\there"_s, u"say \"hi\""_s},
        {u"k2"_s, u"two\nlines"_s, QString()},
        {u"k3"_s, u"windows\r\nlines\rand a lone cr"_s, u"\t"_s},
        {u"\"lead"_s, u"x"_s, u"trail\""_s},
    };
    TGridCopyText Copy;
    for (const QStringList& R : Records) Copy.AddRecord(R);
    EXPECT_EQ(SplitPasteText(Copy.Text()), Records);

    // A single record without its line end reads back the same.
    TGridCopyText Single;
    Single.AddRecord(Records.first());
    EXPECT_EQ(SplitPasteText(Single.Text()), QList<QStringList>{Records.first()});
}

TEST(DBGridHexText, UpperCaseHexOfEveryByte) {
    // The literal is in two parts because a hex escape takes every hex digit that follows, and the
    // A would join \xff. The length is given because the first byte is zero and would end the
    // array at once.
    EXPECT_EQ(HexOfText(QByteArray("\x00\xab\xff"
                                   "A",
                                   4)),
              u"00ABFF41"_s);
    EXPECT_EQ(HexOfText(QByteArray()), QString());
}

TEST(DBGridHexText, RaiseGridOperationErrorThrowsTheGridException) {
    try {
        RaiseGridOperationError(u"データセットは閉じているため, この操作は実行できません"_s);
        // Reached only if nothing was thrown; it records the failure and returns from the test.
        FAIL();
    } catch (const EInvalidGridOperation& E) {
        EXPECT_EQ(E.Message(), u"データセットは閉じているため, この操作は実行できません"_s);
    }
}

// Ink columns of a drawn cell: the leftmost and rightmost x with a dark pixel.
struct Ink {
    // Stays at -1 when no dark pixel is found, which also marks that the first one is still to
    // come.
    int left = -1;
    int right = -1;
    bool outside = false;  // any pixel outside the cell changed
    bool filled = true;    // every background pixel of the cell has the brush colour or ink
};

// Draws on a white image with a yellow brush and black text, so the colour of a pixel tells
// untouched ground, cell background and ink apart.
Ink DrawAndScan(const QRect& Cell, const QString& Text, Qt::Alignment Align, bool RtlPainter = false) {
    QImage Img(200, 50, QImage::Format_RGB32);
    Img.fill(Qt::white);
    {
        // The painter lives in a block of its own and has ended before the pixels are read.
        QPainter P(&Img);
        P.setBrush(QColor(255, 255, 0));
        P.setPen(Qt::black);
        if (RtlPainter) P.setLayoutDirection(Qt::RightToLeft);
        DrawCellText(&P, Cell, 2, 2, Text, Align);
    }
    Ink R;
    for (int Y = 0; Y < Img.height(); ++Y)
        for (int X = 0; X < Img.width(); ++X) {
            const QColor C = Img.pixelColor(X, Y);
            // Outside the cell any colour but the original white means that the drawing was not
            // clipped.
            if (!Cell.contains(X, Y)) {
                if (C != Qt::white) R.outside = true;
                continue;
            }
            // Yellow has no blue and ink is dark, so a pixel with much blue that is not pure white
            // is neither and is passed over.
            if (C.blue() > 200 && C != Qt::white) continue;  // not ink
            // White left inside the cell means that the background was not painted there.
            if (C == Qt::white) {
                R.filled = false;
                continue;
            }
            // Yellow has full red and green. The limit of 128 takes the dark core of the letters
            // and ignores their pale smoothed edges.
            if (C.red() < 128 && C.green() < 128) {
                if (R.left < 0 || X < R.left) R.left = X;
                R.right = qMax(R.right, X);
            }
        }
    return R;
}

TEST(DBGridCellText, AlignsFillsAndClipsToTheCell) {
    const QRect Cell(20, 10, 120, 24);
    const Ink Left = DrawAndScan(Cell, u"WWW"_s, Qt::AlignLeft);
    EXPECT_FALSE(Left.outside);
    EXPECT_TRUE(Left.filled);
    // The cell starts at 20 and the text is inset by 2, so ink cannot begin before 22. The two
    // columns up to 24 leave room for the blank edge of the letter.
    EXPECT_GE(Left.left, 22);
    EXPECT_LE(Left.left, 24);

    const Ink Right = DrawAndScan(Cell, u"WWW"_s, Qt::AlignRight);
    // The cell covers the columns 20 to 139. An inset of 2 leaves 137 as the last one for ink,
    // which is 140 - 3.
    EXPECT_LE(Right.right, 140 - 3);
    EXPECT_GE(Right.right, 140 - 6);

    const Ink Centre = DrawAndScan(Cell, u"WWW"_s, Qt::AlignHCenter);
    // The middle between 20 and 140 is 80; the tolerance allows for uneven blank edges of the
    // letters.
    EXPECT_NEAR((Centre.left + Centre.right) / 2.0, 80.0, 3.0);

    // A right-to-left painter mirrors left alignment.
    const Ink Mirrored = DrawAndScan(Cell, u"WWW"_s, Qt::AlignLeft, true);
    // Must match the right-aligned drawing to the pixel, not merely lie near it.
    EXPECT_EQ(Mirrored.right, Right.right);

    // Too long a text stays inside the cell; line breaks do not start a second line.
    const Ink Long = DrawAndScan(QRect(20, 10, 40, 24), QString(40, u'W'), Qt::AlignLeft);
    EXPECT_FALSE(Long.outside);
    const Ink Lines = DrawAndScan(Cell, u"W\nW"_s, Qt::AlignLeft);
    EXPECT_FALSE(Lines.outside);
    // Two letters side by side are wider than 10 pixels, so the second W went on in the same line.
    EXPECT_GT(Lines.right - Lines.left, 10);
}

}  // namespace

namespace {

// Ink pixels per column (per row when Rows) of an indicator image.
QList<int> InkCounts(const QImage& Img, bool Rows) {
    QList<int> Counts(Rows ? Img.height() : Img.width(), 0);
    for (int Y = 0; Y < Img.height(); ++Y)
        for (int X = 0; X < Img.width(); ++X)
            if (Img.pixelColor(X, Y).alpha() > 0) {
                EXPECT_EQ(Img.pixelColor(X, Y), QColor(Qt::black));
                ++Counts[Rows ? Y : X];
            }
    return Counts;
}

// The images for record columns have width and height exchanged, 11 by 6 instead of 6 by 11.
// Comparing each image with those before it catches two indicators that look the same.
TEST(DBGridIndicators, FiveDistinctImagesTurnedForRecordColumns) {
    for (const bool RecordColumns : {false, true}) {
        const TImageList List = DBGridIndicators(RecordColumns);
        EXPECT_EQ(List.Count(), 5);
        EXPECT_EQ(QSize(List.Width(), List.Height()), RecordColumns ? QSize(11, 6) : QSize(6, 11));
        QList<QImage> Seen;
        for (int I = 0; I < 5; ++I) {
            const QImage Img = DBGridIndicatorImage(TDBGridIndicator(I), RecordColumns);
            // A filled corner would mean that the image was drawn on an opaque ground.
            EXPECT_EQ(Img.pixelColor(0, 0).alpha(), 0) << I;
            EXPECT_FALSE(Seen.contains(Img)) << I;
            Seen << Img;
            EXPECT_TRUE(List.HasImage(I));
        }
        // The current-record arrow narrows toward its point: right in rows, down in columns.
        const QList<int> Ink =
            InkCounts(DBGridIndicatorImage(TDBGridIndicator::Arrow, RecordColumns), RecordColumns);
        // Counted across the direction of the arrow: nine pixels at its base, two fewer with each
        // step, one at the point and then an empty line. The same numbers must come out for both
        // orientations, since the counting turns with the image.
        EXPECT_EQ(Ink.mid(0, 6), (QList<int>{9, 7, 5, 3, 1, 0}));
    }
}

// Covers the ways in which a queued call can lose its reason to run: a second post, a cancel, the
// end of its context and the end of the call object itself.
TEST(DBGridPendingCall, RunsOnceUntilCancelledAndNeverAfterItsContext) {
    int Runs = 0;
    QObject Context;
    TPendingCall Call(&Context, [&Runs] { ++Runs; });
    Call.Post();
    Call.Post();
    EXPECT_TRUE(Call.Pending());
    // Posting only queues the call; it does not run before the event loop does.
    EXPECT_EQ(Runs, 0);
    QCoreApplication::processEvents();
    // Two posts before the loop ran were merged into one run.
    EXPECT_EQ(Runs, 1);
    EXPECT_FALSE(Call.Pending());

    Call.Post();
    Call.Cancel();
    QCoreApplication::processEvents();
    EXPECT_EQ(Runs, 1);

    // Posted again after a cancel while the first was still queued: one run.
    Call.Post();
    Call.Cancel();
    Call.Post();
    QCoreApplication::processEvents();
    // A second pass gives an event left over from the cancelled post the chance to run, which
    // would raise the count to 3.
    QCoreApplication::processEvents();
    EXPECT_EQ(Runs, 2);

    auto* Gone = new QObject;
    // The context is deleted while the call is still queued, and the call object outlives it
    // without running.
    TPendingCall Late(Gone, [&Runs] { ++Runs; });
    Late.Post();
    delete Gone;
    QCoreApplication::processEvents();
    EXPECT_EQ(Runs, 2);
    {
        // The reverse case: the context lives on, but the call object is gone before the loop
        // comes to it.
        TPendingCall Dropped(&Context, [&Runs] { ++Runs; });
        Dropped.Post();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(Runs, 2);
}

}  // namespace
