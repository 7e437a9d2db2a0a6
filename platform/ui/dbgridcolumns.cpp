/*
 * Holds the columns or rows of a data-bound grid, with their titles and their JSON stream form. A
 * property tracked in FAssignedValues reads as the item's own value while its flag is set, and
 * otherwise as a default taken from the bound field or the grid host. Stored items keep what they
 * are given; generated ones pass caption and alignment, and read-only once a field is bound, on to
 * the dataset field. Changes travel through TDBGridItem::Changed to the collection, which tells
 * the host at once or, inside an update bracket, folds them into one layout refresh. Loading fills
 * a second collection first and assigns it at the end, so a stream that is refused leaves the
 * present items as they were.
 */
#include "platform/ui/dbgridcolumns.h"

#include <QFile>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>

#include "platform/db/dataset.h"
#include "platform/db/fdquery.h"
#include "platform/exception.h"

namespace {

// Runs the host's layout bracket around a scope, released also on failure.
class TLayoutLock {
public:
    // A null host makes the bracket do nothing, so a collection without a grid runs through the
    // same code.
    explicit TLayoutLock(TDBGridItemsHost* Host) : FHost(Host) {
        if (FHost) FHost->BeginLayout();
    }
    ~TLayoutLock() {
        if (FHost) FHost->EndLayout();
    }
    // A copy would end the bracket a second time.
    TLayoutLock(const TLayoutLock&) = delete;
    TLayoutLock& operator=(const TLayoutLock&) = delete;

private:
    TDBGridItemsHost* FHost;
};

// Folds the change notices of a scope into one. The destructor of the outermost lock is where the
// host hears of the changes, so the items must be complete by then. A null collection is allowed,
// for an item that belongs to none.
class TUpdateLock {
public:
    explicit TUpdateLock(TDBGridItems* Items) : FItems(Items) {
        if (FItems) FItems->BeginUpdate();
    }
    ~TUpdateLock() {
        if (FItems) FItems->EndUpdate();
    }
    TUpdateLock(const TUpdateLock&) = delete;
    TUpdateLock& operator=(const TUpdateLock&) = delete;

private:
    TDBGridItems* FItems;
};

// The host's dataset only while it is open; null covers no host, no dataset and a closed one
// alike.
TDataSet* ActiveDataSet(TDBGridItemsHost* Host) {
    TDataSet* DataSet = Host ? Host->DataSet() : nullptr;
    return DataSet && DataSet->Active() ? DataSet : nullptr;
}

// Fonts count as equal when they would draw the same.
bool SameFont(const QFont& A, const QFont& B) {
    return A == B;
}

// Both tables are indexed by the enum's numeric value and give the words of the stream form. Their
// order must follow the enums, and renaming an entry makes saved layouts that use it unreadable.
const char* const AlignmentNames[] = {"taLeftJustify", "taRightJustify", "taCenter"};
const char* const ButtonStyleNames[] = {"cbsAuto", "cbsEllipsis", "cbsNone"};

QString AlignmentName(TAlignment Value) {
    return QString::fromLatin1(AlignmentNames[int(Value)]);
}

// The match is exact, case included. A JSON value that is not a string reads as an empty one and
// ends in the exception.
TAlignment AlignmentOf(const QJsonValue& Value) {
    for (int I = 0; I < 3; ++I)
        if (Value.toString() == QLatin1String(AlignmentNames[I])) return TAlignment(I);
    throw EKxException(QStringLiteral("不正な配置です: %1").arg(Value.toString()));
}

TColumnButtonStyle ButtonStyleOf(const QJsonValue& Value) {
    for (int I = 0; I < 3; ++I)
        if (Value.toString() == QLatin1String(ButtonStyleNames[I])) return TColumnButtonStyle(I);
    throw EKxException(QStringLiteral("不正なボタン形式です: %1").arg(Value.toString()));
}

// Takes what QColor parses from text, which includes the #AARRGGBB form that SaveToStream writes.
QColor ColorOf(const QJsonValue& Value) {
    QColor Color(Value.toString());
    if (!Color.isValid()) throw EKxException(QStringLiteral("不正な色です: %1").arg(Value.toString()));
    return Color;
}

QFont FontOf(const QJsonValue& Value) {
    QFont Font;
    if (!Font.fromString(Value.toString()))
        throw EKxException(QStringLiteral("不正なフォントです: %1").arg(Value.toString()));
    return Font;
}

}  // namespace

// The two fallback colours, for an item and a title without a host.
QColor DBGridWindowColor() {
    return QColor(Qt::white);
}
QColor DBGridButtonFaceColor() {
    return QColor(0xF0, 0xF0, 0xF0);
}

// Titles

TDBGridItemTitle::TDBGridItemTitle(TDBGridItem* Item) : FItem(Item), FFont(Item->DefaultFont()) {}

