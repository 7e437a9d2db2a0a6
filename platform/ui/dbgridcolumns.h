#pragma once
// The column collection of the grid with one record a row and the row collection of the grid
// with one record a column. Both share one implementation: an item describes which field a
// grid column (or row) shows and how, its title describes the header cell. Values not given
// explicitly follow the grid and the field at the moment they are read.

#include <QColor>
#include <QFont>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/listview.h"

class QIODevice;
class TDataSet;
class TFDField;

// What an item has been given explicitly.
enum TColumnValue {
    cvColor,
    cvWidth,
    cvFont,
    cvAlignment,
    cvReadOnly,
    cvTitleColor,
    cvTitleCaption,
    cvTitleAlignment,
    cvTitleFont,
    cvImeMode,
    cvImeName
};

class TColumnValues {
public:
    TColumnValues() = default;
    TColumnValues(std::initializer_list<TColumnValue> Values) {
        for (TColumnValue V : Values) Include(V);
    }
    bool Contains(TColumnValue V) const { return FBits & (1u << V); }
    void Include(TColumnValue V) { FBits |= 1u << V; }
    void Exclude(TColumnValue V) { FBits &= ~(1u << V); }
    bool Empty() const { return FBits == 0; }
    bool operator==(const TColumnValues&) const = default;

private:
    unsigned FBits = 0;
};

enum TColumnButtonStyle { cbsAuto, cbsEllipsis, cbsNone };
enum TDBGridColumnsState { csDefault, csCustomized };
// Input-method settings are kept and streamed; nothing applies them.
enum TImeMode {
    imDisable,
    imClose,
    imOpen,
    imDontCare,
    imSAlpha,
    imAlpha,
    imHira,
    imSKata,
    imKata,
    imChinese,
    imSHanguel,
    imHanguel
};

// Colours used without a grid.
QColor DBGridWindowColor();
QColor DBGridButtonFaceColor();

// What the collections need of the grid that owns them.
class TDBGridItemsHost {
public:
    virtual ~TDBGridItemsHost() = default;

    virtual QFont Font() const = 0;
    virtual QFont TitleFont() const = 0;
    virtual QColor Color() const = 0;
    virtual QColor FixedColor() const = 0;
    virtual bool ReadOnly() const = 0;
    virtual TImeMode ImeMode() const { return imDontCare; }
    virtual QString ImeName() const { return {}; }
    // Width of a column without a field.
    virtual int DefaultColWidth() const = 0;
    // The titles option: the grid shows a title cell.
    virtual bool ShowTitles() const = 0;
    // Bracket of layout changes; nested.
    virtual void BeginLayout() = 0;
    virtual void EndLayout() = 0;
    // The grid is being filled from a description; no lookups, no notifications.
    virtual bool Loading() const { return false; }
    // The grid is making its generated items from the dataset.
    virtual bool LayoutFromDataset() const = 0;
    // The grid's data link and its dataset (none without a data source).
    virtual bool DataLinkActive() const = 0;
    virtual TDataSet* DataSet() const = 0;
    // The field-width switch: widths set on generated columns go to their fields.
    virtual bool UpdateFieldWidths() const = 0;
    virtual bool HasWindow() const = 0;
    // One item changed: repaint its grid column (or row); a column's grid width follows Width.
    virtual void ItemChanged(int Index) = 0;
    // The whole collection changed: redo the layout.
    virtual void LayoutChanged() = 0;
};

class TDBGridItem;
class TDBGridItems;

class TDBGridItemTitle {
public:
    explicit TDBGridItemTitle(TDBGridItem* Item);
    virtual ~TDBGridItemTitle() = default;

    TAlignment Alignment() const;
    void SetAlignment(TAlignment Value);
    QString Caption() const;
    virtual void SetCaption(const QString& Value);
    QColor Color() const;
    void SetColor(const QColor& Value);
    QFont Font() const;
    void SetFont(const QFont& Value);

    TAlignment DefaultAlignment() const { return TAlignment::taLeftJustify; }
    QColor DefaultColor() const;
    QFont DefaultFont() const;
    QString DefaultCaption() const;

    // Copies the values the source's item has assigned.
    void Assign(const TDBGridItemTitle& Source);
    virtual void RestoreDefaults();

protected:
    friend class TDBGridItems;
    TDBGridItem* FItem;

private:
    QString FCaption;
    QFont FFont;
    QColor FColor;
    TAlignment FAlignment = TAlignment::taLeftJustify;
};

class TDBGridItem {
public:
    TDBGridItem(const TDBGridItem&) = delete;
    TDBGridItem& operator=(const TDBGridItem&) = delete;
    virtual ~TDBGridItem();

