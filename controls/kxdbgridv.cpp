/*
 * Shows the buffered records of a dataset as grid rows, with an optional title row and indicator
 * column, and passes cell edits back to the fields. Changes reach the grid through the data link:
 * a change of the link's active state leads to a layout, while data changes refit the rows,
 * refresh the editor and repaint. A layout maps fields, binds them to columns, then derives
 * counts, heights and widths in that order. FUpdateLock and FLayoutLock nest, and layouts asked
 * for while they are held are merged or put off. FIndicatorOffset and FTitleOffset convert between
 * grid cells and column or record indexes throughout.
 */
#include "controls/kxdbgridv.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyleOptionFocusRect>

#include "platform/db/dataset.h"
#include "platform/db/fdquery.h"
#include "platform/ui/application.h"
#include "platform/ui/listview.h"

namespace {

// Gives the horizontal flag alone; a value other than right or centre falls back to left.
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

// Makes the fields read another buffered record for a scope.
class TActiveRecordScope {
public:
    // Remembers the active index before moving it, so the destructor can put it back on a normal
    // return, an early return or an exception.
    TActiveRecordScope(TGridDataLink* Link, int Index) : FLink(Link), FOld(Link->ActiveRecord()) {
        FLink->SetActiveRecord(Index);
    }
    ~TActiveRecordScope() { FLink->SetActiveRecord(FOld); }
    // A copy would restore the old record a second time, possibly while another scope is still in
    // use.
    TActiveRecordScope(const TActiveRecordScope&) = delete;
    TActiveRecordScope& operator=(const TActiveRecordScope&) = delete;

private:
    TGridDataLink* FLink;
    int FOld;
};

// One flag for the whole program, not one per grid. DrawCell reads it while painting, so a change
// shows at the next repaint.
bool GWholeRow = false;

}  // namespace

bool TkxDBGridV::WholeRowSelected() {
    return GWholeRow;
}

void TkxDBGridV::SetWholeRowSelected(bool Value) {
    GWholeRow = Value;
}

// ---------------------------------------------------------------------------------------------
// Construction

TkxDBGridV::TkxDBGridV(QWidget* Parent)
    : TCustomGrid(Parent), FIndicators(DBGridIndicators(false)), FDeferredLayout(this, [this] {
          // While a lock is held the request posts itself again, so a layout asked for during a
          // key or mouse action is not lost but waits until both counters are zero.
          if (FUpdateLock == 0 && FLayoutLock == 0)
              RequestLayout();
          else
              FDeferredLayout.Post();
      }) {
    TCustomGrid::SetDefaultDrawing(false);
    for (int I = 0; I < 5; ++I) FIndicatorImages[I] = DBGridIndicatorImage(TDBGridIndicator(I), false);
    FTitleFont = font();
    FDataLink = std::make_unique<TGridDataLink>(this);
    FDataLink->SetVisualControl(true);
    FColumns = std::make_unique<TDBGridColumns>(this);
    FBookmarks = std::make_unique<TBookmarkList>(this, FDataLink.get());
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAttribute(Qt::WA_InputMethodEnabled);
    FDragTimer = new QTimer(this);
    FDragTimer->setInterval(60);
    connect(FDragTimer, &QTimer::timeout, this, &TkxDBGridV::DragScroll);
    FFocusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* Old, QWidget* Now) {
        auto Inside = [this](QWidget* W) { return W && (W == this || isAncestorOf(W)); };
        // Only a move to another control of the same window leaves the grid; a dialog or a
        // menu over it does not.
        if (Inside(Old) && Now && !Inside(Now) && Now->window() == window()) GridExit();
    });
    // Gives the base grid a size before the options are applied.
    SetColCount(2);
    SetRowCount(2);
    // Holds the layout that SetOptions asks for, so construction ends with a single layout in
    // EndLayout.
    BeginLayout();
    FOptions = ~DBGridInitialOptions;  // differs, so that SetOptions applies everything
    SetOptions(DBGridInitialOptions);
    EndLayout();
}

TkxDBGridV::~TkxDBGridV() {
    // The widget still loses the focus after the members are gone.
    disconnect(FFocusWatch);
    // A layout still waiting would call back into a grid that is being destroyed.
    FDeferredLayout.Cancel();
    // The link must stop calling back before the members it reaches go.
    FDataLink->SetDataSource(nullptr);
}

TDataSource* TkxDBGridV::DataSource() const {
    return FDataLink->DataSource();
}

void TkxDBGridV::SetDataSource(TDataSource* Value) {
    if (Value == FDataLink->DataSource()) return;
    // The selected rows are bookmarks of the old dataset, so they are dropped while the link still
    // points to it.
    ClearRows();
    FDataLink->SetDataSource(Value);
}

