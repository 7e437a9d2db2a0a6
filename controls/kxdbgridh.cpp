/*
 * Shows a dataset on its side: a grid row is a field and a grid column a record, with titles in
 * column 0 and record indicators in row 0. RequestLayout runs LayoutGrid under a lock, or posts it
 * while an update lock is held. LayoutGrid maps the fields, binds the rows and sizes the record
 * buffer; data events repeat only the buffer and scroll steps. Painting moves the link's active
 * record for a moment and puts it back. FEditText holds the editor's text and is compared with the
 * field's to decide on a refresh or a write.
 */
#include "controls/kxdbgridh.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>

#include "platform/db/dataset.h"
#include "platform/db/fdquery.h"
#include "platform/ui/application.h"

namespace {

// Shared by all these grids: when set, DrawCell highlights the whole record instead of the rows
// from FRowStart to FRowEnd.
bool GWholeRecord = false;

Qt::Alignment QtAlignment(TAlignment Value) {
    switch (Value) {
        case TAlignment::taRightJustify:
            return Qt::AlignRight;
        case TAlignment::taCenter:
            return Qt::AlignHCenter;
        default:
            return Qt::AlignLeft;
    }
}

// The height of a line of text in Font.
int TextHeight(const QFont& Font) {
    return QFontMetrics(Font).height();
}

// Restores the link's active record at the end of a scope.
class TActiveRecordScope {
public:
    // Fields are read for the link's active record, so painting another record has to move it;
    // left moved, later reads and the cursor would follow the wrong record.
    explicit TActiveRecordScope(TGridDataLink& Link) : FLink(Link), FOld(Link.ActiveRecord()) {}
    ~TActiveRecordScope() { FLink.SetActiveRecord(FOld); }
    TActiveRecordScope(const TActiveRecordScope&) = delete;
    TActiveRecordScope& operator=(const TActiveRecordScope&) = delete;

private:
    TGridDataLink& FLink;
    int FOld;
};

}  // namespace

bool TkxDBGridH::WholeRecord() {
    return GWholeRecord;
}

void TkxDBGridH::SetWholeRecord(bool Value) {
    GWholeRecord = Value;
}

// ---------------------------------------------------------------------------------------------
// Construction

TkxDBGridH::TkxDBGridH(QWidget* Parent)
    : TCustomGrid(Parent),
      FIndicators(DBGridIndicators(true)),
      FTitleFont(QApplication::font()),
      FDataLink(this),
      FSelectedCols(this, &FDataLink),
      FPendingLayout(this, [this] {
          // If a lock is still held when the posted layout comes due, it is posted again, so the
          // request is not lost.
          if (AcquireLayoutLock())
              EndLayout();
          else
              FPendingLayout.Post();
      }) {
    // The base's own cell drawing stays off because DrawCell paints everything; FDefaultDrawing is
    // a separate switch of this class.
    TCustomGrid::SetDefaultDrawing(false);
    FColor = palette().color(QPalette::Base);
    FFixedColor = palette().color(QPalette::Button);
    FRows = std::make_unique<TDBGridRows>(this);
    TCustomGrid::SetOptions(DBGridBaseOptions(FOptions));
    TCustomGrid::SetDefaultColWidth(64);
    SetRowCount(2);
    SetColCount(2);
    setAttribute(Qt::WA_InputMethodEnabled);
    FFocusConnection = connect(qApp, &QApplication::focusChanged, this,
                               [this](QWidget* Old, QWidget* Now) { FocusChanged(Old, Now); });
    RequestLayout();
}

TkxDBGridH::~TkxDBGridH() {
    // The focus signal and the posted layout are cut off first, since both call into this object.
    // The editor goes while the grid is still whole.
    disconnect(FFocusConnection);
    FPendingLayout.Cancel();
    delete InplaceEditor();
    FDataLink.SetDataSource(nullptr);
}

TDataSet* TkxDBGridH::DataSet() const {
    return FDataLink.DataSet();
}

void TkxDBGridH::SetDataSource(TDataSource* Value) {
    if (Value == FDataSource.data()) return;
    // Cleared while the link still has the old source, because the selection is made of that
    // dataset's records.
    FSelectedCols.Clear();
    FMoveMark.clear();
    FDataSource = Value;
    FDataLink.SetDataSource(Value);
}