    TDBGridItems* Collection() const { return FCollection; }
    TDBGridItemsHost* Host() const;
    int Index() const;
    virtual void SetIndex(int Value);
    // The field name, or the item's class name when empty.
    QString DisplayName() const;

    TColumnValues AssignedValues() const { return FAssignedValues; }
    bool Stored() const { return FStored; }

    TFDField* Field() const;
    virtual void SetField(TFDField* Value);
    QString FieldName() const { return FFieldName; }
    void SetFieldName(const QString& Value);

    TAlignment Alignment() const;
    virtual void SetAlignment(TAlignment Value);
    QColor Color() const;
    void SetColor(const QColor& Value);
    QFont Font() const;
    void SetFont(const QFont& Value);
    TImeMode ImeMode() const;
    virtual void SetImeMode(TImeMode Value);
    QString ImeName() const;
    virtual void SetImeName(const QString& Value);
    bool ReadOnly() const;
    virtual void SetReadOnly(bool Value);
    TColumnButtonStyle ButtonStyle() const { return FButtonStyle; }
    void SetButtonStyle(TColumnButtonStyle Value);
    unsigned DropDownRows() const { return FDropDownRows; }
    void SetDropDownRows(unsigned Value);
    // Created empty on first read.
    QStringList& PickList();
    bool HasPickList() const { return FPickList != nullptr; }
    void SetPickList(const QStringList* Value);
    QMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu* Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    // Arrays and composites are shown as text, so no item is expandable: Expanded reads false,
    // Depth is 0 and no item has a parent.
    bool Expandable() const { return false; }
    bool Expanded() const { return FExpanded && Expandable(); }
    bool ExpandedFlag() const { return FExpanded; }
    void SetExpanded(bool Value);
    int Depth() const { return 0; }
    bool Showing() const { return Visible() && !Expanded(); }

    TAlignment DefaultAlignment() const;
    QColor DefaultColor() const;
    QFont DefaultFont() const;
    TImeMode DefaultImeMode() const;
    QString DefaultImeName() const;
    bool DefaultReadOnly() const;

    TDBGridItemTitle* BaseTitle() const { return FTitle.get(); }

    // From another item of the same kind, inside the collection's update bracket.
    virtual void Assign(const TDBGridItem& Source);
    virtual void RestoreDefaults();

protected:
    explicit TDBGridItem(TDBGridItems* Collection);
    // Makes the title; called once by the collection after construction.
    virtual std::unique_ptr<TDBGridItemTitle> CreateTitle() = 0;
    virtual QString ClassName() const = 0;
    // Generated, bound to a field and the grid's link is active: setters go to the field.
    bool WritesThrough() const;
    void Changed(bool AllItems);

    // A write of the input-method values notifies even when it changes nothing.
    virtual bool ImeWriteAlwaysNotifies() const { return false; }

    TColumnValues FAssignedValues;

private:
    friend class TDBGridItems;
    friend class TDBGridItemTitle;

    TDBGridItems* FCollection;
    mutable TFDField* FField = nullptr;
    // The dataset and fields generation FField was found in.
    mutable const TDataSet* FFieldDataSet = nullptr;
    mutable quint64 FFieldGeneration = 0;
    QString FFieldName;
    QColor FColor;
    QFont FFont;
    TImeMode FImeMode = imDontCare;
    QString FImeName;
    std::unique_ptr<QStringList> FPickList;
    QPointer<QMenu> FPopupMenu;
    unsigned FDropDownRows = 7;
    TColumnButtonStyle FButtonStyle = cbsAuto;
    TAlignment FAlignment = TAlignment::taLeftJustify;
    bool FReadOnly = false;
    bool FVisible = true;
    bool FExpanded = true;
    bool FStored = true;
    std::unique_ptr<TDBGridItemTitle> FTitle;
};

class TDBGridItems {
public:
    using TItemFactory = std::function<std::unique_ptr<TDBGridItem>(TDBGridItems*)>;

    TDBGridItems(const TDBGridItems&) = delete;
    TDBGridItems& operator=(const TDBGridItems&) = delete;
    virtual ~TDBGridItems();

    TDBGridItemsHost* Host() const { return FHost; }
    int Count() const { return int(FItems.size()); }
    TDBGridItem* BaseItem(int Index) const;
    void Clear();
    void Delete(int Index);
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();

    TDBGridColumnsState State() const;
    void SetState(TDBGridColumnsState Value);
    // Items from the source: cleared, then one new item assigned from each of the source's.
    void Assign(const TDBGridItems& Source);
    void RestoreDefaults();
    // One stored item per dataset field in field order; without a dataset only clears.
    void Rebuild();