bool TkxDBGridV::DataLinkActive() const {
    return FDataLink->Active();
}

TDataSet* TkxDBGridV::DataSet() const {
    return FDataLink->DataSet();
}

void TkxDBGridV::SetOptions(TDBGridOptions Value) {
    // Normalizing comes before the comparison, so two values that are stored alike count as no
    // change.
    Value = DBGridStoredOptions(Value);
    if (Value == FOptions) return;
    // XOR leaves the bits that differ: 0110 against 0011 gives 0101, one option switched on and
    // one switched off.
    const TDBGridOptions Changed = Value ^ FOptions;
    FOptions = Value;
    TCustomGrid::SetOptions(DBGridBaseOptions(Value));
    if ((Changed & dgMultiSelect) && !(Value & dgMultiSelect)) ClearRows();
    // Options that alter offsets, line sizes or the editor need a new layout; a change in another
    // option alone ends here without one.
    constexpr TDBGridOptions LayoutOptions = dgEditing | dgAlwaysShowEditor | dgTitles | dgIndicator |
                                             dgColLines | dgRowLines | dgRowSelect | dgAlwaysShowSelection;
    if (Changed & LayoutOptions) RequestLayout();
}

void TkxDBGridV::SetReadOnly(bool Value) {
    if (Value == FReadOnly) return;
    FReadOnly = Value;
    RequestLayout();
}

void TkxDBGridV::SetDefaultDrawing(bool Value) {
    FDefaultDrawing = Value;
    InvalidateGrid();
}

void TkxDBGridV::SetTitleFont(const QFont& Value) {
    // From now on changeEvent stops copying the grid's font over the title font.
    FTitleFontSet = true;
    FTitleFont = Value;
    if (FOptions & dgTitles) RequestLayout();
}

void TkxDBGridV::changeEvent(QEvent* E) {
    TCustomGrid::changeEvent(E);
    if (E->type() == QEvent::FontChange) {
        // Unassigned column fonts follow the grid's font when they are next read.
        BeginLayout();
        if (!FTitleFontSet) FTitleFont = font();
        EndLayout();
    } else if (E->type() == QEvent::EnabledChange || E->type() == QEvent::PaletteChange) {
        InvalidateGrid();
    }
}

// ---------------------------------------------------------------------------------------------
// Locks and layout

void TkxDBGridV::BeginUpdate() {
    ++FUpdateLock;
}

void TkxDBGridV::EndUpdate() {
    // The count stops at zero, so a call without a matching BeginUpdate cannot push it below.
    if (FUpdateLock > 0) --FUpdateLock;
    if (FUpdateLock == 0 && FResizePending) {
        // The view changed size while the lock was held: fit the rows now.
        FResizePending = false;
        if (FDataLink->Active()) {
            UpdateRowCount();
            UpdateScrollBar(Qt::Vertical);
        }
    }
}

// A layout lock includes an update lock. The column collection is locked at the outermost level
// only, matching the single release when FLayoutLock goes back from 1.
void TkxDBGridV::BeginLayout() {
    BeginUpdate();
    if (FLayoutLock == 0) FColumns->BeginUpdate();
    ++FLayoutLock;
}

// Lays out when the outermost lock ends, so with two nested locks the first call just counts 2
// down to 1 and the second does the work. The layout runs with the lock still held, which makes a
// RequestLayout from inside it do nothing instead of recursing. TRelease gives the locks back even
// if the layout throws.
void TkxDBGridV::EndLayout() {
    struct TRelease {
        TkxDBGridV* G;
        ~TRelease() {
            // Changes the collection queued during the layout are part of it.
            if (G->FLayoutLock == 1) G->FColumns->EndUpdate();
            --G->FLayoutLock;
            G->EndUpdate();
        }
    } Release{this};
    if (FLayoutLock == 1) InternalLayout();
}

// Releases the same locks as EndLayout in the same order, but runs no layout. Without a layout
// lock it leaves the update count alone.
void TkxDBGridV::CancelLayout() {
    if (FLayoutLock == 0) return;
    if (FLayoutLock == 1) FColumns->EndUpdate();
    --FLayoutLock;
    EndUpdate();
}

// Works in three ways: with no lock it lays out at once, with only the update lock it posts a
// deferred layout, and with a layout lock it does nothing because the outermost EndLayout lays out
// anyway.
void TkxDBGridV::RequestLayout() {
    if (FUpdateLock == 0 && FLayoutLock == 0) {
        BeginLayout();
        EndLayout();
    } else if (FLayoutLock == 0) {
        // Only the update lock is held: a key or mouse action is under way. Lay out after it.
        FDeferredLayout.Post();
    }
}