// The title has no flag set of its own: its cvTitle flags live in the item's FAssignedValues.
// FAlignment means something only while the flag is set.
TAlignment TDBGridItemTitle::Alignment() const {
    return FItem->FAssignedValues.Contains(cvTitleAlignment) ? FAlignment : DefaultAlignment();
}

// A first write sets the flag even when the value equals the default, so from then on the title no
// longer follows that default.
void TDBGridItemTitle::SetAlignment(TAlignment Value) {
    if (FItem->FAssignedValues.Contains(cvTitleAlignment) && FAlignment == Value) return;
    FAlignment = Value;
    FItem->FAssignedValues.Include(cvTitleAlignment);
    FItem->Changed(false);
}

QString TDBGridItemTitle::Caption() const {
    return FItem->FAssignedValues.Contains(cvTitleCaption) ? FCaption : DefaultCaption();
}

void TDBGridItemTitle::SetCaption(const QString& Value) {
    if (!FItem->FStored) {
        // A generated item keeps no caption: it is the field's display label or nothing.
        if (FItem->WritesThrough()) {
            // The text goes to the field, from where DefaultCaption reads it back. Without a bound
            // field the caption is dropped.
            FItem->Field()->SetDisplayLabel(Value);
            FItem->Changed(false);
        }
        return;
    }
    if (FItem->FAssignedValues.Contains(cvTitleCaption) && FCaption == Value) return;
    FCaption = Value;
    FItem->FAssignedValues.Include(cvTitleCaption);
    FItem->Changed(false);
}

QColor TDBGridItemTitle::Color() const {
    return FItem->FAssignedValues.Contains(cvTitleColor) ? FColor : DefaultColor();
}

void TDBGridItemTitle::SetColor(const QColor& Value) {
    if (FItem->FAssignedValues.Contains(cvTitleColor) && FColor == Value) return;
    FColor = Value;
    FItem->FAssignedValues.Include(cvTitleColor);
    FItem->Changed(false);
}

QFont TDBGridItemTitle::Font() const {
    return FItem->FAssignedValues.Contains(cvTitleFont) ? FFont : DefaultFont();
}

void TDBGridItemTitle::SetFont(const QFont& Value) {
    if (FItem->FAssignedValues.Contains(cvTitleFont) && SameFont(FFont, Value)) return;
    FFont = Value;
    FItem->FAssignedValues.Include(cvTitleFont);
    // Passes true, unlike the other title setters, so the host refreshes the whole layout and not
    // just this item.
    FItem->Changed(true);
}

QColor TDBGridItemTitle::DefaultColor() const {
    TDBGridItemsHost* Host = FItem->Host();
    return Host ? Host->FixedColor() : DBGridButtonFaceColor();
}

// Without a host the title takes the item's own font.
QFont TDBGridItemTitle::DefaultFont() const {
    TDBGridItemsHost* Host = FItem->Host();
    return Host ? Host->TitleFont() : FItem->Font();
}

QString TDBGridItemTitle::DefaultCaption() const {
    TFDField* Field = FItem->Field();
    return Field ? Field->DisplayLabel() : FItem->FieldName();
}

// Copies only what the source was given; unassigned values of this title stay as they are.
// TDBGridItem::Assign therefore restores the defaults before it calls this. On a generated item
// the caption ends up in the field's display label.
void TDBGridItemTitle::Assign(const TDBGridItemTitle& Source) {
    const TColumnValues Given = Source.FItem->FAssignedValues;
    if (Given.Contains(cvTitleAlignment)) SetAlignment(Source.Alignment());
    if (Given.Contains(cvTitleColor)) SetColor(Source.Color());
    if (Given.Contains(cvTitleCaption)) SetCaption(Source.Caption());
    if (Given.Contains(cvTitleFont)) SetFont(Source.Font());
}

void TDBGridItemTitle::RestoreDefaults() {
    // Read before the flags are cleared: only the loss of an assigned font calls for a full layout
    // refresh.
    const bool FontAssigned = FItem->FAssignedValues.Contains(cvTitleFont);
    for (TColumnValue V : {cvTitleColor, cvTitleCaption, cvTitleAlignment, cvTitleFont})
        FItem->FAssignedValues.Exclude(V);
    FCaption.clear();
    FFont = DefaultFont();
    FItem->Changed(FontAssigned);
}

// Items

TDBGridItem::TDBGridItem(TDBGridItems* Collection)
    : FCollection(Collection),
      FFont(Collection && Collection->Host() ? Collection->Host()->Font() : QFont()) {
    // The title is not made here, because CreateTitle is virtual and would not reach the derived
    // class from a base constructor. AddItem makes it once the item is complete.
    FImeName = DefaultImeName();
}

TDBGridItem::~TDBGridItem() = default;

TDBGridItemsHost* TDBGridItem::Host() const {
    return FCollection ? FCollection->Host() : nullptr;
}

// Found by a search through the collection, so nothing has to be renumbered after a move or
// delete. Gives -1 without a collection, and also while AddItem is still building the item.
int TDBGridItem::Index() const {
    if (!FCollection) return -1;
    const auto& Items = FCollection->FItems;
    for (size_t I = 0; I < Items.size(); ++I)
        if (Items[I].get() == this) return int(I);
    return -1;
}