void TkxDBGridH::SetOptions(TDBGridOptions Value) {
    // Reduced before the comparison, so dgRowSelect | dgEditing changes nothing on a grid that
    // already holds dgRowSelect with the same other flags.
    Value = DBGridStoredOptions(Value);
    if (Value == FOptions) return;
    const TDBGridOptions Old = FOptions;
    FOptions = Value;
    TCustomGrid::SetOptions(DBGridBaseOptions(Value));
    if ((Old & dgMultiSelect) && !(Value & dgMultiSelect)) ClearSelection();
    constexpr TDBGridOptions LayoutOptions = dgEditing | dgAlwaysShowEditor | dgTitles | dgIndicator |
                                             dgColLines | dgRowLines | dgRowSelect | dgAlwaysShowSelection;
    // The exclusive or leaves the flags that changed; a change of dgTabs or dgConfirmDelete alone
    // needs no layout.
    if ((Old ^ Value) & LayoutOptions) RequestLayout();
}

void TkxDBGridH::SetRowStart(int Value) {
    // May lie above or below FRowEnd; DrawCell sorts the two.
    FRowStart = Value;
    InvalidateGrid();
}

void TkxDBGridH::SetRowEnd(int Value) {
    FRowEnd = Value;
    InvalidateGrid();
}

void TkxDBGridH::SetTitleFont(const QFont& Value) {
    FTitleFont = Value;
    if (FOptions & dgTitles) RequestLayout();
}

void TkxDBGridH::SetReadOnly(bool Value) {
    if (Value == FReadOnly) return;
    FReadOnly = Value;
    InvalidateEditor();
    InvalidateGrid();
}

void TkxDBGridH::SetDefaultDrawing(bool Value) {
    FDefaultDrawing = Value;
    InvalidateGrid();
}

void TkxDBGridH::SetDefaultColWidth(int Value) {
    TCustomGrid::SetDefaultColWidth(Value);
    RequestLayout();
}

void TkxDBGridH::SetColor(const QColor& Value) {
    FColor = Value;
    QPalette P = palette();
    P.setColor(QPalette::Base, Value);
    setPalette(P);
    InvalidateGrid();
}

void TkxDBGridH::SetFixedColor(const QColor& Value) {
    FFixedColor = Value;
    InvalidateGrid();
}

TFDField* TkxDBGridH::SelectedField() const {
    const int I = SelectedIndex();
    if (I < 0 || I >= FRows->Count()) return nullptr;
    return FRows->Items(I)->Field();
}

void TkxDBGridH::SetSelectedField(TFDField* Value) {
    // A null field, or one that no row shows, leaves the cursor where it is.
    if (!Value) return;
    for (int I = 0; I < FRows->Count(); ++I)
        if (FRows->Items(I)->Field() == Value) MoveToRow(DataToRawRow(I), 0);
}

void TkxDBGridH::SetSelectedIndex(int Value) {
    MoveToRow(DataToRawRow(Value), 0);
}

// ---------------------------------------------------------------------------------------------
// Layout

void TkxDBGridH::BeginLayout() {
    // Both locks rise together, so FUpdateLock above 0 with FLayoutLock at 0 means an update lock
    // from elsewhere. RequestLayout tells the cases apart by this. Only the outermost call opens
    // the rows' update.
    ++FUpdateLock;
    if (FLayoutLock++ == 0) FRows->BeginUpdate();
}

void TkxDBGridH::EndLayout() {
    if (FLayoutLock <= 0) return;
    // Releases on every way out of the layout. The counters drop after EndUpdate, so a layout
    // request raised by it still finds the lock held and does not start another round.
    struct TRelease {
        TkxDBGridH* G;
        ~TRelease() {
            if (G->FLayoutLock == 1) G->FRows->EndUpdate();
            --G->FLayoutLock;
            --G->FUpdateLock;
        }
    } Release{this};
    // Nested calls only count down: at 2 nothing is laid out, at 1 the outermost call does it.
    if (FLayoutLock == 1) LayoutGrid();
}

bool TkxDBGridH::AcquireLayoutLock() {
    // After true the caller owes one EndLayout; after false it must not call it.
    if (FUpdateLock > 0 || FLayoutLock > 0) return false;
    BeginLayout();
    return true;
}