void TkxDBGridV::LayoutChanged() {
    RequestLayout();
}

// Needs an active link, since the dataset is read without a null check. Customized columns are
// mapped one by one in their own order, so that map index and column index agree; DrawCell relies
// on this. Otherwise the dataset's visible fields set the order, and BindColumns makes the columns
// follow.
void TkxDBGridV::BuildFieldMap() {
    TDataSet* DS = DataSet();
    if (FColumns->State() == csCustomized) {
        FDataLink->SetSparseMap(true);
        for (int I = 0; I < FColumns->Count(); ++I) FDataLink->AddMapping(FColumns->Items(I)->FieldName());
    } else {
        FDataLink->SetSparseMap(false);
        for (int I = 0; I < DS->FieldCount(); ++I)
            if (DS->Fields(I).Visible()) FDataLink->AddMapping(DS->Fields(I).FullName());
    }
}

void TkxDBGridV::BindColumns() {
    if (FColumns->State() == csCustomized) {
        // Customized columns keep their number and order; just the field each one holds is
        // dropped.
        for (int I = 0; I < FColumns->Count(); ++I) FColumns->Items(I)->SetField(nullptr);
        return;
    }
    if (!FDataLink->Active() && FDataLink->DefaultFields()) {
        FColumns->Clear();
    } else {
        // Runs backwards because Delete shifts the columns behind the removed one. A column
        // without a field, or whose field is not in the map, goes.
        for (int I = FColumns->Count() - 1; I >= 0; --I) {
            TFDField* F = FColumns->Items(I)->Field();
            bool InMap = false;
            for (int J = 0; F && J < FDataLink->FieldCount() && !InMap; ++J)
                InMap = FDataLink->Fields(J) == F;
            if (!InMap) FColumns->Delete(I);
        }
    }
    // Keeps one position when neither fields nor columns remain, so the grid still has a data
    // column: 0 fields and 0 columns give 1, 3 fields and 0 columns give 3.
    const int Positions = std::max(FDataLink->FieldCount(), FColumns->Count() == 0 ? 1 : 0);
    for (int I = 0; I < Positions; ++I) {
        TFDField* F = FDataLink->Fields(I);
        TColumn* Found = nullptr;
        for (int J = I; F && J < FColumns->Count() && !Found; ++J)
            if (FColumns->Items(J)->Field() == F) Found = FColumns->Items(J);
        if (!Found) {
            Found = FColumns->AddGenerated();
            Found->SetField(F);
        }
        Found->SetIndex(I);
    }
}

void TkxDBGridV::InternalLayout() {
    // This layout also answers a request that is still waiting.
    FDeferredLayout.Cancel();
    // Generated columns followed by a stored one: the collection becomes customized.
    bool Generated = false;
    // Order decides: generated then stored sets Mixed and removes the generated columns, while
    // stored then generated leaves both in place.
    bool Mixed = false;
    for (int I = 0; I < FColumns->Count(); ++I) {
        if (!FColumns->Items(I)->Stored())
            Generated = true;
        else if (Generated)
            Mixed = true;
    }
    if (Mixed)
        for (int I = FColumns->Count() - 1; I >= 0; --I)
            if (!FColumns->Items(I)->Stored()) FColumns->Delete(I);

    // With the indicator shown, column 0 of the collection is grid column 1. The offset must be
    // set before the column count and the widths, which are computed from it.
    FIndicatorOffset = (FOptions & dgIndicator) ? 1 : 0;
    // The map is rebuilt before BindColumns, which matches columns against it. With an inactive
    // link it stays cleared.
    FDataLink->ClearMapping();
    if (FDataLink->Active()) BuildFieldMap();
    BindColumns();

    SetColCount(FColumns->Count() + FIndicatorOffset);
    SetFixedCols(FIndicatorOffset);
    // Both row steps below depend on this offset, and UpdateRowCount also uses the heights set by
    // UpdateRowHeights, so the three keep this order.
    FTitleOffset = (FOptions & dgTitles) ? 1 : 0;
    UpdateRowHeights();
    UpdateRowCount();
    ApplyColumnAttributes();
    UpdateActive();
    UpdateScrollBar(Qt::Vertical);
    InvalidateGrid();
}

void TkxDBGridV::UpdateRowHeights() {
    // Font height 16 gives 19, or 20 when row lines of width 1 are on.
    int H = QFontMetrics(font()).height() + 3;
    if (FOptions & dgRowLines) H += GridLineWidth();
    if (DefaultRowHeight() != H) SetDefaultRowHeight(H);
    if (FTitleOffset > 0 && RowCount() > 0) {
        int TH = 0;
        // The tallest title font sets the height for the whole title row.
        for (int I = 0; I < FColumns->Count(); ++I)
            TH = std::max(TH, QFontMetrics(FColumns->Items(I)->Title()->Font()).height() + 4);
        // Without columns to measure, the grid's own title font is used.
        if (TH == 0) TH = QFontMetrics(FTitleFont).height() + 4;
        SetRowHeights(0, TH);
    } else if (RowCount() > 0 && RowHeights(0) != H) {
        // Row 0 may still have the height of a title row that has since been switched off.
        SetRowHeights(0, H);
    }
}