void TDBGridItem::SetIndex(int Value) {
    const int Current = Index();
    if (Current < 0) return;
    // An index out of range goes to the nearest end: with 4 items, 9 becomes 3 and -2 becomes 0.
    Value = std::clamp(Value, 0, FCollection->Count() - 1);
    if (Value == Current) return;
    TDBGridItemsHost* GridHost = Host();
    TLayoutLock Lock(GridHost);
    if (!FStored && GridHost && GridHost->DataLinkActive() && Field()) {
        // A generated item shows the dataset's field order: move the field first.
        TFDField* Target = FCollection->BaseItem(Value)->Field();
        // The target's place in the dataset is used, not Value, because item and field positions
        // can differ, for instance when not every field has an item.
        if (Target) Field()->SetIndex(Target->Index());
    }
    FCollection->Move(Current, Value);
}

QString TDBGridItem::DisplayName() const {
    return FFieldName.isEmpty() ? ClassName() : FFieldName;
}

// Gives the bound field, looking it up by name only when the dataset or its field generation has
// changed since the last read. A name that was not found is remembered as null in the same way, so
// repeated reads do not search again. Callers should ask each time and not keep the pointer.
TFDField* TDBGridItem::Field() const {
    TDataSet* DataSet = ActiveDataSet(Host());
    // The field goes with its dataset: a closed or reopened dataset drops the binding and the
    // name is looked up again.
    if (!DataSet) {
        FField = nullptr;
        FFieldDataSet = nullptr;
        return nullptr;
    }
    if (DataSet != FFieldDataSet || DataSet->FieldsGeneration() != FFieldGeneration) {
        FField = FFieldName.isEmpty() ? nullptr : DataSet->FindField(FFieldName);
        FFieldDataSet = DataSet;
        FFieldGeneration = DataSet->FieldsGeneration();
    }
    return FField;
}

void TDBGridItem::SetField(TFDField* Value) {
    // Compares with the remembered pointer and does not look the field up first.
    if (FField == Value) return;
    FField = Value;
    // Checked against the dataset at the next read.
    FFieldDataSet = nullptr;
    // A stored item keeps its name when the field is taken away, so a later read can bind it
    // again. A generated item has no identity beyond its field and loses the name too.
    if (Value)
        FFieldName = Value->FullName();
    else if (!FStored)
        FFieldName.clear();
    // A generated item starts from the defaults of its new field. Values meant to last must
    // therefore be set after the field, as Assign does.
    if (!FStored) RestoreDefaults();
    Changed(false);
}

void TDBGridItem::SetFieldName(const QString& Value) {
    TFDField* Found = nullptr;
    TDBGridItemsHost* GridHost = Host();
    TDataSet* DataSet = ActiveDataSet(GridHost);
    // No lookup while the host is loading; Field finds the field by name at a later read.
    if (!Value.isEmpty() && DataSet && !GridHost->Loading()) Found = DataSet->FindField(Value);
    // Set before SetField, which replaces it with the field's full name when one was found.
    FFieldName = Value;
    SetField(Found);
    Changed(false);
}

TAlignment TDBGridItem::Alignment() const {
    return FAssignedValues.Contains(cvAlignment) ? FAlignment : DefaultAlignment();
}

// On a generated item the value goes to the field, or is dropped when there is none; the item
// itself never stores it.
void TDBGridItem::SetAlignment(TAlignment Value) {
    if (!FStored) {
        if (WritesThrough()) {
            Field()->SetAlignment(Value);
            Changed(false);
        }
        return;
    }
    if (FAssignedValues.Contains(cvAlignment) && FAlignment == Value) return;
    FAlignment = Value;
    FAssignedValues.Include(cvAlignment);
    Changed(false);
}

QColor TDBGridItem::Color() const {
    return FAssignedValues.Contains(cvColor) ? FColor : DefaultColor();
}

void TDBGridItem::SetColor(const QColor& Value) {
    if (FAssignedValues.Contains(cvColor) && FColor == Value) return;
    FColor = Value;
    FAssignedValues.Include(cvColor);
    Changed(false);
}

QFont TDBGridItem::Font() const {
    return FAssignedValues.Contains(cvFont) ? FFont : DefaultFont();
}

void TDBGridItem::SetFont(const QFont& Value) {
    if (FAssignedValues.Contains(cvFont) && SameFont(FFont, Value)) return;
    FFont = Value;
    FAssignedValues.Include(cvFont);
    Changed(false);
}

TImeMode TDBGridItem::ImeMode() const {
    return FAssignedValues.Contains(cvImeMode) ? FImeMode : DefaultImeMode();
}