void TkxDBGridH::RequestLayout() {
    // Inside a layout lock the request is dropped, because the outermost EndLayout lays out
    // anyway.
    if (AcquireLayoutLock())
        EndLayout();
    else if (FLayoutLock == 0)
        DeferLayout();  // an update lock holds: lay out once it is free
}

void TkxDBGridH::DeferLayout() {
    FPendingLayout.Post();
}

void TkxDBGridH::LayoutChanged() {
    RequestLayout();
}

void TkxDBGridH::ItemChanged(int Index) {
    InvalidateRow(DataToRawRow(Index));
}

void TkxDBGridH::LayoutGrid() {
    // This layout also covers a request still waiting in the queue.
    FPendingLayout.Cancel();
    // Generated rows give way to stored ones.
    bool Stored = false;
    for (int I = 0; I < FRows->Count(); ++I) Stored = Stored || FRows->Items(I)->Stored();
    // Runs from the end, so a deletion does not shift the rows still to be visited.
    if (Stored)
        for (int I = FRows->Count() - 1; I >= 0; --I)
            if (!FRows->Items(I)->Stored()) FRows->Delete(I);
    FIndicatorOffset = (FOptions & dgIndicator) ? 1 : 0;
    // The order counts: BindRows compares the rows with the map built here, and the row count
    // below follows from the bound rows.
    FDataLink.ClearMapping();
    if (FDataLink.Active()) BuildFieldMap();
    BindRows();

    SetRowCount(FRows->Count() + FIndicatorOffset);
    SetFixedRows(FIndicatorOffset);

    FTitleOffset = (FOptions & dgTitles) ? 1 : 0;
    // The title column fits the widest caption plus 4 and is at least 64 wide: captions of 50 and
    // 90 give 94.
    if (FTitleOffset > 0) {
        const QFontMetrics FM(FTitleFont);
        int W = 64;
        for (int I = 0; I < FRows->Count(); ++I)
            W = qMax(W, FM.horizontalAdvance(FRows->Items(I)->Title()->Caption()) + 4);
        SetColWidths(0, W);
    } else {
        // Without titles column 0 holds a record and is as wide as the others.
        SetColWidths(0, DefaultColWidth());
    }
    const int Width = viewport()->width();
    UpdateBuffer();
    MeasureHeights();
    // The heights may have brought the vertical bar in or out.
    if (viewport()->width() != Width) UpdateBuffer();
    UpdateActive();
    SetScrollBar();
    InvalidateGrid();
}

void TkxDBGridH::BuildFieldMap() {
    // Needs an active link, which LayoutGrid checks, since DS is used without a test.
    TDataSet* DS = DataSet();
    if (FRows->State() == csCustomized) {
        FDataLink.SetSparseMap(true);
        for (int I = 0; I < FRows->Count(); ++I) FDataLink.AddMapping(FRows->Items(I)->FieldName());
    } else {
        FDataLink.SetSparseMap(false);
        for (int I = 0; I < DS->FieldCount(); ++I)
            if (DS->Fields(I).Visible()) FDataLink.AddMapping(DS->Fields(I).FullName());
    }
}

void TkxDBGridH::BindRows() {
    if (FRows->State() == csCustomized) return;  // stored rows find their fields by name
    if (!FDataLink.Active() && FDataLink.DefaultFields()) FRows->Clear();
    const int N = FDataLink.FieldCount();
    // Without fields one unbound row is expected, so the grid keeps a data row. Rows that already
    // match the map in number, order and field are kept as objects; one difference rebuilds them
    // all.
    bool Same = FRows->Count() == qMax(N, 1);
    for (int I = 0; Same && I < N; ++I) Same = FRows->Items(I)->Field() == FDataLink.Fields(I);
    // A single row left over from a former field must not pass for the empty one.
    if (Same && N == 0) Same = FRows->Items(0)->Field() == nullptr;
    if (Same) return;
    FRows->Clear();
    for (int I = 0; I < N; ++I) FRows->AddGenerated()->SetField(FDataLink.Fields(I));
    if (N == 0) FRows->AddGenerated();
}

