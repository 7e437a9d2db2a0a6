/*
 * Keeps the text of edits and combo boxes in a chosen character case, cycles check box states and
 * moves the focus along a window's tab chain. In both text controls Qt's textChanged signal leads
 * to a handler that corrects the text and then emits Change, so listeners see the corrected text.
 * A flag, m_adjusting, stops the handler from answering its own correction.
 */
#include "platform/ui/stdctrls.h"

#include <QPushButton>

namespace {
// Dynamic property that marks a frame; a widget without it reads as false, hence as no frame.
const char* const FrameProperty = "kxFocusFrame";

// A widget with a focus proxy is passed over because it would hand the focus on. Visibility is
// tested relative to the window, which rules out controls on hidden pages.
bool TakesTabFocus(QWidget* W, QWidget* Window) {
    return W->window() == Window && !W->focusProxy() && W->isEnabled() && W->isVisibleTo(Window) &&
           (W->focusPolicy() & Qt::TabFocus);
}
}  // namespace

QString ApplyCharCase(const QString& Text, TEditCharCase CharCase) {
    switch (CharCase) {
        case TEditCharCase::ecUpperCase:
            return Text.toUpper();
        case TEditCharCase::ecLowerCase:
            return Text.toLower();
        case TEditCharCase::ecNormal:
            break;
    }
    return Text;
}

void SetFocusFrame(QWidget* W, bool IsFrame) {
    W->setProperty(FrameProperty, IsFrame);
}

bool MoveFocusFrom(QWidget* Control, bool Next) {
    QWidget* Window = Control->window();
    // Only ancestors strictly between Control and its window count; a mark on Control itself or on
    // the window has no effect.
    for (QWidget* P = Control->parentWidget(); P && P != Window; P = P->parentWidget())
        if (P->property(FrameProperty).toBool()) return false;
    QWidget* W = Control;
    // The focus chain is a ring, so coming back to Control means that no other widget qualifies.
    for (;;) {
        W = Next ? W->nextInFocusChain() : W->previousInFocusChain();
        if (!W || W == Control) return false;
        if (TakesTabFocus(W, Window)) break;
    }
    W->setFocus(Next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

QPushButton* DefaultButtonOf(QWidget* Control) {
    const auto Buttons = Control->window()->findChildren<QPushButton*>();
    // The first match wins; a default button that is disabled or on a hidden page is passed over.
    for (QPushButton* B : Buttons)
        if (B->isDefault() && B->isEnabled() && B->isVisibleTo(Control->window())) return B;
    return nullptr;
}

// --- edit

TkxCustomEdit::TkxCustomEdit(QWidget* Parent) : QLineEdit(Parent) {
    connect(this, &QLineEdit::textChanged, this, &TkxCustomEdit::TextChanged);
}

void TkxCustomEdit::SetCharCase(TEditCharCase Value) {
    if (m_charCase == Value) return;
    m_charCase = Value;
    ReAdjust();
}

QString TkxCustomEdit::AdjustText(const QString& Text) const {
    return ApplyCharCase(Text, m_charCase);
}

// Runs the normal change path, so Change is emitted even when the text already fits.
void TkxCustomEdit::ReAdjust() {
    TextChanged();
}

void TkxCustomEdit::TextChanged() {
    if (m_adjusting) return;
    const QString Current = text();
    const QString Adjusted = AdjustText(Current);
    if (Adjusted != Current) {
        // Keep the caret at the same distance from the end.
        const qsizetype FromEnd = Current.size() - cursorPosition();
        // setText() emits textChanged and re-enters this method; the flag makes that inner call
        // return, leaving one Change for each edit.
        m_adjusting = true;
        setText(Adjusted);
        m_adjusting = false;
        // Upper case can lengthen the text: "aßb" with the caret at 2 has FromEnd 1, becomes
        // "ASSB" and puts the caret at 4 - 1 = 3, still before the last letter.
        setCursorPosition(int(qBound<qsizetype>(0, Adjusted.size() - FromEnd, Adjusted.size())));
    }
    emit Change();
}

// --- combo box

TkxCustomComboBox::TkxCustomComboBox(QWidget* Parent) : QComboBox(Parent) {
    setEditable(true);
    AttachEdit();
    // With an edit part, choosing an item changes the edit text and Change comes from there; only
    // the drop-down list needs the index signal.
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (m_style == TComboBoxStyle::csDropDownList) emit Change();
    });
}