// Unlike the colour and font setters, this leaves the flag unset when an unassigned value is given
// its own default, so the item goes on following the host. ImeWriteAlwaysNotifies decides whether
// a write that changes nothing is still reported. SetImeName works the same way.
void TDBGridItem::SetImeMode(TImeMode Value) {
    const bool Assigned = FAssignedValues.Contains(cvImeMode);
    if (Assigned && FImeMode == Value) {
        if (ImeWriteAlwaysNotifies()) Changed(false);
        return;
    }
    if (Assigned || Value != DefaultImeMode()) {
        FImeMode = Value;
        FAssignedValues.Include(cvImeMode);
        Changed(false);
    } else if (ImeWriteAlwaysNotifies()) {
        Changed(false);
    }
}

QString TDBGridItem::ImeName() const {
    return FAssignedValues.Contains(cvImeName) ? FImeName : DefaultImeName();
}

void TDBGridItem::SetImeName(const QString& Value) {
    const bool Assigned = FAssignedValues.Contains(cvImeName);
    if (Assigned && FImeName == Value) {
        if (ImeWriteAlwaysNotifies()) Changed(false);
        return;
    }
    if (Assigned || Value != DefaultImeName()) {
        FImeName = Value;
        FAssignedValues.Include(cvImeName);
        Changed(false);
    } else if (ImeWriteAlwaysNotifies()) {
        Changed(false);
    }
}

bool TDBGridItem::ReadOnly() const {
    return FAssignedValues.Contains(cvReadOnly) ? FReadOnly : DefaultReadOnly();
}

// A generated item without a field falls through and keeps the value itself, where SetAlignment
// would drop it.
void TDBGridItem::SetReadOnly(bool Value) {
    if (!FStored && WritesThrough()) {
        Field()->SetReadOnly(Value);
        Changed(false);
        return;
    }
    if (FAssignedValues.Contains(cvReadOnly) && FReadOnly == Value) return;
    FReadOnly = Value;
    FAssignedValues.Include(cvReadOnly);
    Changed(false);
}

void TDBGridItem::SetButtonStyle(TColumnButtonStyle Value) {
    if (FButtonStyle == Value) return;
    FButtonStyle = Value;
    Changed(false);
}

void TDBGridItem::SetDropDownRows(unsigned Value) {
    if (FDropDownRows == Value) return;
    FDropDownRows = Value;
    Changed(false);
}

// Makes the list on first use, so a mere read through here allocates it. Changes made through the
// reference send no notice.
QStringList& TDBGridItem::PickList() {
    if (!FPickList) FPickList = std::make_unique<QStringList>();
    return *FPickList;
}

// Null removes the list; otherwise the strings are copied and the caller keeps its own.
void TDBGridItem::SetPickList(const QStringList* Value) {
    if (!Value)
        FPickList.reset();
    else
        PickList() = *Value;
}

void TDBGridItem::SetPopupMenu(QMenu* Value) {
    FPopupMenu = Value;
}

void TDBGridItem::SetVisible(bool Value) {
    if (FVisible == Value) return;
    FVisible = Value;
    // Showing or hiding an item shifts its neighbours, so the whole layout is refreshed.
    Changed(true);
}

void TDBGridItem::SetExpanded(bool Value) {
    if (FExpanded == Value) return;
    FExpanded = Value;
    Changed(true);
}

TAlignment TDBGridItem::DefaultAlignment() const {
    TFDField* F = Field();
    return F ? F->Alignment() : TAlignment::taLeftJustify;
}

QColor TDBGridItem::DefaultColor() const {
    TDBGridItemsHost* GridHost = Host();
    return GridHost ? GridHost->Color() : DBGridWindowColor();
}

// Without a host the item's own FFont serves as the default, even when its flag is not set.
QFont TDBGridItem::DefaultFont() const {
    TDBGridItemsHost* GridHost = Host();
    return GridHost ? GridHost->Font() : FFont;
}

TImeMode TDBGridItem::DefaultImeMode() const {
    TDBGridItemsHost* GridHost = Host();
    return GridHost ? GridHost->ImeMode() : imDontCare;
}

QString TDBGridItem::DefaultImeName() const {
    TDBGridItemsHost* GridHost = Host();
    return GridHost ? GridHost->ImeName() : QString();
}

// Either the grid or the field is enough to make the item read-only by default.
bool TDBGridItem::DefaultReadOnly() const {
    TDBGridItemsHost* GridHost = Host();
    TFDField* F = Field();
    return (GridHost && GridHost->ReadOnly()) || (F && F->ReadOnly());
}

