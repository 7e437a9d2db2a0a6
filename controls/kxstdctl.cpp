/*
 * Gives the input widgets shared keyboard, focus and colour behaviour, and converts between text
 * and numbers for the numeric edit. A key press first passes event(), where a wanted Tab goes
 * straight to keyPressEvent. There HandleEnter looks first, then the edit and the combo box check
 * whether an arrow key leaves the control, and the base class gets what is left. With AutoSave,
 * gaining the focus stores the value that IsChanged later compares with.
 */
#include "controls/kxstdctl.h"

#include "core/kxsub_msg.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <cmath>
#include <limits>

void SetCheckedButtonId(QButtonGroup* Group, int Id) {
    if (QAbstractButton* Item = Group->button(Id)) {
        Item->setChecked(true);
        return;
    }
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while the
    // buttons are cleared. The group is exclusive afterwards.
    Group->setExclusive(false);
    for (QAbstractButton* Item : Group->buttons()) Item->setChecked(false);
    Group->setExclusive(true);
}

bool IsNullText(const QString& Text) {
    for (QChar C : Text)
        if (C.unicode() > 0x20) return false;
    return true;
}

double NumberTextToFloat(const QString& Text) {
    bool Ok = false;
    const double Value = Text.toDouble(&Ok);
    return Ok ? Value : 0.0;
}

qint32 RoundToInt32(double Value) {
    // NaN fails both range tests below and would reach the cast.
    if (std::isnan(Value)) return 0;
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    const double Rounded = std::nearbyint(Value);
    // The limits are compared as doubles before the cast, because casting an out-of-range double
    // is undefined. 3e9 gives 2147483647.
    if (Rounded >= double(std::numeric_limits<qint32>::max())) return std::numeric_limits<qint32>::max();
    if (Rounded <= double(std::numeric_limits<qint32>::min())) return std::numeric_limits<qint32>::min();
    return qint32(Rounded);
}

QString FormatFloatText(double Value) {
    if (!std::isfinite(Value)) return QString();
    QString Text = QString::number(Value, 'g', 15);
    // The 'g' format turns to an exponent below 0.0001 and from 1e15 on. Zero prints as "0" and
    // returns here, so the logarithm below never sees it.
    if (!Text.contains(u'e')) return Text;
    // Fixed notation with 15 significant digits, trailing zeros of the fraction dropped.
    const int Exponent = int(std::floor(std::log10(std::fabs(Value))));
    // 15 significant digits need 14 - Exponent decimals: 0.00001234 has exponent -5 and gets 19,
    // while 1e20 would get -6 and is held at 0.
    Text = QString::number(Value, 'f', qBound(0, 14 - Exponent, 330));
    // Without a decimal point the zeros belong to the integer: stripping them would turn 1e20 into
    // "1".
    if (Text.contains(u'.')) {
        while (Text.endsWith(u'0')) Text.chop(1);
        if (Text.endsWith(u'.')) Text.chop(1);
    }
    return Text;
}

