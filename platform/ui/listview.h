#pragma once
// Report-style list view: columns with captions, items with sub items, custom sorting.

#include <QStringList>
#include <QTreeView>

#include <cstdint>
#include <functional>
#include <vector>

class TImageList;
class TListView;
class TListModel;

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

struct TListColumn {
    QString Caption;
    int Width = 50;
    TAlignment Alignment = TAlignment::taLeftJustify;
    bool AutoSize = false;
};

// One row. SubItems may hold more texts than there are columns: they are kept, not shown.
// The view owns its items; deleting an item takes it out of its view.
class TListItem {
public:
    TListItem() = default;
    TListItem(const TListItem&) = delete;
    TListItem& operator=(const TListItem&) = delete;
    virtual ~TListItem();

    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& S);
    const QStringList& SubItems() const { return FSubItems; }
    void SetSubItems(const QStringList& L);
    void AddSubItem(const QString& S);
    void SetSubItem(int I, const QString& S);

    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int I);
    void* Data() const { return FData; }
    void SetData(void* P) { FData = P; }
    bool Checked() const { return FChecked; }
    void SetChecked(bool B);
    bool Selected() const { return isSelected(); }
    void SetSelected(bool B) { setSelected(B); }
    int Index() const { return FView ? FRow : -1; }
    TListView* ListView() const { return FView; }

    // Shows changed texts and flags.
    void Refresh();

    // The cell texts: 0 = the caption, I = sub item I - 1 (empty when missing).
    QString text(int Column) const;
    // What the in-place editor writes back: only the caption, through OnEdited.
    void setText(int Column, const QString& S);
    Qt::ItemFlags flags() const;
    bool isSelected() const;
    void setSelected(bool B);

private:
    QString FCaption;
    QStringList FSubItems;
    int FImageIndex = -1;
    void* FData = nullptr;
    bool FChecked = false;
    TListView* FView = nullptr;
    int FRow = -1;
    friend class TListView;
    friend class TListModel;
};

// Compare of two items: negative, 0 or positive.
using TLVCompare = std::function<int(TListItem* Item1, TListItem* Item2, std::intptr_t Data)>;

class TListView : public QTreeView {
    Q_OBJECT
public:
    explicit TListView(QWidget* Parent = nullptr);
    ~TListView() override;

    // Columns
    int AddColumn(const TListColumn& C);
    int ColumnCount() const { return int(FColumns.size()); }
    const TListColumn& Column(int I) const { return FColumns.at(I); }
    void SetColumnWidth(int I, int Width);
    void ClearColumns();

    // Items
    TListItem* AddItem(const QString& Caption = QString());
    // Appends items made apart from any view (the view takes them) with one model change:
    // a reset when the list was empty.
    void AddItems(std::vector<TListItem*>&& Items);
    int ItemCount() const { return int(FItems.size()); }
    // nullptr for an index that is no item.
    TListItem* Item(int I) const;
    void DeleteItem(int I);
    void ClearItems();
    QList<TListItem*> SelectedItems() const;
    int SelCount() const { return int(SelectedItems().size()); }
    TListItem* Selected() const;
    // The first selected item in row order after Item; nullptr when there is none.
    TListItem* NextSelected(const TListItem* Item) const;
    void SelectAll();
    TListItem* currentItem() const;
    void setCurrentItem(TListItem* It);
    // Opens the in-place editor on the item's caption.
    void editItem(TListItem* It, int Column = 0);

    // Options
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool B);
    bool RowSelect() const { return FRowSelect; }
    void SetRowSelect(bool B);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool B);
    bool Checkboxes() const { return FCheckboxes; }
    void SetCheckboxes(bool B);
    // Automatic drag start: OnStartDrag is raised, no drag image is made.
    bool DragAutomatic() const { return dragEnabled(); }
    void SetDragAutomatic(bool B) { setDragEnabled(B); }
    // The images of the items' ImageIndex, drawn before the caption; none when nullptr. The
    // list is not owned and must outlive the view or be unset.
    const TImageList* SmallImages() const { return FSmallImages; }
    void SetSmallImages(const TImageList* Images);
    TViewStyle ViewStyle() const { return FViewStyle; }
    void SetViewStyle(TViewStyle S) { FViewStyle = S; }
    // True while an item caption is being edited in place.
    bool IsEditing() const;

    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    // Sorts stably by Compare; without one by OnCompare. Any comparison is accepted:
    // it need not be transitive.
    bool CustomSort(const TLVCompare& Compare, std::intptr_t Data);
    // Sorts by OnCompare, else by caption.
    bool AlphaSort();
    // Puts item Order[I] I-th in one layout change, as a sort would; Order must hold each
    // index of the items once.
    void Arrange(const std::vector<int>& Order);

    // Events
    std::function<void(QObject* Sender, int Column)> OnColumnClick;
    std::function<void(QObject* Sender, TListItem* Item1, TListItem* Item2, std::intptr_t Data, int& Compare)>
        OnCompare;
    std::function<void(QObject* Sender, TListItem* Item, QString& S)> OnEdited;
    std::function<void(QObject* Sender)> OnStartDrag;

protected:
    void startDrag(Qt::DropActions Actions) override;
    // Around the comparisons of a sort with per-pair calls; the rows keep their places until
    // it ends.
    virtual void SortStarting() {}
    virtual void SortFinished() {}
    // A sort without Compare asks this first. Order comes as the rows 0 .. ItemCount() - 1;
    // true when the view put them in their new sequence by its own keys, with no per-pair
    // calls; false to compare the pairs through OnCompare.
    virtual bool SortByKeys(std::vector<int>& Order) {
        Q_UNUSED(Order);
        return false;
    }
    // Changes with every change of the items, their texts or the columns; a reorder after
    // SortByKeys leaves it, so keys kept in row order stay valid when permuted along.
    quint64 ItemsGeneration() const { return FItemsGeneration; }

private:
    void ApplyColumn(int I);
    void ApplySelectionMode();
    void ItemsChanged();
    void Reorder(const std::vector<TListItem*>& Order);
    void TakeItem(TListItem* It);

    TListModel* FModel;
    std::vector<TListItem*> FItems;
    QList<TListColumn> FColumns;
    bool FMultiSelect = false;
    bool FRowSelect = false;
    bool FReadOnly = false;
    bool FCheckboxes = false;
    const TImageList* FSmallImages = nullptr;
    TViewStyle FViewStyle = TViewStyle::vsIcon;
    int FUpdateCount = 0;
    quint64 FItemsGeneration = 0;
    bool FRefreshPending = false;  // item changes not yet announced, while painting is suspended
    friend class TListItem;
    friend class TListModel;
};