// Makes this item like Source, with the whole copy reported as one change. It reads the source's
// raw members under their flags, so the source's defaults are not turned into assigned values
// here.
void TDBGridItem::Assign(const TDBGridItem& Source) {
    TUpdateLock Update(FCollection);
    RestoreDefaults();
    // The field comes first: binding a generated item to a new field restores its defaults, which
    // would wipe out anything copied before, and write-through setters need the field to be there.
    SetFieldName(Source.FFieldName);
    const TColumnValues Given = Source.FAssignedValues;
    if (Given.Contains(cvColor)) SetColor(Source.FColor);
    if (Given.Contains(cvFont)) SetFont(Source.FFont);
    if (Given.Contains(cvImeMode)) SetImeMode(Source.FImeMode);
    if (Given.Contains(cvImeName)) SetImeName(Source.FImeName);
    if (Given.Contains(cvAlignment)) SetAlignment(Source.FAlignment);
    if (Given.Contains(cvReadOnly)) SetReadOnly(Source.FReadOnly);
    FTitle->Assign(*Source.FTitle);
    SetDropDownRows(Source.FDropDownRows);
    SetButtonStyle(Source.FButtonStyle);
    SetPickList(Source.FPickList.get());
    SetPopupMenu(Source.FPopupMenu);
    // Written directly, without the setters; the Changed call below reports both.
    FVisible = Source.FVisible;
    FExpanded = Source.FExpanded;
    Changed(true);
}

// Drops every assigned value, the title's included, together with the pick list and button style.
// Field name, visibility, expansion, popup menu and drop-down rows stay.
void TDBGridItem::RestoreDefaults() {
    const bool FontAssigned = FAssignedValues.Contains(cvFont);
    FTitle->RestoreDefaults();
    FAssignedValues = {};
    FFont = DefaultFont();
    FPickList.reset();
    FButtonStyle = cbsAuto;
    Changed(FontAssigned);
}

// True when a write belongs in the dataset field: a generated item, a live data link and a field
// that is found. Callers rely on it to use Host() and Field() without a null check of their own.
bool TDBGridItem::WritesThrough() const {
    TDBGridItemsHost* GridHost = Host();
    return !FStored && GridHost && GridHost->DataLinkActive() && Field();
}

void TDBGridItem::Changed(bool AllItems) {
    if (FCollection) FCollection->Changed(AllItems ? nullptr : this);
}

// Collections

TDBGridItems::TDBGridItems(TDBGridItemsHost* Host, TItemFactory Factory, bool HasWidth, QString WrapperClass,
                           QString ItemsKey)
    : FHost(Host),
      FFactory(std::move(Factory)),
      FHasWidth(HasWidth),
      FWrapperClass(std::move(WrapperClass)),
      FItemsKey(std::move(ItemsKey)) {}

TDBGridItems::~TDBGridItems() {
    // Mutes Changed before the items go, so the host gets no notice from a collection that is
    // being destroyed.
    FQuiet = true;
    FItems.clear();
}

TDBGridItem* TDBGridItems::BaseItem(int Index) const {
    if (Index < 0 || Index >= Count()) throw EListIndexError(Index);
    return FItems[size_t(Index)].get();
}

void TDBGridItems::Clear() {
    if (FItems.empty()) return;
    TUpdateLock Update(this);
    FItems.clear();
    Changed(nullptr);
}

void TDBGridItems::Delete(int Index) {
    // Called only for its range check, which throws before anything is erased.
    BaseItem(Index);
    FItems.erase(FItems.begin() + Index);
    Changed(nullptr);
}

// Only the end of the outermost bracket reports. With a bracket inside another, the count goes
// from 2 to 1 and nothing happens, then from 1 to 0 and one LayoutChanged goes out, provided
// something changed. A call too many leaves the count at 0.
void TDBGridItems::EndUpdate() {
    if (FUpdateCount > 0) --FUpdateCount;
    if (FUpdateCount == 0 && FPendingAll) {
        FPendingAll = false;
        Changed(nullptr);
    }
}

// Judged by the first item alone, so stored and generated items are not meant to be mixed. An
// empty collection counts as csDefault.
TDBGridColumnsState TDBGridItems::State() const {
    return !FItems.empty() && FItems.front()->FStored ? csCustomized : csDefault;
}

// Going back to csDefault only empties the collection; generated items have to be added again
// through AddGenerated. Going to csCustomized without an open dataset leaves it empty, and State
// then still gives csDefault.
void TDBGridItems::SetState(TDBGridColumnsState Value) {
    if (Value == State()) return;
    if (Value == csCustomized)
        Rebuild();
    else
        Clear();
}

void TDBGridItems::Assign(const TDBGridItems& Source) {
    // Clear below would destroy the items about to be copied.
    if (&Source == this) return;
    TUpdateLock Update(this);
    Clear();
    // The copies are stored items, whatever the source's were.
    for (const auto& Item : Source.FItems) AddItem(true)->Assign(*Item);
}

void TDBGridItems::RestoreDefaults() {
    TUpdateLock Update(this);
    for (const auto& Item : FItems) Item->RestoreDefaults();
}

// Replaces the items with one stored item for each dataset field, in field order. With no dataset
// or a closed one the collection ends up empty.
void TDBGridItems::Rebuild() {
    TDataSet* DataSet = FHost ? FHost->DataSet() : nullptr;
    if (!DataSet) {
        Clear();
        return;
    }
    // Taken before the update lock and so released after it: the single LayoutChanged arrives
    // while the layout bracket is still open.
    TLayoutLock Lock(FHost);
    TUpdateLock Update(this);
    Clear();
    if (!DataSet->Active()) return;
    for (int I = 0; I < DataSet->FieldCount(); ++I)
        AddItem(true)->SetFieldName(DataSet->Fields(I).FullName());
}

