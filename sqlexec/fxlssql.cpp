/*
 * Builds the workbook output dialog, moves its settings between the controls and GlobalOption, and
 * asks for file names through a replaceable file dialog. The constructor creates the controls
 * first and then fills them from GlobalOption; nothing is written back until btnOkClick has passed
 * its checks, so a cancelled dialog changes no option. The target file name is not among the
 * stored options and stays in txtSaveFile. Both browse buttons go through AskFileName, which
 * prefers a hook shared by the whole process over QFileDialog.
 */
#include "sqlexec/fxlssql.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include "controls/fcsvsql.h"
#include "controls/kxstdctl.h"
#include "core/kxsub.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "platform/ui/msgbox.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The one hook of the process, returned by reference so that SetFileDialogHook can replace it. As
// a function-local static it is constructed at the first call, whatever the order in which other
// statics start.
TXlsFileDialogHook& FileDialogHook() {
    static TXlsFileDialogHook hook;
    return hook;
}

// The real dialog behind AskFileName, used while no hook is set. It must keep the hook's contract:
// a full name, or an empty text on cancel.
QString RunFileDialog(QWidget* Parent, const TXlsFileDialogRequest& Request) {
    QFileDialog dialog(Parent, Request.Title, Request.Folder);
    dialog.setAcceptMode(Request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(Request.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(Request.Filters);
    // Overwriting is confirmed here for a save dialog; btnOkClick asks again, since a name can
    // also be typed into the field or get an extension added after this dialog closed.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setSizeGripEnabled(true);
    dialog.selectFile(Request.FileName);
    if (dialog.exec() != QDialog::Accepted) return QString();
    return dialog.selectedFiles().value(0);
}

// The text without a trailing "/".
QString WithoutTrailingSlash(TkxStrEdit* Edit) {
    // Drops one slash only and writes the shortened text back to the field, so the change stays
    // even when the file dialog is cancelled: "data/" becomes "data", which the callers then split
    // into folder and name.
    QString Text = Edit->text();
    if (Text.endsWith(u'/')) {
        Text.chop(1);
        Edit->setText(Text);
    }
    return Text;
}

}  // namespace

// Base 26 without a zero digit, hence the - 1 in both the digit and the division. Index 27: N = 28
// gives 27 % 26 = 1, "B", then N = 27 / 26 = 1 gives "A", so "AB". Index 255, the last one
// cmbColumn offers, gives "IV". A negative index gives an empty text.
QString SheetColumnName(int Index) {
    QString Name;
    for (int N = Index + 1; N > 0; N = (N - 1) / 26) Name.prepend(QChar(u'A' + (N - 1) % 26));
    return Name;
}

TfrmXlsSQL::TfrmXlsSQL(QWidget* AOwner) : QDialog(AOwner) {
    setWindowTitle(u"EXCEL出力(SQL結果)"_s);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowContextHelpButtonHint | Qt::WindowStaysOnTopHint);
    setProperty("HelpContext", HelpContext);

    // Buddy must already exist, so each field is created before its label.
    auto Label = [this](QLabel*& L, const char* Name, const QString& Caption, QWidget* Buddy) {
        L = new QLabel(Caption, this);
        L->setObjectName(QString::fromLatin1(Name));
        L->setBuddy(Buddy);
    };
    auto Browse = [this](QPushButton*& B, const char* Name) {
        B = new QPushButton(u"..."_s, this);
        B->setObjectName(QString::fromLatin1(Name));
        // Reached by mouse only, so Tab goes from one field to the next without stopping at the
        // browse buttons.
        B->setFocusPolicy(Qt::ClickFocus);
        B->setAutoDefault(false);
        B->setFixedWidth(28);
    };
    txtSaveFile = new TkxStrEdit(this);
    txtSaveFile->setObjectName(u"txtSaveFile"_s);
    Label(lblSaveFile, "lblSaveFile", u"保存ファイル名"_s, txtSaveFile);
    Browse(btnSaveFile, "btnSaveFile");
    txtSheet = new TkxStrEdit(this);
    txtSheet->setObjectName(u"txtSheet"_s);
    Label(lblSheet, "lblSheet", u"シート名"_s, txtSheet);
    txtFormFile = new TkxStrEdit(this);
    txtFormFile->setObjectName(u"txtFormFile"_s);
    Label(lblFormFile, "lblFormFile", u"フォームファイル"_s, txtFormFile);
    Browse(btnFormFile, "btnFormFile");

    rdoExcel = new QGroupBox(u"出力方向"_s, this);
    rdoExcel->setObjectName(u"rdoExcel"_s);
    // The button ids 0 and 1 are the values kept in GlobalOption.ExcelMode; changing the order of
    // ModeItems would change what a stored option means.
    FMode = new QButtonGroup(this);
    auto* ModeLayout = new QGridLayout(rdoExcel);
    const QString ModeItems[] = {u"縦方向"_s, u"横方向"_s};
    for (int I = 0; I < 2; ++I) {
        auto* Item = new QRadioButton(ModeItems[I], rdoExcel);
        Item->setObjectName(u"rdoExcel%1"_s.arg(I));
        FMode->addButton(Item, I);
        ModeLayout->addWidget(Item, 0, I);
    }

    grpHomePosition = new QGroupBox(u"開始位置"_s, this);
    grpHomePosition->setObjectName(u"grpHomePosition"_s);
    cmbColumn = new TkxComboBox(grpHomePosition);
    cmbColumn->setObjectName(u"cmbColumn"_s);
    cmbColumn->SetStyle(TComboBoxStyle::csDropDownList);
    cmbColumn->setMaxVisibleItems(20);
    // The item position is the 0-based column stored in GlobalOption.ExcelLeft, so the items must
    // stay in sheet order from "A" on.
    for (int I = 0; I < 256; ++I) cmbColumn->addItem(SheetColumnName(I));
    txtRow = new TkxNumEdit(grpHomePosition);
    txtRow->setObjectName(u"txtRow"_s);
    lblColumn = new QLabel(u"桁"_s, grpHomePosition);
    lblColumn->setObjectName(u"lblColumn"_s);
    lblColumn->setBuddy(cmbColumn);
    lblRow = new QLabel(u"行"_s, grpHomePosition);
    lblRow->setObjectName(u"lblRow"_s);
    lblRow->setBuddy(txtRow);
    auto* HomeLayout = new QHBoxLayout(grpHomePosition);
    HomeLayout->addWidget(lblColumn);
    HomeLayout->addWidget(cmbColumn, 1);
    HomeLayout->addSpacing(16);
    HomeLayout->addWidget(lblRow);
    HomeLayout->addWidget(txtRow, 1);

    chkRefresh = new QCheckBox(u"最新のデータを読み直してから出力する"_s, this);
    chkRefresh->setObjectName(u"chkRefresh"_s);
    chkExcelHeader = new QCheckBox(u"列タイトルを出力する"_s, this);
    chkExcelHeader->setObjectName(u"chkExcelHeader"_s);
    btnOk = new QPushButton(u"開始"_s, this);
    btnOk->setObjectName(u"btnOk"_s);
    btnCancel = new QPushButton(u"キャンセル"_s, this);
    btnCancel->setObjectName(u"btnCancel"_s);
    for (QPushButton* Button : {btnOk, btnCancel}) {
        // QDialog would otherwise turn one of these into the default button, and Enter in a field
        // could press it.
        Button->setAutoDefault(false);
        Button->setMinimumWidth(75);
    }

    auto* Files = new QGridLayout;
    Files->addWidget(lblSaveFile, 0, 0);
    Files->addWidget(txtSaveFile, 0, 1);
    Files->addWidget(btnSaveFile, 0, 2);
    Files->addWidget(lblSheet, 1, 0);
    Files->addWidget(txtSheet, 1, 1);
    Files->addWidget(lblFormFile, 2, 0);
    Files->addWidget(txtFormFile, 2, 1);
    Files->addWidget(btnFormFile, 2, 2);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch(1);
    Buttons->addWidget(btnOk);
    Buttons->addWidget(btnCancel);
    auto* Layout = new QVBoxLayout(this);
    Layout->addLayout(Files);
    Layout->addWidget(rdoExcel);
    Layout->addWidget(grpHomePosition);
    Layout->addWidget(chkRefresh);
    Layout->addWidget(chkExcelHeader);
    Layout->addStretch(1);
    Layout->addLayout(Buttons);

    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnSaveFile, &QPushButton::clicked, this, [this] { btnSaveFileClick(); });
    connect(btnFormFile, &QPushButton::clicked, this, [this] { btnFormFileClick(); });

    txtSheet->setText(GlobalOption.ExcelSheet);
    txtFormFile->setText(GlobalOption.ExcelForm);
    SetExcelModeIndex(GlobalOption.ExcelMode);
    chkExcelHeader->setChecked(GlobalOption.ExcelHeader);
    chkRefresh->setChecked(GlobalOption.ExcelRefresh);
    // ExcelTop is 0-based and the field shows 1-based rows: a stored 0 appears as 1. btnOkClick
    // takes the 1 off again.
    txtRow->SetValueInt(GlobalOption.ExcelTop + 1);
    // A stored column outside the list leaves the box without a choice; btnOkClick then keeps the
    // stored value instead of overwriting it with -1.
    cmbColumn->setCurrentIndex(GlobalOption.ExcelLeft >= 0 && GlobalOption.ExcelLeft < cmbColumn->count()
                                   ? GlobalOption.ExcelLeft
                                   : -1);

    // Has to come after the controls and layouts exist, because sizeHint is computed from them.
    // The result is at least 488 x 280 and grows when fonts or captions need more room.
    setFixedSize(sizeHint().expandedTo(QSize(488, 280)));
}