// Sizes the link's record buffer to the rows that fit, then takes the row count from the records
// the link holds. An inactive link or empty dataset leaves one blank row below the titles.
void TkxDBGridV::UpdateRowCount() {
    const int OldCount = RowCount();
    // There must be a row below the titles before they are made fixed.
    if (RowCount() <= FTitleOffset) SetRowCount(FTitleOffset + 1);
    SetFixedRows(FTitleOffset);
    TDataSet* DS = DataSet();
    if (FDataLink->Active() && !DS->IsEmpty()) {
        // The rows that fit wholly below the titles; every data row has the default height.
        int Titles = 0;
        for (int R = 0; R < FTitleOffset; ++R)
            Titles += RowHeights(R) + ((TCustomGrid::Options() & goFixedHorzLine) ? GridLineWidth() : 0);
        const int Line = (TCustomGrid::Options() & goHorzLine) ? GridLineWidth() : 0;
        // N rows need N-1 lines between them, so one line width is added before dividing. With a
        // viewport of 209, titles taking 21, rows of 20 and lines of 1, Avail is 189 and 189 / 21
        // gives 9 rows; without the added line it would give 8.
        const int Avail = viewport()->height() - Titles + Line;
        // The inner limit prevents a division by zero, the outer one keeps at least one record
        // buffered in a very low view.
        const int Visible = std::max(1, Avail / std::max(1, DefaultRowHeight() + Line));
        // The buffer is resized first because RecordCount on the next line depends on it.
        FDataLink->SetBufferCount(Visible);
        SetRowCount(FDataLink->RecordCount() + FTitleOffset);
        if (FOptions & dgRowSelect) SetTopRow(FixedRows());
        UpdateActive();
    } else {
        SetRowCount(FTitleOffset + 1);
    }
    if (OldCount != RowCount()) InvalidateGrid();
}

// Moves the grid's cursor to the link's active record, for example record 3 to row 4 when titles
// are shown. A row outside the current count is ignored, so callers update the row count first.
void TkxDBGridV::UpdateActive() {
    if (!FDataLink->Active()) return;
    const int NewRow = FDataLink->ActiveRecord() + FTitleOffset;
    if (NewRow >= FTitleOffset && NewRow < RowCount() && Row() != NewRow) {
        if (!(FOptions & dgAlwaysShowEditor)) HideEditor();
        FocusCell(Col(), NewRow, false);
        InvalidateEditor();
    }
    TFDField* F = SelectedField();
    // Even on the same row the field's text may have changed; comparing it with FEditText avoids
    // resetting an editor that is already up to date.
    if (F && DBGridEditText(F) != FEditText) InvalidateEditor();
}

void TkxDBGridV::ApplyColumnAttributes() {
    // Everything starts as no tab stop, and the indicator column stays so. A data column becomes
    // one when it is showing and its field can be modified.
    FTabStops.assign(size_t(ColCount()), 0);
    const bool Active = FDataLink->Active();
    for (int I = 0; I < FColumns->Count(); ++I) {
        TColumn* C = FColumns->Items(I);
        TFDField* F = C->Field();
        FTabStops[size_t(I + FIndicatorOffset)] =
            C->Showing() && !C->ReadOnly() && Active && F && !F->ReadOnly() && F->CanModify();
        // Just a display width of 18 is replaced, by the lengths of the locale's short date and
        // time patterns plus one: M/d/yy and h:mm AP give 6 + 1 + 7 = 14. It comes before
        // C->Width(), so a width based on the field's display width uses the new value.
        if (F && F->DataType() == ftDateTime && F->DisplayWidth() == 18) {
            const QLocale L;
            F->SetDisplayWidth(int(L.dateFormat(QLocale::ShortFormat).size() + 1 +
                                   L.timeFormat(QLocale::ShortFormat).size()));
        }
        const int W = C->Width();
        SetColWidths(I + FIndicatorOffset, W);
    }
    if (FIndicatorOffset > 0) SetColWidths(0, 11);
}

void TkxDBGridV::ItemChanged(int Index) {
    const int ACol = Index + FIndicatorOffset;
    // The collection can be ahead of the grid's column count until the next layout, so a column
    // without a grid column yet is skipped.
    if (Index < 0 || Index >= FColumns->Count() || ACol >= ColCount()) return;
    InvalidateCol(ACol);
    SetColWidths(ACol, FColumns->Items(Index)->Width());
}