void TkxDBGridH::MeasureHeights() {
    // A text height of 16 gives 19, or 20 with row lines one pixel wide.
    int H = TextHeight(font()) + 3;
    if (FOptions & dgRowLines) H += GridLineWidth();
    TCustomGrid::SetDefaultRowHeight(H);
    // Row 0 holds the indicators but takes its height from the tallest title font, or from the
    // grid's title font when there are no rows.
    if (FTitleOffset > 0 && FIndicatorOffset > 0) {
        int TH = FRows->Count() == 0 ? TextHeight(FTitleFont) + 4 : 0;
        for (int I = 0; I < FRows->Count(); ++I)
            TH = qMax(TH, TextHeight(FRows->Items(I)->Title()->Font()) + 4);
        SetRowHeights(0, TH);
    }
    // Rows that are not showing take no room.
    for (int I = 0; I < FRows->Count(); ++I)
        if (!FRows->Items(I)->Showing()) SetRowHeights(DataToRawRow(I), 0);
}

int TkxDBGridH::FittingRecords() const {
    const int Line = (TCustomGrid::Options() & goVertLine) ? GridLineWidth() : 0;
    const int FixedLine = (TCustomGrid::Options() & goFixedVertLine) ? GridLineWidth() : 0;
    int Avail = viewport()->width();
    if (FTitleOffset > 0) Avail -= ColWidths(0) + FixedLine;
    const int W = qMax(1, DefaultColWidth());
    // The last column needs no line after it, so one line width is added before dividing. With 200
    // pixels, columns of 64 and lines of 1, 201 / 65 gives 3, which take 194. A view that is too
    // narrow still gets one record.
    return qMax(1, (Avail + Line) / (W + Line));
}

void TkxDBGridH::UpdateBuffer() {
    const int Old = ColCount();
    // Grown first, so that a column remains beside the fixed ones when their number is set.
    if (ColCount() <= FTitleOffset) SetColCount(FTitleOffset + 1);
    SetFixedCols(FTitleOffset);
    TDataSet* DS = DataSet();
    if (FDataLink.Active() && !DS->IsEmpty()) {
        FDataLink.SetBufferCount(FittingRecords());
        // Follows the records really buffered, not those that would fit: four records beside a
        // title column make five columns, even if ten fit.
        SetColCount(qMax(1, FDataLink.RecordCount()) + FTitleOffset);
        if (FOptions & dgRowSelect) SetLeftCol(FTitleOffset);
        UpdateActive();
    } else {
        SetColCount(FTitleOffset + 1);
    }
    if (ColCount() != Old) InvalidateGrid();
}

void TkxDBGridH::UpdateActive() {
    if (!FDataLink.Active()) return;
    // Buffer record 0 stands in the first column after the title. A column the grid does not have
    // yet is left alone.
    const int Wanted = FDataLink.ActiveRecord() + FTitleOffset;
    if (Wanted != Col() && Wanted < ColCount()) {
        if (!(FOptions & dgAlwaysShowEditor)) HideEditor();
        FocusCell(Wanted, Row(), false);
        InvalidateEditor();
    }
    // After scrolling the same column can show another record, so the text is compared even when
    // the cursor did not move.
    if (TFDField* F = SelectedField(); F && DBGridEditText(F) != FEditText) InvalidateEditor();
}

void TkxDBGridH::SetScrollBar() {
    TDataSet* DS = DataSet();
    // An inactive link gets an empty range, which leaves nothing to scroll.
    if (!FDataLink.Active()) {
        SetScrollInfo(Qt::Horizontal, 0, 0, 1, 0);
        return;
    }
    if (DS->IsSequenced()) {
        // The bar spans 1 .. count + page - 1; its thumb stands on the record number.
        const int Page = qMax(1, VisibleColCount());
        const int Count = qMax(1, DS->RecordCount());
        // In the states not listed below, such as dsInsert, the thumb keeps its place instead of
        // asking for a record number.
        int Pos = horizontalScrollBar()->value();
        if (DS->State() == dsInactive || DS->State() == dsBrowse || DS->State() == dsEdit) Pos = DS->RecNo();
        SetScrollInfo(Qt::Horizontal, 1, Count, Page, qBound(1, Pos, Count));
    } else {
        // Without record numbers the thumb knows three places: 0 at the start, 4 at the end and 2
        // anywhere between.
        const int Pos = DS->Bof() ? 0 : (DS->Eof() ? 4 : 2);
        SetScrollInfo(Qt::Horizontal, 0, 4, 1, Pos);
    }
}

void TkxDBGridH::UpdateScrollBar(Qt::Orientation Bar) {
    // Vertical scrolling moves through the fields and is left to the base; horizontal scrolling
    // moves through the records.
    if (Bar == Qt::Vertical)
        TCustomGrid::UpdateScrollBar(Bar);
    else
        SetScrollBar();
}