TfrmXlsSQL::~TfrmXlsSQL() = default;

int TfrmXlsSQL::ExcelModeIndex() const {
    return FMode->checkedId();
}

void TfrmXlsSQL::SetExcelModeIndex(int Index) {
    SetCheckedButtonId(FMode, Index);
}

QStringList TfrmXlsSQL::ExcelFilters() {
    // The filter is kept as "caption|pattern"; the dialog shows the caption, which holds it.
    const QString Workbook = GlobalExcelFilter.section(u'|', 0, 0);
    // The first filter falls back to a fixed caption when GlobalExcelFilter holds nothing before
    // its "|" or is empty.
    return {Workbook.isEmpty() ? u"Excelファイル(*.xlsx)"_s : Workbook, u"すべてのファイル(*)"_s};
}

QString TfrmXlsSQL::XlsRefusal() {
    return u".xls 形式では出力できません。拡張子を .xlsx にして下さい。"_s;
}

// The hook is looked up at each call, so a replacement takes effect for dialogs that are already
// open too.
QString TfrmXlsSQL::AskFileName(QWidget* Parent, const TXlsFileDialogRequest& Request) {
    return FileDialogHook() ? FileDialogHook()(Parent, Request) : RunFileDialog(Parent, Request);
}

void TfrmXlsSQL::SetFileDialogHook(TXlsFileDialogHook Hook) {
    FileDialogHook() = std::move(Hook);
}