void TkxDBGridV::resizeEvent(QResizeEvent* E) {
    TCustomGrid::resizeEvent(E);
    if (FUpdateLock > 0) {
        // Refitting the rows now would change the buffer in the middle of a locked action;
        // EndUpdate does it when the last lock goes.
        FResizePending = true;
    } else if (FDataLink->Active()) {
        UpdateRowCount();
        UpdateScrollBar(Qt::Vertical);
    }
    if (FOptions & dgTitles)
        viewport()->update(QRect(0, 0, viewport()->width(), RowHeights(0) + GridLineWidth()));
}

void TkxDBGridV::TopLeftChanged() {
    if (FOptions & dgTitles)
        viewport()->update(QRect(0, 0, viewport()->width(), RowHeights(0) + GridLineWidth()));
}

// ---------------------------------------------------------------------------------------------
// Reactions to the data link

void TkxDBGridV::LinkActive(bool Value) {
    SetLinkActive(Value);
}

void TkxDBGridV::SetLinkActive(bool Value) {
    struct TAfter {
        TkxDBGridV* G;
        bool Value;
        // Runs after the RequestLayout at the end, so scroll bar and editor are handled once the
        // new layout was done or queued, and also when an exception leaves the function.
        ~TAfter() {
            G->UpdateScrollBar(Qt::Vertical);
            if (Value && (G->FOptions & dgAlwaysShowEditor) && G->hasFocus()) G->ShowEditor();
        }
    } After{this, Value};
    // The editor is hidden while the old columns and rows still exist.
    if (!Value) HideEditor();
    FBookmarks->LinkActive(Value);
    FMoveMark.clear();
    FSelecting = false;
    RequestLayout();
}

void TkxDBGridV::DataChanged() {
    // The row count is settled first, because UpdateActive rejects rows beyond it.
    UpdateRowCount();
    UpdateScrollBar(Qt::Vertical);
    UpdateActive();
    InvalidateEditor();
    InvalidateGrid();
}

void TkxDBGridV::EditingChanged() {
    // FSelRow is the row where DrawCell last painted the current record's mark. Repainting that
    // one cell is enough to switch between the arrow, edit and insert images.
    if ((FOptions & dgIndicator) && FSelRow >= 0) InvalidateCell(0, FSelRow);
}

// A null Field stands for the whole record. The loop does not stop at a match, since several
// columns can show the same field.
void TkxDBGridV::RecordChanged(TFDField* Field) {
    if (!Field) {
        InvalidateGrid();
    } else {
        for (int I = 0; I < FColumns->Count(); ++I)
            if (FColumns->Items(I)->Field() == Field) InvalidateCol(I + FIndicatorOffset);
    }
    TFDField* Selected = SelectedField();
    // The editor is refreshed only when the field's text differs from FEditText, so a change that
    // came from the editor itself does not disturb it.
    if ((!Field || Field == Selected) && Selected && DBGridEditText(Selected) != FEditText) {
        InvalidateEditor();
        if (InplaceEditor()) InplaceEditor()->deselect();
    }
}

void TkxDBGridV::UpdateData() {
    // Only a text that differs is written: an unchanged cell sets nothing, so a record opened
    // for editing and left alone posts nothing (and an empty new record stays empty).
    if (TFDField* F = SelectedField(); F && FEditText != DBGridEditText(F)) F->SetText(FEditText);
}

bool TkxDBGridV::FocusField(TFDField* Field) {
    if (!Field) return false;
    SetSelectedField(Field);
    // The move may not succeed, for instance when no column shows the field, so the result is
    // checked before focus is taken and the editor opens.
    if (SelectedField() != Field || !TakeFocus()) return false;
    ShowEditor();
    return true;
}

void TkxDBGridV::InvalidateCurrentRecord() {
    // A walk with the controls disabled (select all) repaints everything once at the end.
    if (TDataSet* DS = DataSet(); DS && DS->ControlsDisabled()) return;
    InvalidateRow(Row());
}

// ---------------------------------------------------------------------------------------------
// Columns and fields

TColumn* TkxDBGridV::CurrentColumn() const {
    const int I = RawToDataColumn(Col());
    // Null when the cursor is outside the data columns; the editing methods test for this.
    return I >= 0 && I < FColumns->Count() ? FColumns->Items(I) : nullptr;
}

TFDField* TkxDBGridV::SelectedField() const {
    TColumn* C = CurrentColumn();
    return C ? C->Field() : nullptr;
}