namespace {

bool IsEnter(const QKeyEvent* E) {
    return E->key() == Qt::Key_Return || E->key() == Qt::Key_Enter;
}

// Enter: the window's default button first; else, with WantReturns, the next control. The key
// is consumed in both cases and never reaches the control.
bool HandleEnter(QWidget* Self, QKeyEvent* E, bool WantReturns) {
    // Shift+Enter counts as Enter; with Ctrl or Alt the key stays with the control.
    if (!IsEnter(E) || (E->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) return false;
    // The default button is clicked whatever WantReturns says; that flag only governs the move to
    // the next control.
    if (QPushButton* Default = DefaultButtonOf(Self)) {
        Default->click();
        E->accept();
        return true;
    }
    if (!WantReturns) return false;
    MoveFocusFrom(Self, true);
    E->accept();
    return true;
}

// With WantTabs, Tab goes to the control's own key handling instead of moving the focus.
bool IsWantedTab(QEvent* E, bool WantTabs) {
    // QWidget::event uses Tab for focus changes before keyPressEvent sees it, so callers test for
    // it here and call keyPressEvent themselves.
    if (!WantTabs || E->type() != QEvent::KeyPress) return false;
    auto* K = static_cast<QKeyEvent*>(E);
    return (K->key() == Qt::Key_Tab || K->key() == Qt::Key_Backtab) &&
           !(K->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

// Takes the colour from the application palette, not from the widget's own, which an earlier call
// has already changed; otherwise enabling could not bring the normal background back. All three
// groups get the same colour, so it does not depend on the window being active.
void ApplyEnabledColour(QWidget* W) {
    QPalette P = W->palette();
    const QPalette App = QApplication::palette(W);
    const QColor Colour = W->isEnabled() ? App.color(QPalette::Active, QPalette::Base)
                                         : App.color(QPalette::Active, QPalette::Button);
    for (auto Group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        P.setColor(Group, QPalette::Base, Colour);
    W->setPalette(P);
}

}  // namespace

// --- TkxStrEdit

TkxStrEdit::TkxStrEdit(QWidget* Parent) : TkxCustomEdit(Parent) {}

bool TkxStrEdit::event(QEvent* E) {
    if (IsWantedTab(E, WantTabs)) {
        keyPressEvent(static_cast<QKeyEvent*>(E));
        E->accept();  // an ignored Tab would reach the window and move the focus
        return true;
    }
    return TkxCustomEdit::event(E);
}

void TkxStrEdit::focusInEvent(QFocusEvent* E) {
    TkxCustomEdit::focusInEvent(E);
    if (AutoSave) Save();
}

void TkxStrEdit::keyPressEvent(QKeyEvent* E) {
    if (HandleEnter(this, E, WantReturns)) return;
    // Arrows with a modifier are left to the base class, which selects or jumps by word with them.
    if (WantArrow && !(E->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
        switch (E->key()) {
            case Qt::Key_Left:
                // With a selection, Left first has to drop it and stays in the field. In an empty
                // field the cursor is at both ends, so Left and Right leave at once.
                if (cursorPosition() == 0 && !hasSelectedText()) MoveFocusFrom(this, false);
                break;
            case Qt::Key_Up:
                MoveFocusFrom(this, false);
                break;
            case Qt::Key_Right:
                if (cursorPosition() == text().size()) MoveFocusFrom(this, true);
                break;
            case Qt::Key_Down:
                MoveFocusFrom(this, true);
                break;
            default:
                break;
        }
    }
    // Unlike Enter, an arrow that moved the focus is still passed on to the base class.
    TkxCustomEdit::keyPressEvent(E);
}

void TkxStrEdit::changeEvent(QEvent* E) {
    TkxCustomEdit::changeEvent(E);
    if (E->type() == QEvent::EnabledChange) ApplyEnabledColour(this);
}

// --- TkxNumEdit

TkxNumEdit::TkxNumEdit(QWidget* Parent) : TkxStrEdit(Parent) {}

// Sets only the flag that AdjustText reads; the text already in the field is not filtered again
// here.
void TkxNumEdit::SetAllowMinus(bool Value) {
    m_allowMinus = Value;
}

QString TkxNumEdit::AdjustText(const QString& Text) const {
    return FilterNumberText(Text, m_allowMinus);
}

void TkxNumEdit::focusInEvent(QFocusEvent* E) {
    TkxStrEdit::focusInEvent(E);
    // Selected last, after the base handlers have run, so that typing replaces the whole number.
    selectAll();
}

// Keeps a blank field blank when the value is zero. An empty field given "0" stays empty and given
// "5" shows "5"; a field showing "12" given "0" shows "0", and so it does for the empty text that
// FormatFloatText returns for NaN.
void TkxNumEdit::SetFormatted(const QString& Formatted) {
    if (!text().isEmpty())
        setText(Formatted.isEmpty() ? QStringLiteral("0") : Formatted);
    else if (Formatted != u"0")
        setText(Formatted);
}

void TkxNumEdit::SetValueFloat(double Value) {
    SetFormatted(FormatFloatText(Value));
}

void TkxNumEdit::SetValueInt(qint32 Value) {
    SetFormatted(QString::number(Value));
}

// --- TkxComboBox

TkxComboBox::TkxComboBox(QWidget* Parent) : TkxCustomComboBox(Parent) {
    SetAutoComplete(false);
    setMaxVisibleItems(20);
}

void TkxComboBox::SetStyle(TComboBoxStyle Value) {
    TkxCustomComboBox::SetStyle(Value);
    SetAutoComplete(false);
}

bool TkxComboBox::event(QEvent* E) {
    if (IsWantedTab(E, WantTabs)) {
        keyPressEvent(static_cast<QKeyEvent*>(E));
        E->accept();  // an ignored Tab would reach the window and move the focus
        return true;
    }
    return TkxCustomComboBox::event(E);
}

void TkxComboBox::focusInEvent(QFocusEvent* E) {
    TkxCustomComboBox::focusInEvent(E);
    if (AutoSave) Save();
}

void TkxComboBox::keyPressEvent(QKeyEvent* E) {
    if (HandleEnter(this, E, WantReturns)) return;
    if (WantArrow && !(E->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
        // List is also true without a line edit, and it is tested first in both conditions below,
        // so Edit is read only when it exists.
        const bool List = Style() == TComboBoxStyle::csDropDownList || !lineEdit();
        const QLineEdit* Edit = lineEdit();
        bool Moved = false;
        // Only Left and Right can leave a combo box; Up and Down go on to the base class.
        if (E->key() == Qt::Key_Left && (List || (Edit->cursorPosition() == 0 && !Edit->hasSelectedText())))
            Moved = MoveFocusFrom(this, false);
        else if (E->key() == Qt::Key_Right && (List || Edit->cursorPosition() == Edit->text().size()))
            Moved = MoveFocusFrom(this, true);
        // A drop-down list that handed the focus on keeps its item.
        if (Moved && List) {
            E->accept();
            return;
        }
    }
    TkxCustomComboBox::keyPressEvent(E);
}

void TkxComboBox::changeEvent(QEvent* E) {
    TkxCustomComboBox::changeEvent(E);
    if (E->type() == QEvent::EnabledChange) ApplyEnabledColour(this);
}

// --- TkxCheckBox

TkxCheckBox::TkxCheckBox(QWidget* Parent) : TkxCustomCheckBox(Parent) {}

bool TkxCheckBox::event(QEvent* E) {
    if (IsWantedTab(E, WantTabs)) {
        keyPressEvent(static_cast<QKeyEvent*>(E));
        E->accept();  // an ignored Tab would reach the window and move the focus
        return true;
    }
    return TkxCustomCheckBox::event(E);
}

void TkxCheckBox::focusInEvent(QFocusEvent* E) {
    TkxCustomCheckBox::focusInEvent(E);
    if (AutoSave) Save();
}

void TkxCheckBox::keyPressEvent(QKeyEvent* E) {
    if (HandleEnter(this, E, WantReturns)) return;
    TkxCustomCheckBox::keyPressEvent(E);
}

// --- TkxRadioButton

TkxRadioButton::TkxRadioButton(QWidget* Parent) : QRadioButton(Parent) {}

bool TkxRadioButton::event(QEvent* E) {
    if (IsWantedTab(E, WantTabs)) {
        keyPressEvent(static_cast<QKeyEvent*>(E));
        E->accept();  // an ignored Tab would reach the window and move the focus
        return true;
    }
    return QRadioButton::event(E);
}

void TkxRadioButton::focusInEvent(QFocusEvent* E) {
    QRadioButton::focusInEvent(E);
    if (AutoSave) Save();
}

void TkxRadioButton::keyPressEvent(QKeyEvent* E) {
    if (HandleEnter(this, E, WantReturns)) return;
    QRadioButton::keyPressEvent(E);
}

// --- TkxListBox

TkxListBox::TkxListBox(QWidget* Parent) : QListWidget(Parent) {}

void TkxListBox::SetSel(int Start, int End) {
    // Only the select-all range is served; other ranges leave the selection as it is.
    if (Start != 0 || End != -1) return;
    const auto Mode = selectionMode();
    if (Mode == QAbstractItemView::MultiSelection || Mode == QAbstractItemView::ExtendedSelection)
        selectAll();
}

bool TkxListBox::EditCommand(TEditCommand Command) {
    // Select-all counts as handled even when the selection mode makes SetSel do nothing.
    if (Command != TEditCommand::SelectAll) return false;
    SetSel(0, -1);
    return true;
}
