/*
 * Shows and edits a list whose rows carry two check box states next to their text. The rows live
 * in a vector inside the model; the list box changes a record by reference and then has the model
 * announce the row, so that the view repaints it. Mouse and keyboard input ends in ToggleL or
 * ToggleR, which step the state, call the handlers and apply the rule between the sides, while the
 * setters touch one side alone. The delegate passes painting back to the list box, so drawing and
 * hit testing share the same slot width. Save takes a snapshot by position, with which the change
 * queries compare.
 */
#include "controls/kxchklst.h"

#include "platform/exception.h"

#include <QAbstractListModel>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>

#include <vector>

// ---- model: one row per item, the text and its wrapper

class TkxCheckListModel : public QAbstractListModel {
public:
    struct TItem {
        QString Text;
        TkxCheckListBoxDataWrapper Data;
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override {
        // The list is flat: a valid parent is itself an item, and items have no children.
        return Parent.isValid() ? 0 : int(FItems.size());
    }
    QVariant data(const QModelIndex& Index, int Role) const override {
        if (!Index.isValid() || Index.row() >= int(FItems.size())) return QVariant();
        // The check states are not offered as a role; drawing reads them from the record.
        if (Role == Qt::DisplayRole) return FItems[Index.row()].Text;
        return QVariant();
    }
    Qt::ItemFlags flags(const QModelIndex& Index) const override {
        return Index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    int Count() const { return int(FItems.size()); }
    bool IsItem(int Index) const { return Index >= 0 && Index < Count(); }
    // The reference points into the vector, so an insert, removal or reset can invalidate it. Use
    // it up before running code that may change the list, such as a handler.
    TItem& Item(int Index) {
        if (!IsItem(Index)) throw EListIndexError(Index);
        return FItems[size_t(Index)];
    }
    const TItem& Item(int Index) const {
        if (!IsItem(Index)) throw EListIndexError(Index);
        return FItems[size_t(Index)];
    }
    void Insert(int Index, const QString& Text, qint32 Data) {
        // Count() itself is a valid position here and appends. The check comes before
        // beginInsertRows, so a bad index leaves no insertion half announced.
        if (Index < 0 || Index > Count()) throw EListIndexError(Index);
        // The begin and end calls must enclose the change of the vector; the view and its
        // selection adjust their indexes by them.
        beginInsertRows(QModelIndex(), Index, Index);
        TItem NewItem{Text, {}};
        NewItem.Data.FData = Data;
        FItems.insert(FItems.begin() + Index, std::move(NewItem));
        endInsertRows();
    }
    void Remove(int Index) {
        if (!IsItem(Index)) throw EListIndexError(Index);
        beginRemoveRows(QModelIndex(), Index, Index);
        FItems.erase(FItems.begin() + Index);
        endRemoveRows();
    }
    // Replaces all rows with fresh records: data values, check states and disabled flags are lost
    // even where a text stays the same.
    void Reset(const QStringList& Texts) {
        beginResetModel();
        FItems.clear();
        for (const QString& S : Texts) FItems.push_back({S, {}});
        endResetModel();
    }
    void Changed(int Index) {
        const QModelIndex I = index(Index);
        // Sent without a list of roles, which means that anything in the row may have changed; the
        // view repaints it although the states are no role.
        emit dataChanged(I, I);
    }

private:
    std::vector<TItem> FItems;
};

namespace {

class TkxCheckListDelegate : public QStyledItemDelegate {
public:
    explicit TkxCheckListDelegate(TkxCheckListBox* View) : QStyledItemDelegate(View), FView(View) {}