void TkxDBGridV::SetSelectedField(TFDField* Value) {
    if (!Value) return;
    for (int I = 0; I < FColumns->Count(); ++I)
        if (FColumns->Items(I)->Field() == Value) MoveToColumn(I + FIndicatorOffset, 0);
}

void TkxDBGridV::SetSelectedIndex(int Value) {
    MoveToColumn(Value + FIndicatorOffset, 0);
}

// Copies the grid's widths into the columns after a change. Columns that are not customized are
// left alone while the link is inactive. If a layout is already running, the lock here counts 1 to
// 2 and back, so no second layout starts.
void TkxDBGridV::ColWidthsChanged() {
    if (!FDataLink->Active() && FColumns->State() != csCustomized) return;
    BeginLayout();
    struct TEnd {
        TkxDBGridV* G;
        ~TEnd() { G->EndLayout(); }
    } End{this};
    for (int I = 0; I < FColumns->Count() && I + FIndicatorOffset < ColCount(); ++I)
        FColumns->Items(I)->SetWidth(ColWidths(I + FIndicatorOffset));
}

void TkxDBGridV::ColumnMoved(int FromIndex, int ToIndex) {
    const int From = FromIndex - FIndicatorOffset;
    const int To = ToIndex - FIndicatorOffset;
    if (From < 0 || To < 0 || From >= FColumns->Count() || To >= FColumns->Count()) {
        // One end of the move is not a data column, so the grid is laid out again from the
        // unchanged collection.
        RequestLayout();
        return;
    }
    FColumns->Items(From)->SetIndex(To);
    // The handler gets collection indexes: with the indicator shown, a move from grid column 3 to
    // 1 is reported as 2 to 0.
    if (OnColumnMoved) OnColumnMoved(this, From, To);
}

void TkxDBGridV::ShowPopupEditor(TColumn*, int, int) {}

void TkxDBGridV::EditButtonClick() {
    if (OnEditButtonClick)
        OnEditButtonClick(this);
    else
        ShowPopupEditor(CurrentColumn());
}

// ---------------------------------------------------------------------------------------------
// Drawing

bool TkxDBGridV::IsCellHighlighted(int, int, const QString&, TGridDrawState State) {
    if ((FOptions & dgMultiSelect) && FDataLink->Active()) {
        const TBookmark B = DataSet()->GetBookmark();
        int Index = 0;
        if (!B.isEmpty() && FBookmarks->Find(B, Index)) return true;
    }
    return (State & gdSelected) &&
           ((FOptions & dgAlwaysShowSelection) || hasFocus() ||
            (InplaceEditor() && InplaceEditor()->hasFocus())) &&
           (FUpdateLock == 0 || (FOptions & dgRowSelect));
}

