#pragma once
// Self-sorting report list and the tree view with header columns.

#include "platform/ui/editcmd.h"
#include "platform/ui/headerctl.h"
#include "platform/ui/listview.h"
#include "platform/ui/treeview.h"

#include <QCollator>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// Numeric value of a right-aligned list text: "," removed, a text that is no number is 0.
double KxListNumber(const QString& S);
// (A - B) * 100, halves to even, saturated to 32 bits: values within 0.005 compare equal.
int KxListCompareNumbers(double A, double B);

using TLVColumnClickEvent = std::function<void(QObject* Sender, int Column)>;
using TLVCompareEvent = std::function<void(QObject* Sender, TListItem* Item1, TListItem* Item2,
                                           std::intptr_t Data, int& Compare)>;

class TkxListView : public TListView, public TEditCommandIntf {
    Q_OBJECT
public:
    explicit TkxListView(QWidget* Parent = nullptr);

    // |key| is the 1-based sort column (1 = caption), its sign the direction, 0 = no sorting.
    int SortKey() const { return FSortKey; }
    void SetSortKey(int K) { FSortKey = K; }

    bool EditCommand(TEditCommand Command) override;
    // The selected captions joined by CR LF, put on the clipboard unless empty.
    void CopyToClipboard();
    void SelectAllItems();

    // Called after the view's own handling.
    TLVColumnClickEvent OnColumnClick;
    TLVCompareEvent OnCompare;

protected:
    void SortStarting() override;
    void SortFinished() override;
    // Without a user OnCompare the sort needs no per-pair calls: the rows are merge sorted on
    // the keys of the sort column, made once and kept until the items change.
    bool SortByKeys(std::vector<int>& Order) override;

private:
    // The base's compare event, taken at construction.
    struct TOwnCompare {
        TkxListView* View;
        void operator()(QObject* Sender, TListItem* A, TListItem* B, std::intptr_t Data, int& R) const {
            View->Compare(Sender, A, B, Data, R);
        }
    };

    void ColumnClick(QObject* Sender, int Column);
    void Compare(QObject* Sender, TListItem* Item1, TListItem* Item2, std::intptr_t Data, int& Compare);
    static const QString& SortText(TListItem* Item, int Key);
    template <class Fn>
    void ForEachSortText(int Key, Fn Take) const;

    int FSortKey = 1;
    QCollator FCollator;
    // Makes the row keys of column K unless they are kept.
    void KeepRowKeys(int K, bool Numeric);

    // Keys of the sort column in row order, while ItemsGeneration() still equals
    // FRowKeysGeneration: the next sort by that column reuses them. Values for a right-aligned
    // column, else the texts' ranks in collation order. FPairKeys: a sort with per-pair calls
    // is reading them.
    bool FPairKeys = false;
    bool FRowKeysValid = false;
    quint64 FRowKeysGeneration = 0;
    int FRowKeysColumn = 0;
    bool FRowKeysNumeric = false;
    std::vector<double> FRowKeys;
};

class QPainter;
class TkxTreeView;

// Drawing state of a node.
enum TCustomDrawStateFlag : unsigned { cdsSelected = 0x01, cdsFocused = 0x10, cdsHot = 0x40 };
using TCustomDrawState = unsigned;

class TkxTreeNode : public TTreeNode {
public:
    TkxTreeNode() = default;

    // Text i shows in header section i + 1. Changes repaint the view.
    const QStringList& SubItems() const { return FSubItems; }
    void SetSubItems(const QStringList& L);
    void AddSubItem(const QString& S);
    void SetSubItem(int I, const QString& S);
    void ClearSubItems();

    void* Data2 = nullptr;
    void* Data3 = nullptr;

    // First child (in order, depth first with ARecurse) whose text equals S, ASCII case ignored.
    TkxTreeNode* FindName(const QString& S, bool ARecurse) const;
    // The same walk, matching Data.
    TkxTreeNode* FindData(void* P, bool ARecurse) const;

private:
    void Changed();
    QStringList FSubItems;
};

using TTVCustomDrawSubItemEvent =
    std::function<void(TkxTreeView* Sender, TkxTreeNode* Node, int Index, TCustomDrawState State,
                       const QRect& Rect, bool& DefaultDraw, QPainter* Painter)>;

class TkxTreeView : public TTreeView {
    Q_OBJECT
public:
    explicit TkxTreeView(QWidget* Parent = nullptr);
    ~TkxTreeView() override;

    THeaderControl* HeaderControl() const { return FHeader.data(); }
    void SetHeaderControl(THeaderControl* H);

    TkxTreeNode* AddNode(TkxTreeNode* Parent, const QString& Text) {
        return static_cast<TkxTreeNode*>(AddChild(Parent, Text));
    }

    TTVCustomDrawSubItemEvent OnCustomDrawSubItem;
    std::function<void(QObject* Sender)> OnScroll;

    // Draws one node's line by the post-paint steps; used by the view's delegate.
    void DrawNode(QPainter* P, const QRect& LineRect, TkxTreeNode* Node, TCustomDrawState State);

protected:
    TTreeNode* CreateNode() override { return new TkxTreeNode; }
    void Click(const QPoint& Pos) override;

private:
    void ReleaseHeader();

    QPointer<THeaderControl> FHeader;
    std::function<void(QObject*)> FPrevResize;
    std::function<void(QObject*, int)> FPrevSectionResize;
};
