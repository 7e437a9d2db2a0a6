/*
 * Asks for the target file and format of a CSV output and keeps the answers in GlobalOption. The
 * constructor loads the controls from the options, and btnOkClick checks the file name and folder,
 * asks before overwriting and only then writes the options back and accepts. The browse button
 * fills the name edit through the save dialog or a hook set in its place. Escape is handled on
 * release: the event filter covers the child widgets and the key handlers cover the dialog itself,
 * with FEscapeDown shared between them.
 */
#include "controls/fcsvsql.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include "controls/kxstdctl.h"
#include "core/kxsub.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_text.h"
#include "platform/ui/msgbox.h"

namespace {

// Holds the one hook that all dialogs of the process share. Returning a reference lets
// SetSaveDialogHook assign to the same object that btnSaveFileClick reads; being a local static,
// it is constructed on first use.
TCSVSaveDialogHook& SaveDialogHook() {
    static TCSVSaveDialogHook hook;
    return hook;
}

// Index when the combo has that item, else none.
void SetIndexIfValid(QComboBox* Combo, int Index) {
    // An index of -1 shows the combo with nothing chosen, and btnOkClick then leaves the option
    // alone. A stored 7 in a list of five items, for instance, ends up as -1.
    Combo->setCurrentIndex(Index >= 0 && Index < Combo->count() ? Index : -1);
}

}  // namespace