void TkxDBGridV::DrawCell(QPainter* P, int ACol, int ARow, const QRect& Rect, TGridDrawState State) {
    const bool BothLines = (FOptions & dgRowLines) && (FOptions & dgColLines);
    const bool Fixed = State & gdFixed;
    QRect R = Rect;
    int Offset = 2;
    // Leaves a pixel on each side for the raised edge and takes it off the text offset, so the
    // text stays in place.
    if (Fixed && BothLines) {
        R.adjust(1, 1, -1, -1);
        Offset = 1;
    }
    const int DataRow = ARow - FTitleOffset;
    const int DataCol = ACol - FIndicatorOffset;
    const bool Active = FDataLink->Active();
    auto RaisedEdge = [&] {
        if (!Fixed || !BothLines) return;
        P->setPen(palette().color(QPalette::Light));
        P->drawLine(Rect.topLeft(), Rect.topRight());
        P->drawLine(Rect.topLeft(), Rect.bottomLeft());
        P->setPen(palette().color(QPalette::Dark));
        P->drawLine(Rect.bottomLeft(), Rect.bottomRight());
        P->drawLine(Rect.topRight(), Rect.bottomRight());
    };

    if (ACol < FIndicatorOffset) {
        P->fillRect(Rect, FixedColor());
        if (Active && DataRow >= 0 && DataRow < FDataLink->RecordCount()) {
            bool Selected = false;
            if (FOptions & dgMultiSelect) {
                // The scope ends with this block, so the real active record is back before Current
                // is compared with it below.
                TActiveRecordScope Scope(FDataLink.get(), DataRow);
                int Index = 0;
                const TBookmark B = DataSet()->GetBookmark();
                Selected = !B.isEmpty() && FBookmarks->Find(B, Index);
            }
            const bool Current = DataRow == FDataLink->ActiveRecord();
            if (Current || Selected) {
                TDBGridIndicator Kind = TDBGridIndicator::MultiDot;
                if (Current) {
                    // Kept for EditingChanged, which repaints this row's indicator.
                    FSelRow = ARow;
                    switch (DataSet()->State()) {
                        case dsEdit:
                            Kind = TDBGridIndicator::Edit;
                            break;
                        case dsInsert:
                            Kind = TDBGridIndicator::Insert;
                            break;
                        default:
                            Kind = Selected ? TDBGridIndicator::MultiArrow : TDBGridIndicator::Arrow;
                            break;
                    }
                }
                const QImage& Img = FIndicatorImages[int(Kind)];
                // Aligns the image to the right: with right edge 10, image width 7 and offset 1, X
                // is 3 and the image covers 3 to 9.
                int X = Rect.right() + 1 - Img.width() - Offset;
                if (layoutDirection() == Qt::RightToLeft) ++X;
                const int Y = Rect.top() + (Rect.height() - Img.height()) / 2;
                P->drawImage(QPoint(X, Y), Img);
            }
        }
        RaisedEdge();
        return;
    }
    TColumn* Column = DataCol >= 0 && DataCol < FColumns->Count() ? FColumns->Items(DataCol) : nullptr;
    if (!Column || !Column->Showing()) return;

    if (ARow < FTitleOffset) {
        TColumnTitle* T = Column->Title();
        P->fillRect(Rect, FixedColor());
        P->setFont(T->Font());
        P->setBrush(T->Color());
        P->setPen(palette().color(QPalette::ButtonText));
        DrawCellText(P, R, Offset, Offset, T->Caption(), QtAlignment(T->Alignment()));
        RaisedEdge();
        return;
    }

    if (!Active) {
        P->fillRect(Rect, Column->Color());
        return;
    }
    // A row without a record, such as the blank row of an empty dataset, is filled here, before
    // its index could reach the link.
    if (DataRow < 0 || DataRow >= FDataLink->RecordCount()) {
        P->fillRect(Rect, Column->Color());
        return;
    }
    // Lives until the end of the function, so the field text, the bookmark test and the draw
    // handlers all see this row's record.
    TActiveRecordScope Scope(FDataLink.get(), DataRow);
    // The field map holds each column's field after the layout: no lookup by name per cell.
    TFDField* F = FDataLink->FieldCount() == FColumns->Count() ? FDataLink->Fields(DataCol) : Column->Field();
    // The column's alignment wins if it was assigned or there is no field to ask; otherwise the
    // field decides.
    const TAlignment Alignment =
        Column->AssignedValues().Contains(cvAlignment) || !F ? Column->Alignment() : F->Alignment();
    const QString Value = DBGridDisplayText(F);
    // The range can be set in either direction: start 4 and end 2 cover columns 2 to 4. GWholeRow
    // skips the range test.
    const int Lo = std::min(FColStart, FColEnd);
    const int Hi = std::max(FColStart, FColEnd);
    const bool Highlight =
        IsCellHighlighted(DataCol, DataRow, Value, State) && (GWholeRow || (DataCol >= Lo && DataCol <= Hi));
    P->setFont(Column->Font());
    if (Highlight) {
        P->setBrush(palette().color(QPalette::Highlight));
        P->setPen(palette().color(QPalette::HighlightedText));
    } else {
        P->setBrush(Column->Color());
        P->setPen(palette().color(QPalette::Text));
    }
    // Replaces the pen chosen above, so a disabled grid shows grey text in highlighted cells too.
    if (!isEnabled()) P->setPen(palette().color(QPalette::Disabled, QPalette::Text));
    if (FDefaultDrawing) DrawCellText(P, Rect, 2, 2, Value, QtAlignment(Alignment));
    // Handlers run after the default text and can paint over it; with default drawing off they
    // have to paint the cell themselves.
    if (FColumns->State() == csDefault && OnDrawDataCell) OnDrawDataCell(this, P, Rect, F, State);
    if (OnDrawColumnCell) OnDrawColumnCell(this, P, Rect, DataCol, Column, State);
    // The focus frame needs the focus on the grid itself, not just in its editor, and is left out
    // for row selection and during an update lock.
    if (FDefaultDrawing && (State & gdSelected) &&
        ((FOptions & dgAlwaysShowSelection) || hasFocus() ||
         (InplaceEditor() && InplaceEditor()->hasFocus())) &&
        !(FOptions & dgRowSelect) && FUpdateLock == 0 && hasFocus()) {
        QStyleOptionFocusRect O;
        O.initFrom(this);
        O.rect = Rect;
        O.backgroundColor = Highlight ? palette().color(QPalette::Highlight) : Column->Color();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &O, P, this);
    }
}