TDBGridItem* TDBGridItems::AddGenerated() {
    return AddItem(false);
}

// Builds an item with the factory, or as a TColumn or TRow when there is none, and appends it. The
// collection owns the item; the returned pointer survives later additions because the vector holds
// pointers, not items.
TDBGridItem* TDBGridItems::AddItem(bool Stored) {
    TLayoutLock Lock(FHost);
    std::unique_ptr<TDBGridItem> Item = FFactory ? FFactory(this)
                                        : FHasWidth
                                            ? std::unique_ptr<TDBGridItem>(std::make_unique<TColumn>(this))
                                            : std::unique_ptr<TDBGridItem>(std::make_unique<TRow>(this));
    Item->FStored = Stored;
    // Comes after construction so that the derived class's CreateTitle runs, and before Changed,
    // since the host may ask for the title.
    Item->FTitle = Item->CreateTitle();
    FItems.push_back(std::move(Item));
    Changed(nullptr);
    return FItems.back().get();
}

// The one way out to the host. Inside an update bracket a change to a single item also grows into
// a full layout refresh, because only a flag is kept. While the host is loading, notices are
// dropped and not made up for later.
void TDBGridItems::Changed(TDBGridItem* Item) {
    if (FQuiet) return;
    if (FUpdateCount > 0) {
        FPendingAll = true;
        return;
    }
    if (!FHost || FHost->Loading()) return;
    if (Item)
        FHost->ItemChanged(Item->Index());
    else
        FHost->LayoutChanged();
}

// To is the position after the item was taken out, so it is also the final index: moving 0 to 2 in
// A B C D gives B C D, then B C A D. The caller has checked both indexes.
void TDBGridItems::Move(int From, int To) {
    std::unique_ptr<TDBGridItem> Item = std::move(FItems[size_t(From)]);
    FItems.erase(FItems.begin() + From);
    FItems.insert(FItems.begin() + To, std::move(Item));
    Changed(nullptr);
}

// The stream form: {"class": wrapper, "<Columns|Rows>": [item, ...]}, each item holding the
// properties that differ from their defaults.

void TDBGridItems::SaveToStream(QIODevice& S) const {
    QJsonArray Items;
    for (const auto& Ptr : FItems) {
        const TDBGridItem& It = *Ptr;
        // An assigned value equal to the current default is left out, so after loading the item
        // follows the default again. Fonts are the exception and are written whenever assigned.
        const TColumnValues A = It.FAssignedValues;
        QJsonObject O;
        if (!It.FFieldName.isEmpty()) O[u"FieldName"] = It.FFieldName;
        O[u"Visible"] = It.FVisible;
        if (!It.FExpanded) O[u"Expanded"] = false;
        if (A.Contains(cvAlignment) && It.FAlignment != It.DefaultAlignment())
            O[u"Alignment"] = AlignmentName(It.FAlignment);
        // The form with alpha keeps a translucent colour intact.
        if (A.Contains(cvColor) && It.FColor != It.DefaultColor())
            O[u"Color"] = It.FColor.name(QColor::HexArgb);
        if (A.Contains(cvFont)) O[u"Font"] = It.FFont.toString();
        if (A.Contains(cvReadOnly) && It.FReadOnly != It.DefaultReadOnly()) O[u"ReadOnly"] = It.FReadOnly;
        if (A.Contains(cvImeMode) && It.FImeMode != It.DefaultImeMode()) O[u"ImeMode"] = int(It.FImeMode);
        if (A.Contains(cvImeName) && It.FImeName != It.DefaultImeName()) O[u"ImeName"] = It.FImeName;
        if (FHasWidth) {
            // Relies on a factory of a collection with widths making nothing but TColumn items.
            const auto& C = static_cast<const TColumn&>(It);
            // Uses FWidth and not Width(), which gives -1 for a column that is not showing.
            if (A.Contains(cvWidth) && C.FWidth != C.DefaultWidth()) O[u"Width"] = C.FWidth;
        }
        if (It.FButtonStyle != cbsAuto)
            O[u"ButtonStyle"] = QString::fromLatin1(ButtonStyleNames[It.FButtonStyle]);
        if (It.FDropDownRows != 7) O[u"DropDownRows"] = qint64(It.FDropDownRows);
        if (It.FPickList && !It.FPickList->isEmpty())
            O[u"PickList"] = QJsonArray::fromStringList(*It.FPickList);
        const TDBGridItemTitle& T = *It.FTitle;
        QJsonObject TO;
        if (A.Contains(cvTitleAlignment) && T.FAlignment != T.DefaultAlignment())
            TO[u"Alignment"] = AlignmentName(T.FAlignment);
        if (A.Contains(cvTitleCaption) && T.FCaption != T.DefaultCaption()) TO[u"Caption"] = T.FCaption;
        if (A.Contains(cvTitleColor) && T.FColor != T.DefaultColor())
            TO[u"Color"] = T.FColor.name(QColor::HexArgb);
        if (A.Contains(cvTitleFont)) TO[u"Font"] = T.FFont.toString();
        if (!TO.isEmpty()) O[u"Title"] = TO;
        Items.append(O);
    }
    QJsonObject Root;
    Root[u"class"] = FWrapperClass;
    Root[FItemsKey] = Items;
    const QByteArray Bytes = QJsonDocument(Root).toJson();
    // A short write counts as a failure too.
    if (S.write(Bytes) != Bytes.size())
        throw EKxException(QStringLiteral("書き込みに失敗しました: %1").arg(S.errorString()));
}

