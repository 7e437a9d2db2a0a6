#pragma once
// Self-sorting report list and the tree view with header columns.

#include "platform/ui/editcmd.h"
#include "platform/ui/listview.h"

#include <QCollator>
#include <QString>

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

private:
    void ColumnClick(QObject* Sender, int Column);
    void Compare(QObject* Sender, TListItem* Item1, TListItem* Item2, std::intptr_t Data, int& Compare);

    int FSortKey = 1;
    QCollator FCollator;
};