void TkxDBGridH::resizeEvent(QResizeEvent* E) {
    TCustomGrid::resizeEvent(E);
    // A resize during a layout needs nothing here, as LayoutGrid compares the viewport width
    // itself. Under an update lock alone the work is posted.
    if (FUpdateLock == 0 && FLayoutLock == 0) {
        UpdateBuffer();
        SetScrollBar();
    } else if (FLayoutLock == 0) {
        DeferLayout();
    }
    InvalidateGrid();
}

void TkxDBGridH::changeEvent(QEvent* E) {
    TCustomGrid::changeEvent(E);
    if (E->type() == QEvent::FontChange) {
        // Rows' default fonts follow the grid's.
        BeginLayout();
        // Calling the pair directly lays out even while an update lock is held, where
        // RequestLayout would only post.
        EndLayout();
    }
}

void TkxDBGridH::ColWidthsChanged() {
    if (!FDataLink.Active() || !AcquireLayoutLock()) return;
    // Record columns share one width: the first that differs from the default sets it for all.
    // With a default of 64 and columns of 64, 90 and 64, all become 90. Column 0 is not looked at.
    int W = DefaultColWidth();
    for (int C = 1; C < ColCount(); ++C)
        if (ColWidths(C) != W) {
            W = ColWidths(C);
            break;
        }
    {
        // The block ends before the editor is shown again, because CanEditShow refuses while the
        // layout lock is held.
        struct TEnd {
            TkxDBGridH* G;
            ~TEnd() { G->EndLayout(); }
        } End{this};
        TCustomGrid::SetDefaultColWidth(W);
    }
    if (FOptions & dgAlwaysShowEditor) {
        HideEditor();
        ShowEditor();
    }
}

void TkxDBGridH::TopLeftChanged() {
    if (FOptions & dgTitles) InvalidateGrid();
}

void TkxDBGridH::RowMoved(int, int) {
    // Presses never start a row drag here; a move from code keeps the rows as they are.
    RequestLayout();
}

// ---------------------------------------------------------------------------------------------
// Painting

bool TkxDBGridH::RecordSelected() const {
    // Answers for the link's active record, so the drawing code moves the link to its record
    // before asking.
    return (FOptions & dgMultiSelect) && FDataLink.Active() && FSelectedCols.CurrentRowSelected();
}

bool TkxDBGridH::IsCellHighlighted(int, int, TGridDrawState State) const {
    if (RecordSelected()) return true;
    // The in-place editor is a widget of its own; while it has the focus the grid still counts as
    // focused.
    const bool Focus = hasFocus() || (InplaceEditor() && InplaceEditor()->hasFocus());
    return (State & gdSelected) && ((FOptions & dgAlwaysShowSelection) || Focus) &&
           (FUpdateLock == 0 || (FOptions & dgRowSelect));
}

void TkxDBGridH::DefaultDrawRowCell(QPainter* Painter, const QRect& Rect, int, TRow* Row, TGridDrawState) {
    TFDField* F = Row ? Row->Field() : nullptr;
    const QString Text = DBGridDisplayText(F);
    // Takes the row's alignment, while DefaultDrawDataCell takes the field's.
    const TAlignment A = Row ? Row->Alignment() : TAlignment::taLeftJustify;
    DrawCellText(Painter, Rect, 2, 2, Text, QtAlignment(A), layoutDirection() == Qt::RightToLeft);
}

void TkxDBGridH::DefaultDrawDataCell(QPainter* Painter, const QRect& Rect, TFDField* Field, TGridDrawState) {
    const QString Text = DBGridDisplayText(Field);
    DrawCellText(Painter, Rect, 2, 2, Text,
                 QtAlignment(Field ? Field->Alignment() : TAlignment::taLeftJustify),
                 layoutDirection() == Qt::RightToLeft);
}

namespace {

void RaisedEdge(QPainter* P, const QRect& R, const QPalette& Pal) {
    P->save();
    P->setPen(Pal.color(QPalette::Light));
    P->drawLine(R.topLeft(), R.topRight());
    P->drawLine(R.topLeft(), R.bottomLeft());
    // Drawn second, so the dark lines win the two corners they share with the light ones.
    P->setPen(Pal.color(QPalette::Dark));
    P->drawLine(R.bottomLeft(), R.bottomRight());
    P->drawLine(R.topRight(), R.bottomRight());
    P->restore();
}

}  // namespace