// Returns an empty string on cancel, which the caller takes as "keep the current name". The dialog
// asks about overwriting the name picked in it; btnOkClick asks again about the name finally in
// the edit, which may have been typed or extended since.
QString RunCSVSaveDialog(QWidget* Parent, const TCSVSaveDialogRequest& Request) {
    QFileDialog dialog(Parent, Request.Title, Request.Folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(Request.Filters);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setSizeGripEnabled(true);
    dialog.selectFile(Request.FileName);
    if (dialog.exec() != QDialog::Accepted) return QString();
    return dialog.selectedFiles().value(0);
}

// Gives "/tmp" for "/tmp/a.csv" and for "/tmp/", and "/" for "/a.csv", where cutting at the slash
// would leave nothing. A bare "a.csv" gives an empty string, which btnOkClick refuses as a folder.
QString CSVFolderPart(const QString& FileName) {
    const qsizetype slash = FileName.lastIndexOf(u'/');
    if (slash < 0) return QString();
    return slash == 0 ? u"/"_qs : FileName.left(slash);
}

// Without a slash lastIndexOf returns -1, so the cut starts at 0 and the whole string is the name.
// A trailing slash gives an empty name.
QString CSVFileNamePart(const QString& FileName) {
    return FileName.mid(FileName.lastIndexOf(u'/') + 1);
}

// Includes the dot, and looks for it in the name part alone, so a folder such as "/a.b/c" yields
// no extension. "x.tar.gz" gives ".gz", and ".csv" is all extension.
QString CSVExtension(const QString& FileName) {
    const QString name = CSVFileNamePart(FileName);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

// Creates the controls, fills them from GlobalOption and installs the event filter near the end. A
// widget added after that point would not be covered by the Escape handling.
TfrmCSVSQL::TfrmCSVSQL(QWidget* AOwner) : QDialog(AOwner) {
    setWindowTitle(u"CSV出力"_qs);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowContextHelpButtonHint);
    setProperty("HelpContext", HelpContext);

    lblSaveFile = new QLabel(u"保存ファイル名"_qs, this);
    lblSaveFile->setObjectName(u"lblSaveFile"_qs);
    txtSaveFile = new TkxStrEdit(this);
    txtSaveFile->setObjectName(u"txtSaveFile"_qs);
    lblSaveFile->setBuddy(txtSaveFile);
    btnSaveFile = new QPushButton(u"..."_qs, this);
    btnSaveFile->setObjectName(u"btnSaveFile"_qs);
    // Tab skips the browse button, which takes the focus by mouse click only. Turning autoDefault
    // off keeps Enter in the name edit from opening the save dialog.
    btnSaveFile->setFocusPolicy(Qt::ClickFocus);
    btnSaveFile->setAutoDefault(false);
    btnSaveFile->setFixedWidth(28);

    grpFileType = new QGroupBox(u"ファイル形式"_qs, this);
    grpFileType->setObjectName(u"grpFileType"_qs);
    cmbEncoding = new QComboBox(grpFileType);
    cmbEncoding->setObjectName(u"cmbEncoding"_qs);
    // The position in this list is the value kept in GlobalOption.Encoding. Reordering or
    // inserting items would change the meaning of values already stored; the same goes for the
    // line break list below.
    cmbEncoding->addItems({u"SHIFT-JIS"_qs, u"UTF-7"_qs, u"UTF-8"_qs, u"UTF-16 (LE)"_qs, u"UTF-16 (BE)"_qs});
    cmbLineBreak = new QComboBox(grpFileType);
    cmbLineBreak->setObjectName(u"cmbLineBreak"_qs);
    cmbLineBreak->addItems({u"CR+LF (Windows)"_qs, u"LF (UNIX)"_qs});
    auto* lblEncoding = new QLabel(u"文字コード"_qs, grpFileType);
    lblEncoding->setBuddy(cmbEncoding);
    auto* lblLineBreak = new QLabel(u"改行コード"_qs, grpFileType);
    lblLineBreak->setBuddy(cmbLineBreak);
    auto* fileTypeLayout = new QHBoxLayout(grpFileType);
    fileTypeLayout->addWidget(lblEncoding);
    fileTypeLayout->addWidget(cmbEncoding, 1);
    fileTypeLayout->addSpacing(16);
    fileTypeLayout->addWidget(lblLineBreak);
    fileTypeLayout->addWidget(cmbLineBreak, 1);

    chkCSVHeader = new QCheckBox(u"列タイトルを出力する"_qs, this);
    chkCSVHeader->setObjectName(u"chkCSVHeader"_qs);

    rdoQuotation = new QGroupBox(u"二重引用符 (\") で値を囲う条件"_qs, this);
    rdoQuotation->setObjectName(u"rdoQuotation"_qs);
    FQuotation = new QButtonGroup(this);
    auto* quotationLayout = new QGridLayout(rdoQuotation);
    const QString quotationItems[] = {u"すべて囲う"_qs, u"文字列型のみ囲う"_qs, u"必要なときのみ囲う"_qs};
    for (int i = 0; i < 3; ++i) {
        auto* item = new QRadioButton(quotationItems[i], rdoQuotation);
        item->setObjectName(u"rdoQuotation%1"_qs.arg(i));
        // The button id equals the item's index and is the number kept in
        // GlobalOption.CSVQuotation, so the order of quotationItems matters too.
        FQuotation->addButton(item, i);
        quotationLayout->addWidget(item, 0, i);
    }

    chkRefresh = new QCheckBox(u"最新のデータを読み直してから出力する"_qs, this);
    chkRefresh->setObjectName(u"chkRefresh"_qs);

    btnOk = new QPushButton(u"開始"_qs, this);
    btnOk->setObjectName(u"btnOk"_qs);
    btnCancel = new QPushButton(u"キャンセル"_qs, this);
    btnCancel->setObjectName(u"btnCancel"_qs);
    for (QPushButton* button : {btnOk, btnCancel}) {
        // Enter in the name edit moves on; it does not start the output.
        button->setAutoDefault(false);
        button->setMinimumWidth(75);
    }

    auto* fileLayout = new QHBoxLayout;
    fileLayout->addWidget(lblSaveFile);
    fileLayout->addWidget(txtSaveFile, 1);
    fileLayout->addWidget(btnSaveFile);
    auto* buttonLayout = new QHBoxLayout;
    buttonLayout->addStretch(1);
    buttonLayout->addWidget(btnOk);
    buttonLayout->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileLayout);
    layout->addWidget(grpFileType);
    layout->addWidget(chkCSVHeader);
    layout->addWidget(rdoQuotation);
    layout->addWidget(chkRefresh);
    layout->addStretch(1);
    layout->addLayout(buttonLayout);

    setTabOrder(txtSaveFile, cmbEncoding);
    setTabOrder(cmbEncoding, cmbLineBreak);
    setTabOrder(cmbLineBreak, chkCSVHeader);
    setTabOrder(chkCSVHeader, FQuotation->button(0));
    setTabOrder(FQuotation->button(0), chkRefresh);
    setTabOrder(chkRefresh, btnOk);
    setTabOrder(btnOk, btnCancel);

    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnSaveFile, &QPushButton::clicked, this, [this] { btnSaveFileClick(); });

    // btnOkClick stores the folder with a trailing slash, so the edit opens on something like
    // "/tmp/" and the user can type the file name straight after it.
    txtSaveFile->setText(GlobalOption.CSVDir);
    SetIndexIfValid(cmbEncoding, GlobalOption.Encoding);
    SetIndexIfValid(cmbLineBreak, GlobalOption.CSVLineBreak);
    SetQuotationIndex(GlobalOption.CSVQuotation);
    chkCSVHeader->setChecked(GlobalOption.CSVHeader);
    chkRefresh->setChecked(GlobalOption.CSVRefresh);

    // Key preview: the form sees the keys of its controls first.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

    // A dialog border: the client is at least 488 x 248 and does not resize.
    setFixedSize(sizeHint().expandedTo(QSize(488, 248)));
}