// Called again after each switch to csDropDown, because Qt makes a new line edit then;
// UniqueConnection prevents a double connection if the edit is the same.
void TkxCustomComboBox::AttachEdit() {
    if (QLineEdit* Edit = lineEdit())
        connect(Edit, &QLineEdit::textChanged, this, &TkxCustomComboBox::EditTextChanged,
                Qt::UniqueConnection);
}

void TkxCustomComboBox::SetCharCase(TEditCharCase Value) {
    if (m_charCase == Value) return;
    m_charCase = Value;
    // Does nothing in a drop-down list, which has no line edit; the stored case is applied when
    // SetStyle brings the edit part back.
    EditTextChanged();
}

void TkxCustomComboBox::SetStyle(TComboBoxStyle Value) {
    if (m_style == Value) return;
    m_style = Value;
    setEditable(Value == TComboBoxStyle::csDropDown);
    if (isEditable()) {
        // The new line edit comes with Qt's default completer, so a switched-off completion has to
        // be removed again.
        if (!m_autoComplete) setCompleter(nullptr);
        AttachEdit();
        EditTextChanged();
    }
}

void TkxCustomComboBox::SetAutoComplete(bool Value) {
    m_autoComplete = Value;
    if (isEditable() && !Value) setCompleter(nullptr);
}

void TkxCustomComboBox::SetText(const QString& Value) {
    if (isEditable())
        setEditText(Value);
    else
        setCurrentIndex(findText(Value, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void TkxCustomComboBox::EditTextChanged() {
    QLineEdit* Edit = lineEdit();
    if (m_adjusting || !Edit) return;
    const QString Current = Edit->text();
    const QString Adjusted = ApplyCharCase(Current, m_charCase);
    if (Adjusted != Current) {
        const int Pos = Edit->cursorPosition();
        m_adjusting = true;
        Edit->setText(Adjusted);
        m_adjusting = false;
        // The caret keeps its index from the start, unlike in TkxCustomEdit, and is cut to the new
        // length.
        Edit->setCursorPosition(qMin(Pos, int(Adjusted.size())));
    }
    emit Change();
}

// --- check box

TkxCustomCheckBox::TkxCustomCheckBox(QWidget* Parent) : QCheckBox(Parent) {}

TCheckBoxState TkxCustomCheckBox::State() const {
    switch (checkState()) {
        case Qt::Checked:
            return TCheckBoxState::cbChecked;
        case Qt::PartiallyChecked:
            return TCheckBoxState::cbGrayed;
        case Qt::Unchecked:
            break;
    }
    return TCheckBoxState::cbUnchecked;
}

void TkxCustomCheckBox::SetState(TCheckBoxState Value) {
    switch (Value) {
        case TCheckBoxState::cbChecked:
            setCheckState(Qt::Checked);
            break;
        case TCheckBoxState::cbGrayed:
            setCheckState(Qt::PartiallyChecked);
            break;
        case TCheckBoxState::cbUnchecked:
            setCheckState(Qt::Unchecked);
            break;
    }
}

TCheckBoxState TkxCustomCheckBox::NextState(TCheckBoxState From, bool AllowGrayed) {
    switch (From) {
        case TCheckBoxState::cbUnchecked:
            return AllowGrayed ? TCheckBoxState::cbGrayed : TCheckBoxState::cbChecked;
        case TCheckBoxState::cbChecked:
            return TCheckBoxState::cbUnchecked;
        case TCheckBoxState::cbGrayed:
            break;
    }
    return TCheckBoxState::cbChecked;
}

// Qt calls this on a click. Its own tristate flag, which setCheckState(Qt::PartiallyChecked) turns
// on, is not consulted; m_allowGrayed alone decides.
void TkxCustomCheckBox::nextCheckState() {
    SetState(NextState(State(), m_allowGrayed));
}