void TDBGridItems::LoadFromStream(QIODevice& S) {
    QJsonParseError Error;
    const QJsonDocument Doc = QJsonDocument::fromJson(S.readAll(), &Error);
    const QJsonObject Root = Doc.object();
    // The class name keeps a rows stream from being loaded into columns and the other way round.
    if (Error.error != QJsonParseError::NoError || Root.value(u"class").toString() != FWrapperClass ||
        !Root.value(FItemsKey).isArray())
        throw EKxException(QStringLiteral("%1 の形式ではありません").arg(FWrapperClass));

    // Read into a fresh collection of the same kind, then take it over whole.
    TDBGridItems Fresh(FHost, FFactory, FHasWidth, FWrapperClass, FItemsKey);
    // The temporary collection shares the real host, which must not hear of its items.
    Fresh.FQuiet = true;
    for (const QJsonValue& V : Root.value(FItemsKey).toArray()) {
        const QJsonObject O = V.toObject();
        // An exception from any value below leaves through here with only Fresh lost; the present
        // items are replaced in the Assign at the end.
        TDBGridItem* It = Fresh.AddItem(true);
        It->SetFieldName(O.value(u"FieldName").toString());
        // Missing keys mean true, matching SaveToStream, which writes Expanded only when it is
        // false.
        It->FVisible = O.value(u"Visible").toBool(true);
        It->FExpanded = O.value(u"Expanded").toBool(true);
        if (O.contains(u"Alignment")) It->SetAlignment(AlignmentOf(O.value(u"Alignment")));
        if (O.contains(u"Color")) It->SetColor(ColorOf(O.value(u"Color")));
        if (O.contains(u"Font")) It->SetFont(FontOf(O.value(u"Font")));
        if (O.contains(u"ReadOnly")) It->SetReadOnly(O.value(u"ReadOnly").toBool());
        if (O.contains(u"ImeMode")) It->SetImeMode(TImeMode(O.value(u"ImeMode").toInt()));
        if (O.contains(u"ImeName")) It->SetImeName(O.value(u"ImeName").toString());
        if (FHasWidth && O.contains(u"Width")) static_cast<TColumn*>(It)->SetWidth(O.value(u"Width").toInt());
        if (O.contains(u"ButtonStyle")) It->SetButtonStyle(ButtonStyleOf(O.value(u"ButtonStyle")));
        if (O.contains(u"DropDownRows")) It->SetDropDownRows(unsigned(O.value(u"DropDownRows").toInteger()));
        if (O.contains(u"PickList")) {
            QStringList Items;
            for (const QJsonValue& P : O.value(u"PickList").toArray()) Items << P.toString();
            It->SetPickList(&Items);
        }
        const QJsonObject TO = O.value(u"Title").toObject();
        TDBGridItemTitle* T = It->FTitle.get();
        if (TO.contains(u"Alignment")) T->SetAlignment(AlignmentOf(TO.value(u"Alignment")));
        if (TO.contains(u"Caption")) T->SetCaption(TO.value(u"Caption").toString());
        if (TO.contains(u"Color")) T->SetColor(ColorOf(TO.value(u"Color")));
        if (TO.contains(u"Font")) T->SetFont(FontOf(TO.value(u"Font")));
    }
    Assign(Fresh);
}

void TDBGridItems::SaveToFile(const QString& FileName) const {
    // QSaveFile writes to a temporary file and replaces the target only in commit. When
    // SaveToStream throws, an existing file keeps its old content.
    QSaveFile File(FileName);
    if (!File.open(QIODevice::WriteOnly))
        throw EKxException(
            QStringLiteral("ファイル %1 を作成できません: %2").arg(FileName, File.errorString()));
    SaveToStream(File);
    if (!File.commit())
        throw EKxException(
            QStringLiteral("ファイル %1 を作成できません: %2").arg(FileName, File.errorString()));
}

void TDBGridItems::LoadFromFile(const QString& FileName) {
    QFile File(FileName);
    if (!File.open(QIODevice::ReadOnly))
        throw EKxException(QStringLiteral("ファイル %1 を開けません: %2").arg(FileName, File.errorString()));
    LoadFromStream(File);
}

