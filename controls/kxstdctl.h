#pragma once
// Input controls that remember a saved value and answer whether it changed; Enter moves to the
// next control and the arrow keys leave a text field at its ends.

#include "platform/ui/editcmd.h"
#include "platform/ui/stdctrls.h"

#include <QButtonGroup>
#include <QListWidget>
#include <QRadioButton>
#include <QtGlobal>

// The text without leading and trailing blanks and control characters (code points up to
// U+0020) is empty.
bool IsNullText(const QString& Text);
// The text as a number with "." as decimal point; 0 when it does not convert.
double NumberTextToFloat(const QString& Text);
// Value rounded to the nearest integer, a half to the even neighbour, saturated to 32 bits
// (NaN gives 0).
qint32 RoundToInt32(double Value);
// Value in general format with up to 15 significant digits, never in exponent form; empty
// when it cannot be formatted (NaN, infinity).
QString FormatFloatText(double Value);
// Checks the button of Group with Id; an Id without a button leaves every button unchecked.
void SetCheckedButtonId(QButtonGroup* Group, int Id);

class TkxStrEdit : public TkxCustomEdit {
    Q_OBJECT
public:
    explicit TkxStrEdit(QWidget* Parent = nullptr);

    bool AutoSave = false;
    bool WantArrow = true;
    bool WantReturns = true;
    bool WantTabs = false;

    QString SaveValue;
    void Save() { SaveValue = text(); }
    bool IsChanged() const { return text() != SaveValue; }
    bool IsNull() const { return IsNullText(text()); }

protected:
    bool event(QEvent* E) override;
    void focusInEvent(QFocusEvent* E) override;
    void keyPressEvent(QKeyEvent* E) override;
    void changeEvent(QEvent* E) override;
};

class TkxNumEdit : public TkxStrEdit {
    Q_OBJECT
public:
    explicit TkxNumEdit(QWidget* Parent = nullptr);

    bool AllowMinus() const { return m_allowMinus; }
    void SetAllowMinus(bool Value);

    double ValueFloat() const { return NumberTextToFloat(text()); }
    void SetValueFloat(double Value);
    qint32 ValueInt() const { return RoundToInt32(ValueFloat()); }
    void SetValueInt(qint32 Value);

protected:
    QString AdjustText(const QString& Text) const override;
    void focusInEvent(QFocusEvent* E) override;

private:
    void SetFormatted(const QString& Formatted);

    bool m_allowMinus = false;
};

class TkxComboBox : public TkxCustomComboBox {
    Q_OBJECT
public:
    explicit TkxComboBox(QWidget* Parent = nullptr);

    bool AutoSave = false;
    bool WantArrow = true;
    bool WantReturns = true;
    bool WantTabs = false;

    QString SaveValue;
    void Save() { SaveValue = Text(); }
    bool IsChanged() const { return Text() != SaveValue; }
    bool IsNull() const { return IsNullText(Text()); }

    // Style changes keep Qt's completer off.
    void SetStyle(TComboBoxStyle Value);

protected:
    bool event(QEvent* E) override;
    void focusInEvent(QFocusEvent* E) override;
    void keyPressEvent(QKeyEvent* E) override;
    void changeEvent(QEvent* E) override;
};

class TkxCheckBox : public TkxCustomCheckBox {
    Q_OBJECT
public:
    explicit TkxCheckBox(QWidget* Parent = nullptr);

    bool AutoSave = false;
    bool WantArrow = true;  // no effect on a check box
    bool WantReturns = true;
    bool WantTabs = false;

    TCheckBoxState SaveValue = TCheckBoxState::cbUnchecked;
    void Save() { SaveValue = State(); }
    bool IsChanged() const { return State() != SaveValue; }

protected:
    bool event(QEvent* E) override;
    void focusInEvent(QFocusEvent* E) override;
    void keyPressEvent(QKeyEvent* E) override;
};

class TkxRadioButton : public QRadioButton {
    Q_OBJECT
public:
    explicit TkxRadioButton(QWidget* Parent = nullptr);

    bool AutoSave = false;
    bool WantArrow = true;  // no effect on a radio button
    bool WantReturns = true;
    bool WantTabs = false;

    bool SaveValue = false;
    void Save() { SaveValue = isChecked(); }
    bool IsChanged() const { return isChecked() != SaveValue; }

protected:
    bool event(QEvent* E) override;
    void focusInEvent(QFocusEvent* E) override;
    void keyPressEvent(QKeyEvent* E) override;
};

class TkxListBox : public QListWidget, public TEditCommandIntf {
    Q_OBJECT
public:
    explicit TkxListBox(QWidget* Parent = nullptr);

    // Select-all arrives as SetSel(0, -1); the other commands are not for a list box.
    bool EditCommand(TEditCommand Command) override;

    // The edit control's selection request (EM_SETSEL): Start 0 and End -1 select every item
    // when the list allows multiple selection.
    void SetSel(int Start, int End);
};