    // A self-describing JSON form of the items' stored properties.
    void SaveToStream(QIODevice& S) const;
    void LoadFromStream(QIODevice& S);
    // Raise EKxException when the file cannot be created or opened.
    void SaveToFile(const QString& FileName) const;
    void LoadFromFile(const QString& FileName);

    // Generated item, used by the grid's layout.
    TDBGridItem* AddGenerated();

protected:
    TDBGridItems(TDBGridItemsHost* Host, TItemFactory Factory, bool HasWidth, QString WrapperClass,
                 QString ItemsKey);
    TDBGridItem* AddItem(bool Stored);

private:
    friend class TDBGridItem;
    friend class TDBGridItemTitle;
    friend class TColumn;
    void Changed(TDBGridItem* Item);
    void Move(int From, int To);

    TDBGridItemsHost* FHost;
    TItemFactory FFactory;
    bool FHasWidth;
    QString FWrapperClass;
    QString FItemsKey;
    std::vector<std::unique_ptr<TDBGridItem>> FItems;
    int FUpdateCount = 0;
    bool FPendingAll = false;
    bool FQuiet = false;
};

// The grid with one record a row.

class TColumn;

class TColumnTitle : public TDBGridItemTitle {
public:
    explicit TColumnTitle(TColumn* Column);
    TColumn* Column() const;
};

class TColumn : public TDBGridItem {
public:
    explicit TColumn(TDBGridItems* Collection) : TDBGridItem(Collection) {}

    TColumnTitle* Title() const { return static_cast<TColumnTitle*>(BaseTitle()); }
    // -1 while the column is not showing.
    int Width() const;
    virtual void SetWidth(int Value);
    int DefaultWidth() const;
    TColumn* ParentColumn() const { return nullptr; }

    void Assign(const TDBGridItem& Source) override;
    void RestoreDefaults() override;

protected:
    std::unique_ptr<TDBGridItemTitle> CreateTitle() override;
    QString ClassName() const override { return QStringLiteral("TColumn"); }

private:
    friend class TDBGridItems;
    int FWidth = 0;
};

using TColumnClass = std::function<std::unique_ptr<TColumn>(TDBGridItems*)>;

class TDBGridColumns : public TDBGridItems {
public:
    explicit TDBGridColumns(TDBGridItemsHost* Grid, TColumnClass ColumnClass = {});

    TDBGridItemsHost* Grid() const { return Host(); }
    TColumn* Add() { return static_cast<TColumn*>(AddItem(true)); }
    TColumn* AddGenerated() { return static_cast<TColumn*>(AddItem(false)); }
    TColumn* Items(int Index) const { return GetColumn(Index); }
    TColumn* GetColumn(int Index) const { return static_cast<TColumn*>(BaseItem(Index)); }
    void SetColumn(int Index, const TColumn& Value) { GetColumn(Index)->Assign(Value); }
    void RebuildColumns() { Rebuild(); }
};

// The grid with one record a column: rows have no width of their own.

class TRow;

class TRowTitle : public TDBGridItemTitle {
public:
    explicit TRowTitle(TRow* Row);
    TRow* Row() const;
};

class TRow : public TDBGridItem {
public:
    explicit TRow(TDBGridItems* Collection) : TDBGridItem(Collection) {}

    TRowTitle* Title() const { return static_cast<TRowTitle*>(BaseTitle()); }
    TRow* ParentRow() const { return nullptr; }

protected:
    std::unique_ptr<TDBGridItemTitle> CreateTitle() override;
    QString ClassName() const override { return QStringLiteral("TRow"); }
    bool ImeWriteAlwaysNotifies() const override { return true; }
};

using TRowClass = std::function<std::unique_ptr<TRow>(TDBGridItems*)>;

class TDBGridRows : public TDBGridItems {
public:
    explicit TDBGridRows(TDBGridItemsHost* Grid, TRowClass RowClass = {});

    TDBGridItemsHost* Grid() const { return Host(); }
    TRow* Add() { return static_cast<TRow*>(AddItem(true)); }
    TRow* AddGenerated() { return static_cast<TRow*>(AddItem(false)); }
    TRow* Items(int Index) const { return GetRow(Index); }
    TRow* GetRow(int Index) const { return static_cast<TRow*>(BaseItem(Index)); }
    void SetRow(int Index, const TRow& Value) { GetRow(Index)->Assign(Value); }
    void RebuildRows() { Rebuild(); }
};