TfrmCSVSQL::~TfrmCSVSQL() = default;

// Returns -1 when no radio button is checked, which btnOkClick relies on to leave the option
// unchanged.
int TfrmCSVSQL::QuotationIndex() const {
    return FQuotation->checkedId();
}

void TfrmCSVSQL::SetQuotationIndex(int Index) {
    SetCheckedButtonId(FQuotation, Index);
}

// Runs its checks in order of name, folder and existing file. Each failure returns with the dialog
// still open and before the first write to GlobalOption, so a refused start changes no option.
void TfrmCSVSQL::btnOkClick() {
    const QString name = txtSaveFile->text();
    const QString fileName = CSVFileNamePart(name);
    // Judges the name without its extension: "/tmp/.csv" leaves nothing and is refused just like
    // "/tmp/", while "/tmp/a.csv" leaves "a" and passes.
    if (IsNullText(fileName.left(fileName.size() - CSVExtension(fileName).size()))) {
        ShowMsg(u"ファイル名を入力して下さい。"_qs, MB_ICONERROR);
        txtSaveFile->setFocus();
        return;
    }
    const QString folder = CSVFolderPart(name);
    // A name without any slash has an empty folder part and is refused here, so the output never
    // depends on the current directory.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        ShowMsg(u"指定されたフォルダは存在しないか、無効です。"_qs, MB_ICONERROR);
        txtSaveFile->setFocus();
        return;
    }
    const QFileInfo file(name);
    // No is the default button, so a hasty Enter does not overwrite the file. Any answer other
    // than Yes returns to the dialog.
    if (file.exists() && !file.isDir() &&
        ShowMsg(name + u" はすでに存在します。\r\n上書きしますか？"_qs,
                MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return;

    GlobalOption.CSVHeader = chkCSVHeader->isChecked();
    GlobalOption.CSVRefresh = chkRefresh->isChecked();
    // A list without a chosen item leaves its option as it was.
    if (QuotationIndex() >= 0) GlobalOption.CSVQuotation = QuotationIndex();
    if (cmbLineBreak->currentIndex() >= 0) GlobalOption.CSVLineBreak = cmbLineBreak->currentIndex();
    if (cmbEncoding->currentIndex() >= 0) GlobalOption.Encoding = cmbEncoding->currentIndex();
    // Just the folder is remembered: "/tmp/a.csv" stores "/tmp/". The full name stays in
    // txtSaveFile.
    GlobalOption.CSVDir = WithTrailingSlash(folder);
    accept();
}

void TfrmCSVSQL::btnSaveFileClick() {
    QString text = txtSaveFile->text();
    if (text.endsWith(u'/')) {
        text.chop(1);
        txtSaveFile->setText(text);
    }
    TCSVSaveDialogRequest request;
    request.Title = u"名前を付けて保存"_qs;
    request.Folder = CSVFolderPart(text);
    request.FileName = CSVFileNamePart(UniqueFileName(text));
    request.Filters = QStringList{u"CSVファイル(*.csv)"_qs, u"すべてのファイル(*)"_qs};
    // A hook, when set, takes the place of the real file dialog and follows the same contract: the
    // chosen path, or an empty string for cancel.
    QString chosen = SaveDialogHook() ? SaveDialogHook()(this, request) : RunCSVSaveDialog(this, request);
    if (chosen.isEmpty()) return;
    // The comparison ignores case, so "A.CSV" stays as it is. Another extension is kept and
    // extended, so "a.txt" becomes "a.txt.csv" and "a" becomes "a.csv".
    if (CSVExtension(chosen).toUpper() != u".CSV"_qs) chosen += u".csv"_qs;
    txtSaveFile->setText(chosen);
}

void TfrmCSVSQL::btnCancelClick() {
    reject();
}

// Reached from both the event filter and keyReleaseEvent, so Escape closes the dialog the same way
// wherever the focus is.
void TfrmCSVSQL::FormKeyUp(int Key) {
    if (Key == Qt::Key_Escape) reject();
}

// Affects every later click on the browse button in the process, not one dialog. Setting an empty
// hook brings back RunCSVSaveDialog.
void TfrmCSVSQL::SetSaveDialogHook(TCSVSaveDialogHook Hook) {
    SaveDialogHook() = std::move(Hook);
}

// Places the dialog on its first showing only, so a later one keeps the spot the user moved it to.
// The base handler runs first because it may position the dialog over its parent, which the move
// here then overrides.
void TfrmCSVSQL::showEvent(QShowEvent* E) {
    QDialog::showEvent(E);
    if (FPlaced) return;
    FPlaced = true;
    // Centred on the screen, not over the owner.
    if (const QScreen* screen = this->screen()) {
        // Uses the frame size, so the title bar counts as well. With an area of 1920 x 1080 at the
        // origin and a frame of 500 x 280, the centre (959, 539) less (250, 140) gives (709, 399).
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
}

// Sees Escape before the focused child does. A plain press arms FEscapeDown, and the matching
// release closes the dialog. A release without an armed press, such as one whose press went to
// another window, is ignored, and so are auto-repeats of a held key.
bool TfrmCSVSQL::eventFilter(QObject* Watched, QEvent* E) {
    if (E->type() == QEvent::KeyPress || E->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(E);
        if (key->key() == Qt::Key_Escape && !key->isAutoRepeat()) {
            if (E->type() == QEvent::KeyPress) {
                // Escape with a modifier such as Shift disarms the flag, so its release does not
                // close the dialog.
                FEscapeDown = key->modifiers() == Qt::NoModifier;
            } else if (FEscapeDown) {
                FEscapeDown = false;
                FormKeyUp(Qt::Key_Escape);
                // Consumes the release, so that neither the child nor keyReleaseEvent handles it a
                // second time.
                return true;
            }
        }
    }
    return QDialog::eventFilter(Watched, E);
}

void TfrmCSVSQL::keyPressEvent(QKeyEvent* E) {
    // Escape acts when it is released (FormKeyUp).
    if (E->key() == Qt::Key_Escape && E->modifiers() == Qt::NoModifier) {
        // QDialog itself would reject on the press, so plain Escape must not reach the base class.
        // The flag is set here too because the filter is not installed on the dialog, which may
        // hold the focus itself.
        FEscapeDown = true;
        E->accept();
        return;
    }
    QDialog::keyPressEvent(E);
}

// Completes the press and release pair when the event arrives at the dialog itself. The flag is
// cleared before closing, so one press leads to one reject.
void TfrmCSVSQL::keyReleaseEvent(QKeyEvent* E) {
    if (E->key() == Qt::Key_Escape && FEscapeDown && !E->isAutoRepeat()) {
        FEscapeDown = false;
        E->accept();
        FormKeyUp(Qt::Key_Escape);
        return;
    }
    QDialog::keyReleaseEvent(E);
}