void TkxDBGridH::DrawIndicatorCell(QPainter* P, int ACol, const QRect& Rect, int FrameOffset) {
    P->fillRect(Rect, FFixedColor);
    const int Rec = ACol - FTitleOffset;
    // Columns without a record keep the plain fill.
    if (!FDataLink.Active() || Rec < 0 || Rec >= FDataLink.RecordCount()) return;
    TActiveRecordScope Scope(FDataLink);
    // Read before the link is moved; afterwards it would equal Rec for every column and each would
    // pass for the current one.
    const int Active = FDataLink.ActiveRecord();
    FDataLink.SetActiveRecord(Rec);
    const bool Selected = RecordSelected();
    // On the current record 1 marks editing, 2 inserting, 4 a selected record and 0 a plain one,
    // so editing and inserting hide the selection mark. 3 marks other selected records, and -1
    // draws nothing.
    int Image = -1;
    if (Rec == Active) {
        FIndicatorCol = ACol;
        switch (DataSet()->State()) {
            case dsEdit:
                Image = 1;
                break;
            case dsInsert:
                Image = 2;
                break;
            default:
                Image = Selected ? 4 : 0;
                break;
        }
    } else if (Selected) {
        Image = 3;
    }
    if (Image < 0) return;
    const int W = FIndicators.Width();
    const int H = FIndicators.Height();
    const int X = Rect.left() + 2 - FrameOffset + (layoutDirection() == Qt::RightToLeft ? 1 : 0);
    const int Y = Rect.top() + (Rect.height() - H) / 2;
    P->drawPixmap(X, Y, FIndicators.Icon(Image).pixmap(W, H));
}

void TkxDBGridH::DrawTitleCell(QPainter* P, int ARow, const QRect& Rect, int FrameOffset) {
    // The row is not tested here; DrawCell has already checked its range.
    TRow* R = FRows->Items(RawToDataRow(ARow));
    TRowTitle* T = R->Title();
    P->fillRect(Rect, T->Color());
    P->setFont(T->Font());
    P->setBrush(T->Color());
    P->setPen(palette().color(QPalette::ButtonText));
    DrawCellText(P, Rect, FrameOffset, FrameOffset, T->Caption(), QtAlignment(T->Alignment()),
                 layoutDirection() == Qt::RightToLeft);
}