void TfrmXlsSQL::btnSaveFileClick() {
    const QString Text = WithoutTrailingSlash(txtSaveFile);
    TXlsFileDialogRequest Request;
    Request.Title = u"名前を付けて保存"_s;
    Request.Folder = CSVFolderPart(Text);
    Request.FileName = CSVFileNamePart(Text);
    Request.Filters = ExcelFilters();
    QString Chosen = AskFileName(this, Request);
    // Cancelled: the name in the field is kept.
    if (Chosen.isEmpty()) return;
    // The comparison ignores case and surrounding blanks. A name with another extension gets
    // ExcelExt appended, not exchanged: "list.csv" becomes "list.csv" followed by ExcelExt. ".xls"
    // passes unchanged here and is refused with a message in btnOkClick.
    const QString Ext = CSVExtension(Chosen).trimmed().toUpper();
    if (Ext != u".XLSX"_s && Ext != u".XLS"_s) Chosen += GlobalOption.ExcelExt;
    txtSaveFile->setText(Chosen);
}

void TfrmXlsSQL::btnFormFileClick() {
    const QString Text = WithoutTrailingSlash(txtFormFile);
    TXlsFileDialogRequest Request;
    Request.Save = false;
    Request.Title = u"開く"_s;
    Request.Folder = CSVFolderPart(Text);
    Request.FileName = CSVFileNamePart(Text);
    Request.Filters = ExcelFilters();
    const QString Chosen = AskFileName(this, Request);
    if (!Chosen.isEmpty()) txtFormFile->setText(Chosen);
}

