#pragma once
// Pieces both data grids share that need no dataset: the grid exception, the cell text
// writer, hex text of binary values and the tab-separated clipboard text.

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "platform/ui/customgrid.h"

class QPainter;
class QRect;
class TImageList;

[[noreturn]] void RaiseGridOperationError(const QString& Message);

// A cell shows at most this many characters of a value (of a binary value, hex digits): far
// more than the widest cell can show, so a long value costs only this much to format, measure
// and draw. The whole value stays for the editors, the clipboard and the exports.
inline constexpr qsizetype CellTextMaxChars = 4096;

// Fills Rect with the painter's brush and draws Text on one line clipped to Rect, DX and DY
// pixels in from the left and top (right-aligned text ends 3 pixels before the right edge).
// On a right-to-left painter a text that is not itself right-to-left has left and right
// alignment swapped. Line breaks and tabs are drawn as blanks. At most CellTextMaxChars
// characters are measured and drawn.
void DrawCellText(QPainter* Painter, const QRect& Rect, int DX, int DY, const QString& Text,
                  Qt::Alignment Alignment, bool RightToLeft = false);

// Each byte as two upper-case hexadecimal digits, no separators.
QString HexOfText(QByteArrayView Bytes);
// The edit text of a binary value shows its first 100 bytes (at most 200 digits).
inline constexpr int BlobEditBytes = 100;

// Clipboard text in the grids: fields separated by tabs, records by line ends.

// True when a pasted text holds a tab or a line end and so is read as records; anything else
// is pasted into the editor as it stands.
bool IsRecordPaste(const QString& Text);

// Splits a pasted text into records of field values. A line ends at LF (a CR just before it
// is dropped); a text that ends without a line end ends its last line there, one that ends
// with one gives no further empty record. A value that starts with a double quote is quoted:
// inside it tabs and line ends are text, "" is one quote and a lone " ends it (what follows up
// to the next separator is dropped). A quote anywhere else is plain text. Every value of a
// line is kept; a grid drops those beyond its field count.
QList<QStringList> SplitPasteText(const QString& Text);

// A value as copied: unchanged, or, when it holds a tab, CR, LF or double quote, enclosed in
// double quotes with inner quotes doubled. Line breaks stay as they are, so that a copied value
// pastes back unchanged.
QString CopyValueText(const QString& Value);

// Builds the copy text record by record: values (already read as full text) quoted as
// CopyValueText says and joined by tabs; with more than one record each record ends in CR LF,
// a single record has no line end.
class TGridCopyText {
public:
    // ExpectedRecords: how many records will come; room for them is taken after the first.
    explicit TGridCopyText(int ExpectedRecords = 0) : FExpected(ExpectedRecords) {}
    void AddRecord(const QStringList& Values);
    int RecordCount() const { return FCount; }
    QString Text() const;
    // The text, finished in place and handed over without a copy; the builder is empty after.
    QString TakeText();

private:
    QString FText;
    int FCount = 0;
    int FExpected = 0;
};

// Record indicators, in their image-list order: current record, record being edited, record
// being inserted, selected record, selected current record.
enum class TDBGridIndicator { Arrow, Edit, Insert, MultiDot, MultiArrow };

// One indicator, black on transparent: 6 x 11 pixels for a grid with one record a row (the
// arrow points right), 11 x 6 for one record a column (the same drawings turned, the arrow
// pointing down).
QImage DBGridIndicatorImage(TDBGridIndicator Kind, bool RecordColumns);
// The five as an image list of their size.
TImageList DBGridIndicators(bool RecordColumns);

// A call run later from the event loop, queued once however often it is posted until it runs
// or is cancelled. Nothing runs after the context or this object is gone.
class TPendingCall {
public:
    TPendingCall(QObject* Context, std::function<void()> Call);

    void Post();
    void Cancel();
    bool Pending() const { return FState->Pending; }

private:
    struct TState {
        bool Pending = false;
        bool Queued = false;
        std::function<void()> Call;
    };
    QPointer<QObject> FContext;
    std::shared_ptr<TState> FState;
};
