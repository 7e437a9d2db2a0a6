#pragma once
// List whose items carry two check boxes in front of the text, left (L) and right (R): the user
// cannot have R on while L is off. Keeps a saved state of the boxes and answers what changed.

#include "platform/ui/stdctrls.h"

#include <QListView>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

#include <functional>

class QPainter;
class TkxCheckListModel;

enum class TListBoxStyle { lbStandard, lbOwnerDrawFixed };

// Drawing state of an item.
enum TOwnerDrawStateFlag : unsigned { odSelected = 0x01, odDisabled = 0x04, odFocused = 0x10 };
using TOwnerDrawState = unsigned;

using TDrawItemEvent = std::function<void(QWidget* Control, int Index, const QRect& Rect,
                                          TOwnerDrawState State, QPainter* Painter)>;

// The per-item record: its data value, both states and whether the user may change each box.
struct TkxCheckListBoxDataWrapper {
    qint32 FData = 0;
    TCheckBoxState FStateL = TCheckBoxState::cbUnchecked;
    TCheckBoxState FStateR = TCheckBoxState::cbUnchecked;
    bool FDisabledL = false;
    bool FDisabledR = false;
};

class TkxCheckListBox : public QListView {
    Q_OBJECT
public:
    explicit TkxCheckListBox(QWidget* Parent = nullptr);
    ~TkxCheckListBox() override;

    // Items. Every per-item operation raises EListIndexError for an index that is no item.
    int Count() const;
    // Appends an item; returns its index.
    int AddItem(const QString& Text);
    int AddObject(const QString& Text, qint32 Data);
    // Index may be Count() to append.
    void InsertItem(int Index, const QString& Text);
    void DeleteItem(int Index);
    void Clear();
    QStringList Items() const;
    void SetItems(const QStringList& Texts);
    QString ItemText(int Index) const;
    void SetItemText(int Index, const QString& Text);
    qint32 GetItemData(int Index) const;
    void SetItemData(int Index, qint32 Value);
    // The current item, -1 for none.
    int ItemIndex() const;
    void SetItemIndex(int Index);

    // Standard: the list writes the text and its item height follows the font; owner-draw:
    // OnDrawItem draws the text area and the item height is ItemHeight.
    TListBoxStyle Style() const { return FStyle; }
    void SetStyle(TListBoxStyle Value);
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int Value);

    bool AllowGrayed = false;
    bool AutoSave = false;
    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);

    // Checked is true only for a checked box (grayed is not). Setting it changes the box only
    // when that answer differs, so a grayed box set to false stays grayed.
    bool GetCheckedL(int Index) const;
    bool GetCheckedR(int Index) const;
    void SetCheckedL(int Index, bool Checked);
    void SetCheckedR(int Index, bool Checked);
    TCheckBoxState GetStateL(int Index) const;
    TCheckBoxState GetStateR(int Index) const;
    void SetStateL(int Index, TCheckBoxState AState);
    void SetStateR(int Index, TCheckBoxState AState);
    bool GetItemEnabledL(int Index) const;
    bool GetItemEnabledR(int Index) const;
    void SetItemEnabledL(int Index, bool Value);
    void SetItemEnabledR(int Index, bool Value);
    // None of the setters above fires OnClickCheckL or OnClickCheckR.

    // The saved state is both states of every item, in item order.
    void Save();
    bool IsChanged() const;
    // True also for an index that is no item or lies beyond the saved state.
    bool GetIsChangedLines(int Index) const;

    // Size of one check box and of the slot it sits in (box width + 2).
    int BoxWidth() const;
    int BoxHeight() const;
    int SlotWidth() const { return BoxWidth() + 2; }

    // The user changed a box. Each box changed fires its own event, in the order changed.
    std::function<void(QObject* Sender)> OnClickCheckL;
    std::function<void(QObject* Sender)> OnClickCheckR;
    // A left press on an item, or a key that moved the current item; before any box toggles.
    std::function<void(QObject* Sender)> OnClick;
    // Draws the text area of an item in the owner-draw style; the painter's pen and brush are
    // the text and background colours of the item's state.
    TDrawItemEvent OnDrawItem;

    // Draws item Index into its row Rect: boxes, then the text area. Used by the delegate.
    void DrawItem(QPainter* P, int Index, const QRect& Rect, TOwnerDrawState State);

protected:
    void mousePressEvent(QMouseEvent* E) override;
    void mouseDoubleClickEvent(QMouseEvent* E) override;
    void keyPressEvent(QKeyEvent* E) override;
    void focusInEvent(QFocusEvent* E) override;
    void changeEvent(QEvent* E) override;

private:
    TkxCheckListBoxDataWrapper& Wrapper(int Index);
    const TkxCheckListBoxDataWrapper& Wrapper(int Index) const;
    void ItemChanged(int Index);
    quint32 PackedCheckState(int Index) const;
    // The user's toggles, with the rule between the two sides.
    void ToggleL(int Index);
    void ToggleR(int Index);
    void ClickAt(const QPoint& Pos);
    void DrawBox(QPainter* P, const QRect& Box, TCheckBoxState State, bool Active);
    void UpdateItemHeight();

    TkxCheckListModel* FModel;
    TListBoxStyle FStyle = TListBoxStyle::lbStandard;
    int FItemHeight = 16;
    int FOwnerDrawItemHeight = 16;
    bool FFlat = true;
    bool FPressHandled = false;
    QVector<quint32> FSaveChecked;
};