void TkxDBGridH::DrawCell(QPainter* Painter, int ACol, int ARow, const QRect& Rect, TGridDrawState State) {
    // Set only while one cell is drawn; the guard clears it on every return, so no painter is kept
    // beyond its life.
    FCanvas = Painter;
    struct TReset {
        QPainter*& C;
        ~TReset() { C = nullptr; }
    } Reset{FCanvas};
    const bool Fixed = State & gdFixed;
    const bool BothLines = (FOptions & dgRowLines) && (FOptions & dgColLines);
    const int FrameOffset = Fixed && BothLines ? 1 : 2;
    const int DataRow = RawToDataRow(ARow);
    if (ARow < FIndicatorOffset) {
        if (ACol >= FTitleOffset)
            DrawIndicatorCell(Painter, ACol, Rect, FrameOffset);
        else
            Painter->fillRect(Rect, FFixedColor);
        if (BothLines) RaisedEdge(Painter, Rect, palette());
        return;
    }
    if (DataRow < 0 || DataRow >= FRows->Count()) return;
    TRow* R = FRows->Items(DataRow);
    if (!R->Showing()) return;
    if (ACol < FTitleOffset) {
        DrawTitleCell(Painter, ARow, Rect, FrameOffset);
        if (BothLines) RaisedEdge(Painter, Rect, palette());
        return;
    }
    const int Rec = ACol - FTitleOffset;
    if (!FDataLink.Active() || Rec >= FDataLink.RecordCount()) {
        Painter->fillRect(Rect, R->Color());
        return;
    }
    // Until the return the fields give the values of Rec, for the event handlers below as well.
    TActiveRecordScope Scope(FDataLink);
    FDataLink.SetActiveRecord(Rec);
    // The range may be given either way round: 5 and 2 highlight rows 2 to 5.
    const int Low = qMin(FRowStart, FRowEnd);
    const int High = qMax(FRowStart, FRowEnd);
    const bool Highlight =
        IsCellHighlighted(Rec, DataRow, State) && (GWholeRecord || (DataRow >= Low && DataRow <= High));
    QColor Back = R->Color();
    QColor Text = palette().color(QPalette::Text);
    if (Highlight) {
        Back = palette().color(QPalette::Highlight);
        Text = palette().color(QPalette::HighlightedText);
    }
    // Comes after the highlight so that a disabled grid shows disabled text on selected cells too.
    if (!isEnabled()) Text = palette().color(QPalette::Disabled, QPalette::Text);
    Painter->setFont(R->Font());
    Painter->setBrush(Back);
    Painter->setPen(Text);
    Painter->fillRect(Rect, Back);
    TGridDrawState CellState = State;
    // Handlers thus see gdSelected on all highlighted cells, not just on the cursor cell.
    if (Highlight) CellState |= gdSelected;
    if (FDefaultDrawing) DefaultDrawRowCell(Painter, Rect, DataRow, R, CellState);
    // The handlers run after the default drawing and paint over it. This one is called only while
    // the rows are in the csDefault state.
    if (OnDrawDataCell && FRows->State() == csDefault) OnDrawDataCell(this, Rect, R->Field(), CellState);
    if (OnDrawRowCell) OnDrawRowCell(this, Rect, DataRow, R, CellState);
    const bool Focus = hasFocus() || (InplaceEditor() && InplaceEditor()->hasFocus());
    // Tests State, not CellState, so the frame stays on the cursor cell when a whole record is
    // highlighted.
    if (FDefaultDrawing && (State & gdSelected) && ((FOptions & dgAlwaysShowSelection) || Focus) &&
        !(FOptions & dgRowSelect) && FUpdateLock == 0 && Focus) {
        QStyleOptionFocusRect O;
        O.initFrom(this);
        O.rect = Rect;
        O.backgroundColor = Back;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &O, Painter, this);
    }
}

// ---------------------------------------------------------------------------------------------
// Editing hooks

bool TkxDBGridH::CanEditShow() const {
    // Cell positions are still changing during a layout, so no editor is shown then.
    return FLayoutLock == 0 && TCustomGrid::CanEditShow();
}

bool TkxDBGridH::CanEditModify() {
    if (FReadOnly || FDataLink.ReadOnly() || !FDataLink.Active()) return false;
    const int I = SelectedIndex();
    if (I < 0 || I >= FRows->Count()) return false;
    TRow* R = FRows->Items(I);
    TFDField* F = R->Field();
    if (R->ReadOnly() || !F || !F->CanModify() || !DBGridTextEditable(F)) return false;
    // Comes last because it asks the dataset to enter editing; a refused cell must not cause that.
    const bool Editing = FDataLink.Edit();
    if (Editing) FDataLink.Modified();
    return Editing;
}

bool TkxDBGridH::CanEditAcceptKey(QChar Key) const {
    TFDField* F = SelectedField();
    return FDataLink.Active() && F && F->IsValidChar(Key);
}

QString TkxDBGridH::GetEditText(int, int ARow) {
    const int I = RawToDataRow(ARow);
    TFDField* F = FDataLink.Active() && I >= 0 && I < FRows->Count() ? FRows->Items(I)->Field() : nullptr;
    // Remembers what the editor was given, so that UpdateData can tell whether the user changed
    // it. A null value starts as an empty text.
    FEditText = F && !F->IsNull() ? DBGridEditText(F) : QString();
    return FEditText;
}

void TkxDBGridH::SetEditText(int, int, const QString& Value) {
    FEditText = Value;
}

int TkxDBGridH::GetEditLimit() {
    return DBGridEditLimit(SelectedField());
}

TEditStyle TkxDBGridH::GetEditStyle(int, int ARow) {
    const int I = RawToDataRow(ARow);
    return DBGridItemEditStyle(I >= 0 && I < FRows->Count() ? FRows->Items(I) : nullptr);
}

TCustomGridInplaceEdit* TkxDBGridH::CreateEditor() {
    return new TDBGridInplaceEdit(this);
}

void TkxDBGridH::WriteEditText() {
    if (!FDataLink.Active()) return;
    // The editor's text has to be in FEditText before the record is updated, since UpdateData
    // writes from there.
    UpdateText();
    FDataLink.UpdateRecord();
}

