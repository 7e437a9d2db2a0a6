#pragma once
// Report-style list view: columns with captions, items with sub items, custom sorting.

#include <QStringList>
#include <QTreeWidget>

#include <cstdint>
#include <functional>
#include <vector>

class TListView;

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

struct TListColumn {
    QString Caption;
    int Width = 50;
    TAlignment Alignment = TAlignment::taLeftJustify;
    bool AutoSize = false;
};

// One row. SubItems may hold more texts than there are columns: they are kept, not shown.
class TListItem : public QTreeWidgetItem {
public:
    static constexpr int ItemType = QTreeWidgetItem::UserType + 1;
    TListItem() : QTreeWidgetItem(ItemType) {}

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& S);
    const QStringList& SubItems() const { return FSubItems; }
    void SetSubItems(const QStringList& L);
    void AddSubItem(const QString& S);
    void SetSubItem(int I, const QString& S);

    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int I) { FImageIndex = I; }
    void* Data() const { return FData; }
    void SetData(void* P) { FData = P; }
    bool Checked() const;
    void SetChecked(bool B);
    bool Selected() const { return isSelected(); }
    void SetSelected(bool B) { setSelected(B); }
    int Index() const;
    TListView* ListView() const;

    // Shows changed texts and flags: the cells read Caption and SubItems directly.
    void Refresh();

    QVariant data(int Column, int Role) const override;
    void setData(int Column, int Role, const QVariant& Value) override;
    // The order a sort decided, when both items hold one; else the texts.
    bool operator<(const QTreeWidgetItem& Other) const override;

    // The item's place in the order before the running sort began; -1 outside a sort.
    int SortSlot() const { return FSortSlot; }

private:
    QString FCaption;
    QStringList FSubItems;
    int FImageIndex = -1;
    void* FData = nullptr;
    int FSortSlot = -1;
    friend class TListView;
};

// Compare of two items: negative, 0 or positive.
using TLVCompare = std::function<int(TListItem* Item1, TListItem* Item2, std::intptr_t Data)>;

class TListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TListView(QWidget* Parent = nullptr);

    // Columns
    int AddColumn(const TListColumn& C);
    int ColumnCount() const { return int(FColumns.size()); }
    const TListColumn& Column(int I) const { return FColumns.at(I); }
    void SetColumnWidth(int I, int Width);
    void ClearColumns();

    // Items
    TListItem* AddItem(const QString& Caption = QString());
    int ItemCount() const { return topLevelItemCount(); }
    TListItem* Item(int I) const;
    void DeleteItem(int I);
    void ClearItems();
    QList<TListItem*> SelectedItems() const;
    int SelCount() const { return int(selectedItems().size()); }
    TListItem* Selected() const;
    void SelectAll();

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

    // Events
    std::function<void(QObject* Sender, int Column)> OnColumnClick;
    std::function<void(QObject* Sender, TListItem* Item1, TListItem* Item2, std::intptr_t Data, int& Compare)>
        OnCompare;
    std::function<void(QObject* Sender, TListItem* Item, QString& S)> OnEdited;
    std::function<void(QObject* Sender)> OnStartDrag;

protected:
    void startDrag(Qt::DropActions Actions) override;
    // Around the comparisons of a sort; Items are in their order before it (their SortSlot).
    virtual void SortStarting(const std::vector<TListItem*>& Items) { Q_UNUSED(Items); }
    virtual void SortFinished() {}

private:
    void ApplyHeader();
    void ApplySelectionMode();

    QList<TListColumn> FColumns;
    bool FMultiSelect = false;
    bool FRowSelect = false;
    bool FReadOnly = false;
    bool FCheckboxes = false;
    TViewStyle FViewStyle = TViewStyle::vsIcon;
    int FUpdateCount = 0;
    bool FInRefresh = false;
    bool FRefreshPending = false;  // item changes not yet announced, while painting is suspended
    friend class TListItem;
};
