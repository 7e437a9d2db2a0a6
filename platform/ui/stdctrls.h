#pragma once
// Platform bases of the input controls: edit and combo box with character case, combo box
// style, check box with an optional grayed state; focus moves within the owning window.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

class QPushButton;

enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
enum class TComboBoxStyle { csDropDown, csDropDownList };
enum class TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// Text in the given character case.
QString ApplyCharCase(const QString& Text, TEditCharCase CharCase);

// Marks W as a frame: controls inside it do not move the focus themselves.
void SetFocusFrame(QWidget* W, bool IsFrame = true);
// Moves the focus from Control to the next (or previous) control in tab order of its window
// that takes the focus. Nothing moves, and false comes back, when a frame owns Control.
bool MoveFocusFrom(QWidget* Control, bool Next);
// The enabled default button of Control's window, or nullptr.
QPushButton* DefaultButtonOf(QWidget* Control);

// A single-line edit whose text (typed, pasted or set) is kept in CharCase.
class TkxCustomEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TkxCustomEdit(QWidget* Parent = nullptr);

    TEditCharCase CharCase() const { return m_charCase; }
    void SetCharCase(TEditCharCase Value);

    QString Text() const { return text(); }
    void SetText(const QString& Value) { setText(Value); }

signals:
    // The text changed and has been adjusted.
    void Change();

protected:
    // The text the edit is to hold instead of Text; the base applies CharCase.
    virtual QString AdjustText(const QString& Text) const;
    // Applies AdjustText to the current text.
    void ReAdjust();

private:
    void TextChanged();

    TEditCharCase m_charCase = TEditCharCase::ecNormal;
    bool m_adjusting = false;
};

// A combo box with an edit part (csDropDown) or as a drop-down list (csDropDownList); the edit
// part's text is kept in CharCase.
class TkxCustomComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TkxCustomComboBox(QWidget* Parent = nullptr);

    TEditCharCase CharCase() const { return m_charCase; }
    void SetCharCase(TEditCharCase Value);
    TComboBoxStyle Style() const { return m_style; }
    void SetStyle(TComboBoxStyle Value);
    // Qt's completion of the edit part from the items (on at start).
    bool AutoComplete() const { return m_autoComplete; }
    void SetAutoComplete(bool Value);

    QString Text() const { return currentText(); }
    // With an edit part the edit text; as a drop-down list the item with that text (none when
    // no item has it).
    void SetText(const QString& Value);

signals:
    void Change();

private:
    void AttachEdit();
    void EditTextChanged();

    TEditCharCase m_charCase = TEditCharCase::ecNormal;
    TComboBoxStyle m_style = TComboBoxStyle::csDropDown;
    bool m_autoComplete = true;
    bool m_adjusting = false;
};

// A check box whose click cycles unchecked -> (grayed, only with AllowGrayed) -> checked ->
// unchecked, grayed -> checked. A grayed state set by the program does not enable grayed clicks.
class TkxCustomCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TkxCustomCheckBox(QWidget* Parent = nullptr);

    bool AllowGrayed() const { return m_allowGrayed; }
    void SetAllowGrayed(bool Value) { m_allowGrayed = Value; }
    TCheckBoxState State() const;
    void SetState(TCheckBoxState Value);
    bool Checked() const { return State() == TCheckBoxState::cbChecked; }
    void SetChecked(bool Value) { SetState(Value ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked); }

    // The state a click leads to from From.
    static TCheckBoxState NextState(TCheckBoxState From, bool AllowGrayed);

protected:
    void nextCheckState() override;

private:
    bool m_allowGrayed = false;
};