// Checks run in the order row, template, target name, extension, overwrite; the first refusal
// returns before any option is touched. Keep new checks above the first assignment to
// GlobalOption, or a refused dialog would leave half of its settings stored.
void TfrmXlsSQL::btnOkClick() {
    const int Row = txtRow->ValueInt();
    if (Row < 1 || Row > MaxStartRow) {
        ShowMsg(u"行は 1 ～ 65536 の範囲で指定して下さい。"_s, MB_ICONWARNING);
        txtRow->setFocus();
        return;
    }
    const QString Form = txtFormFile->text();
    // An empty template is valid and means none; a folder of that name is refused like a missing
    // file.
    if (!Form.isEmpty() && !QFileInfo(Form).isFile()) {
        ShowMsg(Form + u" が存在しません。"_s, MB_ICONWARNING);
        txtFormFile->setFocus();
        return;
    }
    const QString Name = txtSaveFile->text();
    // Looks at the name part alone, so a folder without a file name is refused as well.
    if (IsNullText(CSVFileNamePart(Name))) {
        ShowMsg(u"ファイル名を入力して下さい。"_s, MB_ICONWARNING);
        txtSaveFile->setFocus();
        return;
    }
    // Workbooks are written as .xlsx only.
    if (CSVExtension(Name).trimmed().toUpper() == u".XLS"_s) {
        ShowMsg(XlsRefusal(), MB_ICONWARNING);
        txtSaveFile->setFocus();
        return;
    }
    const QFileInfo File(Name);
    // "No" is the default button, so pressing Enter at once does not agree to overwrite.
    if (File.exists() && ShowMsg(Name + u" はすでに存在します。\r\n上書きしますか？"_s,
                                 MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return;
    GlobalOption.ExcelSheet = txtSheet->text();
    GlobalOption.ExcelForm = Form;
    // With no direction checked the index is -1, and the stored direction stays as it was.
    if (ExcelModeIndex() >= 0) GlobalOption.ExcelMode = ExcelModeIndex();
    GlobalOption.ExcelHeader = chkExcelHeader->isChecked();
    GlobalOption.ExcelRefresh = chkRefresh->isChecked();
    GlobalOption.ExcelTop = Row - 1;
    if (cmbColumn->currentIndex() >= 0) GlobalOption.ExcelLeft = cmbColumn->currentIndex();
    accept();
}

void TfrmXlsSQL::btnCancelClick() {
    reject();
}

void TfrmXlsSQL::showEvent(QShowEvent* E) {
    QDialog::showEvent(E);
    // Centres at the first show only; a dialog that is hidden and shown again stays where the user
    // moved it.
    if (FPlaced) return;
    FPlaced = true;
    // Centred on the screen, not over the owner.
    if (const QScreen* Screen = this->screen()) {
        const QRect Area = Screen->availableGeometry();
        // Half of the frame's size is subtracted, title bar and borders included, to get the top
        // left corner from the centre of the area.
        move(Area.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
}