    // Translates Qt's style flags into the owner-draw flags. odDisabled tells of the list as a
    // whole; the disabled flag of a single box is looked up in DrawItem.
    void paint(QPainter* P, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        TOwnerDrawState State = 0;
        if (Option.state & QStyle::State_Selected) State |= odSelected;
        if (Option.state & QStyle::State_HasFocus) State |= odFocused;
        if (!FView->isEnabled()) State |= odDisabled;
        FView->DrawItem(P, Index.row(), Option.rect, State);
    }
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        const QString Text = Index.data(Qt::DisplayRole).toString();
        // Two slots, the text and 4 pixels of air. With a box 13 wide and a text of 50 this gives
        // 2 * 15 + 50 + 4 = 84.
        return QSize(2 * FView->SlotWidth() + Option.fontMetrics.horizontalAdvance(Text) + 4,
                     FView->ItemHeight());
    }

private:
    TkxCheckListBox* FView;
};

// With AllowGrayed the cycle is unchecked, grayed, checked, unchecked; without it the step to
// grayed is left out. A box that code has set to grayed goes to checked in both cases.
TCheckBoxState NextState(TCheckBoxState From, bool AllowGrayed) {
    switch (From) {
        case TCheckBoxState::cbUnchecked:
            return AllowGrayed ? TCheckBoxState::cbGrayed : TCheckBoxState::cbChecked;
        case TCheckBoxState::cbChecked:
            return TCheckBoxState::cbUnchecked;
        case TCheckBoxState::cbGrayed:
            break;
    }
    return TCheckBoxState::cbChecked;
}

}  // namespace

// ---- TkxCheckListBox

TkxCheckListBox::TkxCheckListBox(QWidget* Parent) : QListView(Parent), FModel(new TkxCheckListModel(this)) {
    setModel(FModel);
    setItemDelegate(new TkxCheckListDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The rows share one height, so the view need not measure each of them.
    setUniformItemSizes(true);
    UpdateItemHeight();
}

// The model and the delegate are children of the list, so QObject ownership frees them.
TkxCheckListBox::~TkxCheckListBox() = default;

int TkxCheckListBox::Count() const {
    return FModel->Count();
}

int TkxCheckListBox::AddItem(const QString& Text) {
    return AddObject(Text, 0);
}

int TkxCheckListBox::AddObject(const QString& Text, qint32 Data) {
    // The count before the insertion is the index of the new item.
    const int Index = Count();
    FModel->Insert(Index, Text, Data);
    return Index;
}

void TkxCheckListBox::InsertItem(int Index, const QString& Text) {
    FModel->Insert(Index, Text, 0);
}

void TkxCheckListBox::DeleteItem(int Index) {
    FModel->Remove(Index);
}

void TkxCheckListBox::Clear() {
    FModel->Reset({});
}

QStringList TkxCheckListBox::Items() const {
    QStringList L;
    for (int I = 0; I < Count(); ++I) L << FModel->Item(I).Text;
    return L;
}

void TkxCheckListBox::SetItems(const QStringList& Texts) {
    FModel->Reset(Texts);
}

QString TkxCheckListBox::ItemText(int Index) const {
    return FModel->Item(Index).Text;
}

void TkxCheckListBox::SetItemText(int Index, const QString& Text) {
    FModel->Item(Index).Text = Text;
    ItemChanged(Index);
}

qint32 TkxCheckListBox::GetItemData(int Index) const {
    return Wrapper(Index).FData;
}

void TkxCheckListBox::SetItemData(int Index, qint32 Value) {
    // No row notification goes out, because the list itself does not draw this value.
    Wrapper(Index).FData = Value;
}

int TkxCheckListBox::ItemIndex() const {
    // The selected item: the view's current index alone (the focus frame) does not count.
    const QModelIndexList Sel = selectionModel()->selectedIndexes();
    return Sel.isEmpty() ? -1 : Sel.first().row();
}

void TkxCheckListBox::SetItemIndex(int Index) {
    if (Index < 0) {
        // A negative index means no item. clear() drops the current index along with the
        // selection.
        selectionModel()->clear();
        return;
    }
    if (!FModel->IsItem(Index)) throw EListIndexError(Index);
    // Moves the current index and the selection together; ItemIndex reads the selection and would
    // otherwise still give the old row. OnClick does not fire.
    selectionModel()->setCurrentIndex(FModel->index(Index), QItemSelectionModel::ClearAndSelect);
}

void TkxCheckListBox::SetStyle(TListBoxStyle Value) {
    if (FStyle == Value) return;
    FStyle = Value;
    UpdateItemHeight();
}

void TkxCheckListBox::SetItemHeight(int Value) {
    // Remembered in the standard style too, where it takes effect once the style changes to
    // owner-draw.
    FOwnerDrawItemHeight = Value;
    UpdateItemHeight();
}

void TkxCheckListBox::UpdateItemHeight() {
    // The standard style takes the text height of the font.
    const int H = FStyle == TListBoxStyle::lbStandard ? QFontMetrics(font()).height() : FOwnerDrawItemHeight;
    if (H == FItemHeight) return;
    FItemHeight = H;
    // The delegate's size hint uses FItemHeight, so a new height needs a new layout and not just a
    // repaint.
    scheduleDelayedItemsLayout();
}

void TkxCheckListBox::SetFlat(bool Value) {
    if (FFlat == Value) return;
    FFlat = Value;
    // The items are painted on the viewport, so that is the widget to update.
    viewport()->update();
}

TkxCheckListBoxDataWrapper& TkxCheckListBox::Wrapper(int Index) {
    return FModel->Item(Index).Data;
}

const TkxCheckListBoxDataWrapper& TkxCheckListBox::Wrapper(int Index) const {
    return FModel->Item(Index).Data;
}

void TkxCheckListBox::ItemChanged(int Index) {
    FModel->Changed(Index);
}

bool TkxCheckListBox::GetCheckedL(int Index) const {
    return Wrapper(Index).FStateL == TCheckBoxState::cbChecked;
}

bool TkxCheckListBox::GetCheckedR(int Index) const {
    return Wrapper(Index).FStateR == TCheckBoxState::cbChecked;
}

void TkxCheckListBox::SetCheckedL(int Index, bool Checked) {
    if (GetCheckedL(Index) == Checked) return;
    SetStateL(Index, Checked ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked);
}

void TkxCheckListBox::SetCheckedR(int Index, bool Checked) {
    if (GetCheckedR(Index) == Checked) return;
    SetStateR(Index, Checked ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked);
}

TCheckBoxState TkxCheckListBox::GetStateL(int Index) const {
    return Wrapper(Index).FStateL;
}

TCheckBoxState TkxCheckListBox::GetStateR(int Index) const {
    return Wrapper(Index).FStateR;
}

// The rule between the two sides is not applied here: code can set R on while L is off. An
// unchanged state returns before the repaint.
void TkxCheckListBox::SetStateL(int Index, TCheckBoxState AState) {
    TkxCheckListBoxDataWrapper& W = Wrapper(Index);
    if (W.FStateL == AState) return;
    W.FStateL = AState;
    ItemChanged(Index);
}

void TkxCheckListBox::SetStateR(int Index, TCheckBoxState AState) {
    TkxCheckListBoxDataWrapper& W = Wrapper(Index);
    if (W.FStateR == AState) return;
    W.FStateR = AState;
    ItemChanged(Index);
}

bool TkxCheckListBox::GetItemEnabledL(int Index) const {
    return !Wrapper(Index).FDisabledL;
}

bool TkxCheckListBox::GetItemEnabledR(int Index) const {
    return !Wrapper(Index).FDisabledR;
}

void TkxCheckListBox::SetItemEnabledL(int Index, bool Value) {
    TkxCheckListBoxDataWrapper& W = Wrapper(Index);
    // The record stores the opposite sense, so that a fresh one is enabled; hence the comparison
    // with !Value.
    if (W.FDisabledL == !Value) return;
    W.FDisabledL = !Value;
    ItemChanged(Index);
}

void TkxCheckListBox::SetItemEnabledR(int Index, bool Value) {
    TkxCheckListBoxDataWrapper& W = Wrapper(Index);
    if (W.FDisabledR == !Value) return;
    W.FDisabledR = !Value;
    ItemChanged(Index);
}

quint32 TkxCheckListBox::PackedCheckState(int Index) const {
    const TkxCheckListBoxDataWrapper& W = Wrapper(Index);
    // The left state goes into the upper 16 bits and the right one into the lower: values 1 and 2
    // give 0x00010002. One comparison then covers both boxes.
    return (quint32(W.FStateL) << 16) | quint32(W.FStateR);
}

void TkxCheckListBox::Save() {
    FSaveChecked.clear();
    FSaveChecked.reserve(Count());
    for (int I = 0; I < Count(); ++I) FSaveChecked.append(PackedCheckState(I));
}

bool TkxCheckListBox::IsChanged() const {
    // A different number of items counts as a change and also keeps the loop below within the
    // snapshot. Before the first Save the snapshot is empty, so a list with items is changed and
    // an empty one is not. Texts and data values are not compared.
    if (Count() != FSaveChecked.size()) return true;
    for (int I = 0; I < Count(); ++I)
        if (PackedCheckState(I) != FSaveChecked[I]) return true;
    return false;
}

bool TkxCheckListBox::GetIsChangedLines(int Index) const {
    if (!FModel->IsItem(Index) || Index >= FSaveChecked.size()) return true;
    // Compares by position: after an insertion or deletion further up, the row is measured against
    // the saved state of another item.
    return PackedCheckState(Index) != FSaveChecked[Index];
}

int TkxCheckListBox::BoxWidth() const {
    return style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
}

int TkxCheckListBox::BoxHeight() const {
    return style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
}

// ---- the user's toggles

void TkxCheckListBox::ToggleL(int Index) {
    if (!FModel->IsItem(Index) || !GetItemEnabledL(Index)) return;
    SetStateL(Index, NextState(GetStateL(Index), AllowGrayed));
    if (OnClickCheckL) OnClickCheckL(this);
    // A handler may have emptied the list.
    if (!FModel->IsItem(Index)) return;
    // Both states are read again, since the handler may have set them.
    if (GetStateL(Index) == TCheckBoxState::cbUnchecked && GetStateR(Index) != TCheckBoxState::cbUnchecked) {
        SetStateR(Index, TCheckBoxState::cbUnchecked);
        if (OnClickCheckR) OnClickCheckR(this);
    }
}

// The counterpart of ToggleL: an R that ends up checked pulls L to checked. From both off without
// AllowGrayed, the order is R checked, its event, L checked, its event. A grayed R does not pull L
// along.
void TkxCheckListBox::ToggleR(int Index) {
    if (!FModel->IsItem(Index) || !GetItemEnabledR(Index)) return;
    SetStateR(Index, NextState(GetStateR(Index), AllowGrayed));
    if (OnClickCheckR) OnClickCheckR(this);
    // As in ToggleL, the handler may have removed the item.
    if (!FModel->IsItem(Index)) return;
    if (GetStateR(Index) == TCheckBoxState::cbChecked && GetStateL(Index) != TCheckBoxState::cbChecked) {
        SetStateL(Index, TCheckBoxState::cbChecked);
        if (OnClickCheckL) OnClickCheckL(this);
    }
}

void TkxCheckListBox::ClickAt(const QPoint& Pos) {
    const QModelIndex I = indexAt(Pos);
    if (!I.isValid()) return;
    // Measured from the row's own left edge, so horizontal scrolling cancels out. With a slot of
    // 15, offsets 0 to 14 hit L, 15 to 29 hit R, and from 30 on the text is hit and nothing
    // toggles.
    const int X = Pos.x() - visualRect(I).left();
    if (X < 0) return;
    if (X < SlotWidth())
        ToggleL(I.row());
    else if (X < 2 * SlotWidth())
        ToggleR(I.row());
}

void TkxCheckListBox::mousePressEvent(QMouseEvent* E) {
    // Tells mouseDoubleClickEvent that its base call was turned into a press.
    FPressHandled = true;
    // The base class goes first, so that the pressed row is already selected when OnClick runs.
    QListView::mousePressEvent(E);
    if (E->button() != Qt::LeftButton) return;
    const QPoint Pos = E->position().toPoint();
    if (!indexAt(Pos).isValid()) return;
    if (OnClick) OnClick(this);
    // ClickAt looks the row up again from the position, as OnClick may have changed the list.
    ClickAt(Pos);
}

void TkxCheckListBox::mouseDoubleClickEvent(QMouseEvent* E) {
    // The second press of a double click toggles again, as a single press does. The view's
    // own handling turns some double clicks into a press: then that press did it.
    FPressHandled = false;
    QListView::mouseDoubleClickEvent(E);
    if (FPressHandled || E->button() != Qt::LeftButton) return;
    ClickAt(E->position().toPoint());
}

void TkxCheckListBox::keyPressEvent(QKeyEvent* E) {
    // Compared after the base class has handled the key, to notice a move of the selection.
    const int Before = ItemIndex();
    QListView::keyPressEvent(E);
    if (ItemIndex() != Before && OnClick) OnClick(this);
    // Space works on the left box alone. Without a selection ItemIndex gives -1, which ToggleL
    // ignores.
    if (E->key() == Qt::Key_Space && !(E->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        ToggleL(ItemIndex());
}

void TkxCheckListBox::focusInEvent(QFocusEvent* E) {
    QListView::focusInEvent(E);
    // Each time the focus arrives the snapshot is replaced, so with AutoSave changes are counted
    // from the last arrival.
    if (AutoSave) Save();
}

void TkxCheckListBox::changeEvent(QEvent* E) {
    QListView::changeEvent(E);
    switch (E->type()) {
        case QEvent::FontChange:
            UpdateItemHeight();
            break;
        case QEvent::StyleChange:
            // The box size comes from the style.
            scheduleDelayedItemsLayout();
            break;
        default:
            break;
    }
}

// ---- drawing

void TkxCheckListBox::DrawBox(QPainter* P, const QRect& Box, TCheckBoxState State, bool Active) {
    QStyleOptionButton Opt;
    Opt.initFrom(this);
    Opt.rect = Box;
    // initFrom copies the state of the whole list; without this, focus or hover on the list would
    // show on the boxes.
    Opt.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    switch (State) {
        case TCheckBoxState::cbChecked:
            Opt.state |= QStyle::State_On;
            break;
        case TCheckBoxState::cbGrayed:
            Opt.state |= QStyle::State_NoChange;
            break;
        case TCheckBoxState::cbUnchecked:
            Opt.state |= QStyle::State_Off;
            break;
    }
    // The list may be enabled while this box is not, so both the flag and the colour group taken
    // from it are corrected.
    if (!Active) {
        Opt.state &= ~QStyle::State_Enabled;
        Opt.palette.setCurrentColorGroup(QPalette::Disabled);
    }
    P->save();
    // Cuts two pixels off each side, and with them the style's own frame. Intersecting keeps the
    // clip that the painter already has.
    if (FFlat) P->setClipRect(Box.adjusted(2, 2, -2, -2), Qt::IntersectClip);
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &Opt, P, this);
    P->restore();
    if (FFlat) {
        // The style's frame gives way to a one-pixel frame in the button shadow colour.
        P->save();
        P->setPen(palette().color(QPalette::Dark));
        P->setBrush(Qt::NoBrush);
        // A one-pixel pen draws one pixel beyond the rectangle's width. For a box 13 wide the
        // frame lies on pixels 1 and 11, just around the clipped area from 2 to 10.
        P->drawRect(Box.adjusted(1, 1, -2, -2));
        P->restore();
    }
}

void TkxCheckListBox::DrawItem(QPainter* P, int Index, const QRect& Rect, TOwnerDrawState State) {
    if (!FModel->IsItem(Index)) return;
    const TkxCheckListBoxDataWrapper& W = Wrapper(Index);
    const int Slot = SlotWidth();
    const int BoxW = BoxWidth();
    const int BoxH = BoxHeight();
    const int Dy = (Rect.height() - BoxW) / 2;
    const int Dx = (Slot - BoxW) / 2;
    const bool ActiveL = isEnabled() && !W.FDisabledL;
    const bool ActiveR = isEnabled() && !W.FDisabledR;
    DrawBox(P, QRect(Rect.left() + Slot + Dx, Rect.top() + Dy, BoxW, BoxH), W.FStateR, ActiveR);
    DrawBox(P, QRect(Rect.left() + Dx, Rect.top() + Dy, BoxW, BoxH), W.FStateL, ActiveL);

    // The text gets the row without the two slots.
    const QRect TextRect = Rect.adjusted(2 * Slot, 0, 0, 0);
    const QPalette& Pal = palette();
    const bool Sel = State & odSelected;
    QColor Back = Pal.color(QPalette::Base);
    QColor Fore = Pal.color(QPalette::Text);
    if (Sel) {
        Back = Pal.color(QPalette::Highlight);
        Fore = Pal.color(QPalette::HighlightedText);
    }
    // The left box decides the text colour: when it is disabled the text is grayed, on a selected
    // row too. A disabled right box does not affect it.
    if (!ActiveL) Fore = Pal.color(QPalette::Disabled, QPalette::Text);
    P->save();
    P->setFont(font());
    P->setPen(Fore);
    P->setBrush(Back);
    // An owner-draw list without a handler falls through to the standard drawing. A handler gets
    // no filled background from here; the enclosing save and restore undo its painter settings.
    if (FStyle != TListBoxStyle::lbStandard && OnDrawItem) {
        OnDrawItem(this, Index, TextRect, State, P);
    } else {
        P->fillRect(TextRect, Back);
        P->drawText(TextRect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    FModel->Item(Index).Text);
    }
    P->restore();
    // Drawn after the restore and for both ways of drawing, so a handler need not draw the focus
    // frame.
    if ((State & odFocused) && hasFocus()) {
        QStyleOptionFocusRect F;
        F.initFrom(this);
        F.rect = TextRect;
        F.backgroundColor = Back;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &F, P, this);
    }
}