void TkxDBGridH::UpdateData() {
    TFDField* F = SelectedField();
    // Text the user did not change stays unwritten, so an untouched record stays untouched.
    if (F && DBGridEditText(F) != FEditText) F->SetText(FEditText);
}

void TkxDBGridH::EditButtonClick() {
    if (OnEditButtonClick) OnEditButtonClick(this);
}

QStringList TkxDBGridH::PickListItems() {
    const int I = SelectedIndex();
    if (I < 0 || I >= FRows->Count() || !FRows->Items(I)->HasPickList()) return {};
    return FRows->Items(I)->PickList();
}

int TkxDBGridH::DropDownRows() {
    const int I = SelectedIndex();
    // Seven lines stand in when no valid row is selected.
    return I >= 0 && I < FRows->Count() ? int(FRows->Items(I)->DropDownRows()) : 7;
}

void TkxDBGridH::PickListAccepted(const QString& Value) {
    // Writes to the field directly, not by way of FEditText and UpdateData, so the field's own
    // permission is tested here.
    if (TFDField* F = SelectedField(); F && F->CanModify()) F->SetText(Value);
}

bool TkxDBGridH::EditorReadOnly() {
    const int I = SelectedIndex();
    // Without a valid row the editor counts as read-only.
    return I < 0 || I >= FRows->Count() || FRows->Items(I)->ReadOnly();
}

QFont TkxDBGridH::EditorFont() {
    const int I = SelectedIndex();
    return I >= 0 && I < FRows->Count() ? FRows->Items(I)->Font() : font();
}

// ---------------------------------------------------------------------------------------------
// Data-link reactions

void TkxDBGridH::LinkActive(bool Value) {
    // Runs after RequestLayout has returned: the scroll bar then sees the new records, and the
    // editor can be shown because the layout lock is free again.
    struct TAfter {
        TkxDBGridH* G;
        bool Value;
        ~TAfter() {
            G->SetScrollBar();
            if (Value && (G->FOptions & dgAlwaysShowEditor) && G->CanEditShow()) G->ShowEditor();
        }
    } After{this, Value};
    if (!Value) HideEditor();
    FSelectedCols.LinkActive(Value);
    FMoveMark.clear();
    // The anchor belongs to the records seen before the change, so a running selection ends here
    // too.
    FSelectionAnchor.clear();
    FSelecting = false;
    RequestLayout();
}

void TkxDBGridH::DataChanged() {
    // The buffer comes first, since UpdateActive needs the new column count to place the cursor.
    // The field map is not rebuilt.
    UpdateBuffer();
    SetScrollBar();
    UpdateActive();
    InvalidateEditor();
    InvalidateGrid();
}

void TkxDBGridH::EditingChanged() {
    // Row 0 holds the edit and insert images, so only that row has to be repainted.
    if (FIndicatorOffset > 0) InvalidateRow(0);
}

void TkxDBGridH::RecordChanged(TFDField* Field) {
    if (!Field) {
        InvalidateGrid();
    } else {
        // Does not stop at the first hit, as several rows can show the same field.
        for (int I = 0; I < FRows->Count(); ++I)
            if (FRows->Items(I)->Field() == Field) InvalidateRow(DataToRawRow(I));
    }
    TFDField* Selected = SelectedField();
    // The editor is left alone while its text equals the field's, so a change that does not alter
    // the text does not disturb it.
    if ((!Field || Field == Selected) && Selected && DBGridEditText(Selected) != FEditText) {
        InvalidateEditor();
        if (TCustomGridInplaceEdit* E = InplaceEditor()) E->deselect();
    }
}

bool TkxDBGridH::FocusField(TFDField* Field) {
    SetSelectedField(Field);
    // Compared again because the move has no effect when no row shows the field.
    if (SelectedField() != Field || !CanTakeFocus()) return false;
    ShowEditor();
    return true;
}

void TkxDBGridH::InvalidateCurrentRecord() {
    // A record is a column here, so repainting the cursor's column covers it.
    InvalidateCol(Col());
}

bool TkxDBGridH::CanTakeFocus() const {
    // isVisible is also false when a parent is hidden, so a grid on a hidden page refuses the
    // focus.
    return isEnabled() && isVisible() && focusPolicy() != Qt::NoFocus;
}
