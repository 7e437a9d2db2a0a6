#pragma once
// Report-style list view: columns with captions, items with sub items, custom sorting.

#include <QStringList>
#include <QTreeWidget>

#include <cstdint>
#include <functional>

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
    TListItem() = default;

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

    // Copies the texts into the view's cells.
    void Refresh();

private:
    QString FCaption;
    QStringList FSubItems;
    int FImageIndex = -1;
    void* FData = nullptr;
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

private:
    void ApplyHeader();
    void ApplySelectionMode();
    void ItemChanged(QTreeWidgetItem* Item, int Column);

    QList<TListColumn> FColumns;
    bool FMultiSelect = false;
    bool FRowSelect = false;
    bool FReadOnly = false;
    bool FCheckboxes = false;
    TViewStyle FViewStyle = TViewStyle::vsIcon;
    int FUpdateCount = 0;
    bool FInRefresh = false;
    friend class TListItem;
};