// Reads the field from the record active at the time of the call; inside a draw handler that is
// the row being painted.
void TkxDBGridV::DefaultDrawColumnCell(QPainter* P, const QRect& Rect, int, TColumn* Column, TGridDrawState) {
    TFDField* F = Column ? Column->Field() : nullptr;
    const TAlignment A = Column ? Column->Alignment() : TAlignment::taLeftJustify;
    DrawCellText(P, Rect, 2, 2, DBGridDisplayText(F), QtAlignment(A));
}

void TkxDBGridV::DefaultDrawDataCell(QPainter* P, const QRect& Rect, TFDField* Field, TGridDrawState) {
    DrawCellText(P, Rect, 2, 2, DBGridDisplayText(Field),
                 QtAlignment(Field ? Field->Alignment() : TAlignment::taLeftJustify));
}

// ---------------------------------------------------------------------------------------------
// Editing

bool TkxDBGridV::CanEditShow() const {
    // During a layout, columns and counts are changing, so no editor may appear.
    return FLayoutLock == 0 && TCustomGrid::CanEditShow();
}

// Not a pure test: once the checks pass it puts the dataset into edit mode. Edit() may have no
// effect, so Editing() decides the result. The Modified() mark is what InsertingUntouched later
// sees through IsModified().
bool TkxDBGridV::CanEditModify() {
    if (FReadOnly || !FDataLink->Active() || FDataLink->ReadOnly()) return false;
    TColumn* C = CurrentColumn();
    if (!C || C->ReadOnly()) return false;
    TFDField* F = C->Field();
    if (!F || !F->CanModify() || !DBGridTextEditable(F)) return false;
    FDataLink->Edit();
    const bool Result = FDataLink->Editing();
    if (Result) FDataLink->Modified();
    return Result;
}

bool TkxDBGridV::CanEditAcceptKey(QChar Key) const {
    TFDField* F = SelectedField();
    return FDataLink->Active() && F && F->IsValidChar(Key);
}

QString TkxDBGridV::GetEditText(int, int) {
    // Keeps the text handed to the editor as the baseline that UpdateActive, RecordChanged and
    // UpdateData compare with the field.
    FEditText = FDataLink->Active() ? DBGridEditText(SelectedField()) : QString();
    return FEditText;
}

void TkxDBGridV::SetEditText(int, int, const QString& Value) {
    // The field is not touched here; UpdateData writes the text later if it differs.
    FEditText = Value;
}

int TkxDBGridV::GetEditLimit() {
    return DBGridEditLimit(SelectedField());
}

TEditStyle TkxDBGridV::GetEditStyle(int, int) {
    return DBGridItemEditStyle(CurrentColumn());
}

TCustomGridInplaceEdit* TkxDBGridV::CreateEditor() {
    return new TDBGridInplaceEdit(this);
}

QStringList TkxDBGridV::PickListItems() {
    TColumn* C = CurrentColumn();
    return C && C->HasPickList() ? C->PickList() : QStringList();
}

int TkxDBGridV::DropDownRows() {
    TColumn* C = CurrentColumn();
    return C ? int(C->DropDownRows()) : 7;
}

void TkxDBGridV::PickListAccepted(const QString& Value) {
    // A picked value goes straight to the field instead of waiting in FEditText.
    if (TFDField* F = SelectedField()) F->SetText(Value);
}

bool TkxDBGridV::EditorReadOnly() {
    TColumn* C = CurrentColumn();
    return !C || C->ReadOnly();
}

QFont TkxDBGridV::EditorFont() {
    TColumn* C = CurrentColumn();
    return C ? C->Font() : font();
}

// Called when focus moves to another control of the window. It cancels a new record nobody has
// filled in, if dgCancelOnExit is set, and otherwise has the link update the record.
void TkxDBGridV::GridExit() {
    // Giving focus back or showing an error can move the focus again; the flag stops that from
    // starting a second exit.
    if (FInExit || !FDataLink->Active()) return;
    FInExit = true;
    struct TReset {
        bool& F;
        ~TReset() { F = false; }
    } Reset{FInExit};
    try {
        TDataSet* DS = DataSet();
        if ((FOptions & dgCancelOnExit) && InsertingUntouched())
            DS->Cancel();
        else
            FDataLink->UpdateRecord();
    } catch (...) {
        // The error is held while focus returns to the grid, then shown, so the user is back at
        // the record that failed. It does not leave the function, which runs from a Qt signal.
        const std::exception_ptr Error = std::current_exception();
        if (isVisible() && isEnabled()) setFocus();
        ShowException(Error);
    }
}

// Both flags are needed: the dataset's covers values already in the fields, the link's covers an
// edit begun in a cell but not yet written.
bool TkxDBGridV::InsertingUntouched() const {
    const TDataSet* DS = DataSet();
    return DS && DS->State() == dsInsert && !DS->Modified() && !FDataLink->IsModified();
}