// Columns

TColumnTitle::TColumnTitle(TColumn* Column) : TDBGridItemTitle(Column) {}
TColumn* TColumnTitle::Column() const {
    // The constructor accepts only a TColumn, so the cast holds.
    return static_cast<TColumn*>(FItem);
}

std::unique_ptr<TDBGridItemTitle> TColumn::CreateTitle() {
    return std::make_unique<TColumnTitle>(this);
}

// Gives -1 for a column that is not showing; its stored width is kept for when it shows again.
int TColumn::Width() const {
    if (!Showing()) return -1;
    return FAssignedValues.Contains(cvWidth) ? FWidth : DefaultWidth();
}

// Can act in two places: on the field's display width, in characters, and on the column's own
// width, in pixels.
void TColumn::SetWidth(int Value) {
    TDBGridItemsHost* GridHost = Host();
    if (WritesThrough()) {
        TFDField* F = Field();
        if (GridHost->HasWindow() && GridHost->UpdateFieldWidths()) {
            const int Average = QFontMetrics(Font()).averageCharWidth();
            // Turns pixels back into characters, rounding and allowing for the margin DefaultWidth
            // adds. With an average of 7, a width of 74 gives (74 + 3 - 3) / 7 = 10 characters,
            // and 10 * 7 + 4 is 74 again.
            if (Average > 0) F->SetDisplayWidth((Value + Average / 2 - 3) / Average);
        }
        // The layout comes from the dataset here, so a column without a width of its own goes on
        // following the field.
        if (GridHost->LayoutFromDataset() && !FAssignedValues.Contains(cvWidth)) return;
    }
    // What Width() gives for a column that is not showing must not be stored as a width.
    if (Value == -1) return;
    // Without an assigned width the comparison is with the default, so writing the default does
    // not fix the column at it.
    if (FAssignedValues.Contains(cvWidth) ? FWidth == Value : Value == DefaultWidth()) return;
    FWidth = Value;
    FAssignedValues.Include(cvWidth);
    Changed(false);
}

// With a field, the width fits its display width in digits plus 4 pixels, or the caption when
// titles are shown and it is wider. With digits 7 pixels wide and a display width of 10 that is
// 74; a caption of 90 pixels raises it to 94.
int TColumn::DefaultWidth() const {
    TDBGridItemsHost* GridHost = Host();
    if (!GridHost) return 64;
    TFDField* F = Field();
    if (!F) return GridHost->DefaultColWidth();
    int W = QFontMetrics(Font()).horizontalAdvance(QLatin1Char('0')) * F->DisplayWidth() + 4;
    if (GridHost->ShowTitles())
        W = std::max(W, QFontMetrics(Title()->Font()).horizontalAdvance(Title()->Caption()) + 4);
    return W;
}

// The width goes last because SetWidth compares it with a default that depends on the field, font
// and title copied before. A source that is not a column brings no width.
void TColumn::Assign(const TDBGridItem& Source) {
    TUpdateLock Update(Collection());
    TDBGridItem::Assign(Source);
    if (const auto* C = dynamic_cast<const TColumn*>(&Source); C && C->FAssignedValues.Contains(cvWidth))
        SetWidth(C->FWidth);
}

// Needs no step for the width: the base clears the whole flag set, cvWidth included.
void TColumn::RestoreDefaults() {
    TDBGridItem::RestoreDefaults();
}

// A null ColumnClass leaves the factory empty, and AddItem then makes plain TColumn items because
// the width flag is true. The two strings are part of the stream form, so changing them shuts out
// saved layouts.
TDBGridColumns::TDBGridColumns(TDBGridItemsHost* Grid, TColumnClass ColumnClass)
    : TDBGridItems(Grid,
                   ColumnClass
                       ? TItemFactory([ColumnClass](TDBGridItems* Items) -> std::unique_ptr<TDBGridItem> {
                             return ColumnClass(Items);
                         })
                       : TItemFactory(),
                   true, QStringLiteral("TColumnsWrapper"), QStringLiteral("Columns")) {}

// Rows

TRowTitle::TRowTitle(TRow* Row) : TDBGridItemTitle(Row) {}
TRow* TRowTitle::Row() const {
    return static_cast<TRow*>(FItem);
}

std::unique_ptr<TDBGridItemTitle> TRow::CreateTitle() {
    return std::make_unique<TRowTitle>(this);
}

// Built like TDBGridColumns, but with the width flag false: AddItem falls back to TRow, and no
// Width is written or read.
TDBGridRows::TDBGridRows(TDBGridItemsHost* Grid, TRowClass RowClass)
    : TDBGridItems(Grid,
                   RowClass ? TItemFactory([RowClass](TDBGridItems* Items) -> std::unique_ptr<TDBGridItem> {
                       return RowClass(Items);
                   })
                            : TItemFactory(),
                   false, QStringLiteral("TRowsWrapper"), QStringLiteral("Rows")) {}
