/*
 * Edits one text value in a modal dialog and gives it back with the line ends it came with.
 * Prepare keeps the value as given and as shown, and Comment compares the editor with the shown
 * form to decide whether the original can be returned. ShowWindow wraps both around the modal loop
 * and writes to the caller's variables on OK alone. The NULL box is tied to the text, as any text
 * change clears it, so the order of the steps in Prepare matters.
 */
#include "controls/fmemo.h"

#include "controls/fmemo_editor.h"
#include "controls/kxeditorsettings.h"
#include "controls/kximages.h"
#include "core/kxmainintf.h"
#include "core/kxreg.h"
#include "core/kxsub_env.h"
#include "core/kxsub_options.h"
#include "platform/ui/imagelist.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

bool GlobalJsonColumn = false;

namespace {

const QString CommentKey = u"GUI\\COMMENT"_s;

// Server values end their lines with LF; the editor holds CR LF.
QString ToEditorLineEnds(const QString& Value) {
    if (!Value.contains(u'\n')) return Value;
    QString R;
    // Upper bound: at most one CR is added for each LF.
    R.reserve(Value.size() + Value.count(u'\n'));
    QChar Prev;
    for (QChar C : Value) {
        // Pairs that are already complete stay as they are: "a\nb\r\nc" becomes "a\r\nb\r\nc". A
        // CR without an LF is left alone too.
        if (C == u'\n' && Prev != u'\r') R += u'\r';
        R += C;
        Prev = C;
    }
    return R;
}

}  // namespace

// ---- TMemoEditor

// The dialog owns the editor and answers for it.
TMemoEditor::TMemoEditor(QWidget* Parent) : TkxMemo(Parent, Parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

QString TMemoEditor::Text() const {
    return text();
}
void TMemoEditor::SetText(const QString& CrLfText) {
    setText(CrLfText);
}
void TMemoEditor::CaretToEnd() {
    // Scintilla's own command, which also drops the selection and scrolls the caret into view.
    SendScintilla(SCI_DOCUMENTEND);
}
void TMemoEditor::ClearSelection() {
    removeSelectedText();
}

bool TMemoEditor::EditCommand(TEditCommand Command) {
    switch (Command) {
        case TEditCommand::Copy:
            copy();
            break;
        case TEditCommand::Cut:
            cut();
            break;
        case TEditCommand::Paste:
            paste();
            break;
        case TEditCommand::Clear:
            ClearSelection();
            break;
        case TEditCommand::SelectAll:
            selectAll();
            break;
        case TEditCommand::Undo:
            undo();
            break;
    }
    // Reported for each command, also when there was nothing to copy or undo.
    return true;
}

// ---- TfrmMemo

TfrmMemo::TfrmMemo(QWidget* Owner)
    : QDialog(Owner,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(u"frmMemo"_s);
    setWindowTitle(u"文字列の編集"_s);
    setWindowIcon(ObjectImages().Icon(93));
    resize(560, 400);

    txtComment = new TMemoEditor(this);
    txtComment->setObjectName(u"txtComment"_s);
    chkNull = new QCheckBox(u"NULL"_s, this);
    chkNull->setObjectName(u"chkNull"_s);
    btnJsonShaping = new QPushButton(u"JSON整形"_s, this);
    btnJsonShaping->setObjectName(u"btnJsonShaping"_s);
    btnOk = new QPushButton(u"OK"_s, this);
    btnOk->setObjectName(u"btnOk"_s);
    btnCancel = new QPushButton(u"キャンセル"_s, this);
    btnCancel->setObjectName(u"btnCancel"_s);
    // Enter belongs to the editor; no button takes it.
    for (QPushButton* B : {btnJsonShaping, btnOk, btnCancel}) B->setAutoDefault(false);

    auto* Bottom = new QHBoxLayout;
    Bottom->setContentsMargins(0, 0, 0, 0);
    Bottom->addWidget(chkNull);
    Bottom->addWidget(btnJsonShaping);
    Bottom->addStretch(1);
    Bottom->addWidget(btnOk);
    Bottom->addWidget(btnCancel);

    auto* Main = new QVBoxLayout(this);
    Main->setContentsMargins(5, 5, 5, 5);
    Main->setSpacing(5);
    Main->addWidget(txtComment, 1);
    Main->addLayout(Bottom);

    // Typing a value means "not NULL"; checking the box leaves the text alone.
    connect(txtComment, &QsciScintilla::textChanged, this, [this] { chkNull->setChecked(false); });
    // Replacing the text counts as an edit, so it clears the NULL box through textChanged, and
    // Comment then compares the new layout with FShown.
    connect(btnJsonShaping, &QPushButton::clicked, this,
            [this] { txtComment->SetText(JsonShaping(txtComment->Text())); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmMemo::Prepare(const QString& AComment, bool io_bNull, bool i_bNullShow, bool i_bReadOnly) {
    // ShowWindow writes back on acceptance alone, so disabling OK is what keeps a read-only value
    // unchanged.
    btnOk->setEnabled(!i_bReadOnly);
    LoadPlacement();
    ApplyEditorSettings(txtComment);
    FValue = AComment;
    // Taken from the original, because after ToEditorLineEnds the shown text has a CR before each
    // LF in any case.
    FValueHasCR = AComment.contains(u'\r');
    FShown = ToEditorLineEnds(AComment);
    txtComment->SetText(FShown);
    chkNull->setChecked(io_bNull);  // after the text, whose change clears the box
    // Even while hidden, the box carries io_bNull, and ShowWindow reads it back after OK.
    chkNull->setVisible(i_bNullShow);
    btnJsonShaping->setVisible(GlobalJsonColumn);
}

QString TfrmMemo::Comment() const {
    QString R = txtComment->Text();
    // Returning the original keeps mixed line ends exact, which no conversion back could do:
    // "a\r\nb\nc" left unedited comes back unchanged.
    if (R == FShown) return FValue;
    // A value of "a\nb" edited to "a\r\nbc" returns "a\nbc". If the value held any CR, the edited
    // text keeps CR LF throughout; a value without line ends gets LF for new ones.
    if (!FValueHasCR) R.replace(u"\r\n"_s, u"\n"_s);
    return R;
}

void TfrmMemo::LoadPlacement() {
    LoadFormPlacement(this, CommentKey);
}

void TfrmMemo::SavePlacement() const {
    SaveFormPlacement(this, CommentKey);
}

bool TfrmMemo::event(QEvent* E) {
    // Happens on each activation, so coming back from another window also moves the caret to the
    // end.
    if (E->type() == QEvent::WindowActivate) txtComment->CaretToEnd();
    return QDialog::event(E);
}

int TfrmMemo::ShowWindow(QString& AComment, bool& io_bNull, bool i_bNullShow, bool i_bReadOnly) {
    TfrmMemo Form(GlobalMainWindow ? GlobalMainWindow->Form() : nullptr);
    Form.Prepare(AComment, io_bNull, i_bNullShow, i_bReadOnly);
    const int Result = Form.exec() == QDialog::Accepted ? mrOk : mrCancel;
    if (Result == mrOk) {
        AComment = Form.Comment();
        io_bNull = Form.chkNull->isChecked();
    }
    // Reached after OK and Cancel alike, so the placement is kept even when the edit is dropped.
    Form.SavePlacement();
    return Result;
}
