/*
 * Draws cell text, converts clipboard text to and from records, makes the record indicator images
 * and defers calls to the event loop. CopyValueText and SplitPasteText follow the same quoting
 * rules, so a change to one needs the matching change in the other. TGridCopyText joins the quoted
 * values into records. A deferred call shares its state with the queued event, so it can still be
 * cancelled after it was queued.
 */
#include "platform/ui/dbgridshared.h"

#include <utility>

#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QRect>

#include "platform/ui/imagelist.h"

void RaiseGridOperationError(const QString& Message) {
    throw EInvalidGridOperation(Message);
}

namespace {

// Characters are replaced one for one, so a CR LF pair becomes two blanks.
QString OneLine(QStringView Text) {
    QString S = Text.left(CellTextMaxChars).toString();
    for (QChar& C : S)
        if (C == u'\n' || C == u'\r' || C == u'\t') C = u' ';
    return S;
}

}  // namespace

void DrawCellText(QPainter* Painter, const QRect& Rect, int DX, int DY, const QString& Text,
                  Qt::Alignment Alignment, bool RightToLeft) {
    Painter->save();
    Painter->fillRect(Rect, Painter->brush());
    Qt::Alignment H = Alignment & Qt::AlignHorizontal_Mask;
    if (Painter->layoutDirection() == Qt::RightToLeft && !RightToLeft) {
        if (H & Qt::AlignLeft)
            H = Qt::AlignRight;
        else if (H & Qt::AlignRight)
            H = Qt::AlignLeft;
    }
    const QString S = OneLine(Text);
    const QFontMetrics FM(Painter->font());
    const int W = FM.horizontalAdvance(S);
    // Edges as exclusive coordinates.
    const int L = Rect.x();
    const int R = Rect.x() + Rect.width();
    // Left placement is the default for any other alignment, and the only one that uses DX.
    int X = L + DX;
    // With the cell at x 10, 100 wide, and text 40 wide, right alignment gives 110 - 40 - 3 = 67
    // and centring 10 + 50 - 20 = 40. Right-aligned text wider than the cell starts left of it and
    // loses its beginning to the clip.
    if (H & Qt::AlignRight)
        X = R - W - 3;
    else if (H & Qt::AlignHCenter)
        X = L + (R - L) / 2 - W / 2;
    // Intersecting keeps a clip the caller has already set.
    Painter->setClipRect(Rect, Qt::IntersectClip);
    Painter->setLayoutDirection(RightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    // drawText takes the baseline, so the ascent is added to the top offset.
    Painter->drawText(QPoint(X, Rect.y() + DY + FM.ascent()), S);
    Painter->restore();
}

QString HexOfText(QByteArrayView Bytes) {
    return QString::fromLatin1(QByteArray(Bytes.data(), Bytes.size()).toHex().toUpper());
}

bool IsRecordPaste(const QString& Text) {
    return Text.contains(u'\t') || Text.contains(u'\n');
}

QList<QStringList> SplitPasteText(const QString& Text) {
    // Start is the beginning of a value, and AfterQuote lies between a closing quote and the next
    // separator. For "a""b"x the doubled quote adds one quote, the next one closes the value and x
    // is dropped, which leaves a"b.
    enum class TState { Start, Plain, Quoted, AfterQuote };
    QList<QStringList> Records;
    QStringList Fields;
    QString Value;
    TState State = TState::Start;
    const qsizetype N = Text.size();
    for (qsizetype I = 0; I < N; ++I) {
        const QChar C = Text.at(I);
        if (State == TState::Quoted) {
            if (C != u'"') {
                Value += C;
            } else if (I + 1 < N && Text.at(I + 1) == u'"') {
                Value += C;
                ++I;
            } else {
                State = TState::AfterQuote;
            }
            continue;
        }
        if (C == u'\t') {
            Fields << Value;
            Value.clear();
            State = TState::Start;
        } else if (C == u'\n') {
            // Only an unquoted value loses its CR here. One inside quotes belongs to the value,
            // and one after the closing quote was already skipped.
            if (State == TState::Plain && Value.endsWith(u'\r')) Value.chop(1);
            Fields << Value;
            Records << Fields;
            Fields.clear();
            Value.clear();
            State = TState::Start;
        } else if (State == TState::Start && C == u'"') {
            State = TState::Quoted;
        } else if (State != TState::AfterQuote) {
            Value += C;
            State = TState::Plain;
        }
    }
    // A last line without a line end (or an unclosed quote) still makes a record.
    if (State != TState::Start || !Fields.isEmpty()) {
        // Text ending in a tab also gets here, because Fields is not empty, and gains an empty
        // last value. Text ending in LF does not.
        Fields << Value;
        Records << Fields;
    }
    return Records;
}

// For example, a"b is copied as "a""b". CR counts as special because a bare one at the end of a
// line would be dropped on pasting.
QString CopyValueText(const QString& Value) {
    bool Special = false;
    for (QChar C : Value)
        if (C == u'\t' || C == u'\n' || C == u'\r' || C == u'"') {
            Special = true;
            break;
        }
    if (!Special) return Value;
    QString S = Value;
    S.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + S + QLatin1Char('"');
}

void TGridCopyText::AddRecord(const QStringList& Values) {
    // The line end goes in front of each later record, so a single record stays without one.
    if (FCount > 0) FText += QStringLiteral("\r\n");
    for (qsizetype I = 0; I < Values.size(); ++I) {
        if (I > 0) FText += u'\t';
        FText += CopyValueText(Values.at(I));
    }
    ++FCount;
    // The first record serves as the estimate: its length plus 2 for the line end, times the
    // expected count, plus a tenth. A first record of 98 characters with 1000 expected reserves
    // about 110,000. Working in double keeps the product from overflowing an int.
    if (FCount == 1 && FExpected > 1)
        FText.reserve(qsizetype(double(FText.size() + 2) * FExpected * 1.1) + 2);
}

QString TGridCopyText::Text() const {
    // The closing line end goes onto a copy, so further records can still be added.
    return FCount > 1 ? FText + QStringLiteral("\r\n") : FText;
}

QString TGridCopyText::TakeText() {
    if (FCount > 1) FText += QStringLiteral("\r\n");
    FCount = 0;
    return std::exchange(FText, QString());
}

namespace {

// The indicators as drawn for record rows: 6 wide, 11 high.
const char* const IndicatorArt[5][11] = {
    {"......", "#.....", "##....", "###...", "####..", "#####.", "####..", "###...", "##....", "#.....",
     "......"},
    {"......", "#####.", "..#...", "..#...", "..#...", "..#...", "..#...", "..#...", "..#...", "#####.",
     "......"},
    {"......", "......", "......", "#.#.#.", ".###..", "#####.", ".###..", "#.#.#.", "......", "......",
     "......"},
    {"......", "......", "......", "..#...", ".###..", "#####.", ".###..", "..#...", "......", "......",
     "......"},
    {"......", "#.....", "##....", "#.#...", "##.#..", "###.#.", "##.#..", "#.#...", "##....", "#.....",
     "......"},
};

}  // namespace

QImage DBGridIndicatorImage(TDBGridIndicator Kind, bool RecordColumns) {
    // The enumerator is the index, so the drawings must stay in the order of TDBGridIndicator.
    const auto& Art = IndicatorArt[int(Kind)];
    QImage Img(RecordColumns ? QSize(11, 6) : QSize(6, 11), QImage::Format_ARGB32);
    Img.fill(Qt::transparent);
    // Swapping the coordinates turns the drawing over its diagonal: the arrow's tip at column 4,
    // row 5 lands at x 5, y 4, so it points down.
    for (int Y = 0; Y < 11; ++Y)
        for (int X = 0; X < 6; ++X)
            if (Art[Y][X] == '#') Img.setPixelColor(RecordColumns ? Y : X, RecordColumns ? X : Y, Qt::black);
    return Img;
}

TImageList DBGridIndicators(bool RecordColumns) {
    const QImage First = DBGridIndicatorImage(TDBGridIndicator::Arrow, RecordColumns);
    TImageList List(First.width(), First.height());
    for (int I = 0; I < 5; ++I)
        List.SetIcon(I, QIcon(QPixmap::fromImage(DBGridIndicatorImage(TDBGridIndicator(I), RecordColumns))));
    return List;
}

TPendingCall::TPendingCall(QObject* Context, std::function<void()> Call)
    : FContext(Context), FState(std::make_shared<TState>()) {
    FState->Call = std::move(Call);
}

// Pending says the call is wanted, Queued that an event is already waiting. Cancel clears only
// Pending, so Post, Cancel, Post reuses the one event and runs the call once.
void TPendingCall::Post() {
    FState->Pending = true;
    if (FState->Queued || !FContext) return;
    FState->Queued = true;
    QMetaObject::invokeMethod(
        FContext.data(),
        [Weak = std::weak_ptr<TState>(FState)] {
            // The event holds only a weak reference, so it does nothing once the owner is gone.
            // The locked pointer keeps the state alive if the call itself destroys the owner.
            const std::shared_ptr<TState> S = Weak.lock();
            if (!S) return;
            // Both flags are cleared before the call runs, so the call may post itself again and
            // get a new event.
            S->Queued = false;
            if (!S->Pending) return;
            S->Pending = false;
            S->Call();
        },
        Qt::QueuedConnection);
}

void TPendingCall::Cancel() {
    FState->Pending = false;
}
