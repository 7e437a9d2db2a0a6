// The script output options dialog.

#include "admin/fsoption.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/kxsub_msg.h"
#include "core/kxsub_quote.h"
#include "core/kxsub_records.h"
#include "main/fmain_windows.h"
#include "main/fobject.h"
#include "main/fobject_script.h"
#include "platform/db/fdconnection.h"
#include "platform/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/help.h"
#include "platform/ui/msgbox.h"

namespace {

// A combo box that fills its list when it drops down.
class TDropDownCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    // May be empty; it runs before the base class opens the list, so entries it adds are already
    // there when the list appears.
    std::function<void()> OnDropDown;
    void showPopup() override {
        if (OnDropDown) OnDropDown();
        QComboBox::showPopup();
    }
};

// Each button's id is its position in Items, and that id is what checkedId() returns and
// SaveControls stores. Reordering or inserting items therefore changes the meaning of options
// already stored. Group is handed back through the reference and belongs to the box, which deletes
// it.
QGroupBox* RadioGroup(const QString& Title, const QStringList& Items, QButtonGroup*& Group, QWidget* Parent) {
    auto* Box = new QGroupBox(Title, Parent);
    auto* L = new QVBoxLayout(Box);
    Group = new QButtonGroup(Box);
    for (int I = 0; I < Items.size(); ++I) {
        auto* R = new QRadioButton(Items[I], Box);
        Group->addButton(R, I);
        L->addWidget(R);
    }
    return Box;
}

// An index with no button, such as -1, leaves the group's selection as it is.
void Check(QButtonGroup* Group, int Index) {
    if (QAbstractButton* B = Group->button(Index)) B->setChecked(true);
}

}  // namespace

// Run changes only the window title and the caption of the OK button; what the dialog can do
// depends on AOwner. That pointer may be null and is not owned: without it there is no database,
// so everything about the name table stays off.
TfrmScriptOption::TfrmScriptOption(TfrmObject* AOwner, bool Run) : QDialog(nullptr), OwnerForm(AOwner) {
    setObjectName(u"frmScriptOption"_qs);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowTitle(Run ? u"スクリプト出力"_qs : u"スクリプト出力オプション"_qs);
    SetHelpContext(this, 20300);

    auto* Main = new QVBoxLayout(this);
    auto* grpDir = new QGroupBox(u" 出力先 "_qs, this);
    auto* DirL = new QGridLayout(grpDir);
    DirL->addWidget(new QLabel(u"出力先"_qs, grpDir), 0, 0);
    txtDir = new QLineEdit(grpDir);
    btnDialog = new QPushButton(u"..."_qs, grpDir);
    DirL->addWidget(txtDir, 0, 1);
    DirL->addWidget(btnDialog, 0, 2);
    chkOneScript = new QCheckBox(u"同時に出力するスクリプトを一つにまとめる"_qs, grpDir);
    chkDir = new QCheckBox(u"タイプに応じたサブフォルダを作成する"_qs, grpDir);
    chkSameName = new QCheckBox(u"すでに同じファイルが存在する場合は上書きする"_qs, grpDir);
    DirL->addWidget(chkOneScript, 1, 0, 1, 3);
    DirL->addWidget(chkDir, 2, 0, 1, 3);
    DirL->addWidget(chkSameName, 3, 0, 1, 3);
    lblNameTable = new QLabel(u"名前TBL"_qs, grpDir);
    auto* Combo = new TDropDownCombo(grpDir);
    // Set through the local Combo, because the member cmbNameTable is a plain QComboBox pointer
    // and has no OnDropDown.
    Combo->OnDropDown = [this] { cmbNameTableDropDown(); };
    cmbNameTable = Combo;
    cmbNameTable->setEditable(true);
    btnNameTable = new QPushButton(u"設定"_qs, grpDir);
    DirL->addWidget(lblNameTable, 4, 0);
    DirL->addWidget(cmbNameTable, 4, 1);
    DirL->addWidget(btnNameTable, 4, 2);
    Main->addWidget(grpDir);

    // Shared by the INSERT and the grant group, so a position means the same in both: 0 the
    // object's own script, 1 another folder, 2 another file. chkOneScriptClick relies on 0 being
    // the first.
    const QStringList Places = {u"自身のスクリプトに追加"_qs, u"別フォルダに出力"_qs, u"別ファイルに出力"_qs};
    grpOwner = RadioGroup(
        u" スキーマ名の出力 "_qs,
        {u"常に出力する"_qs, u"オブジェクト所有者と違うスキーマの場合に出力する"_qs, u"出力しない"_qs},
        rdoOwner, this);
    Main->addWidget(grpOwner);
    chkIndex = new QCheckBox(u"テーブルスクリプトに従属インデックスも追加する"_qs, this);
    chkInsert = new QCheckBox(u"テーブルスクリプト出力時、データも出力(INSERT文)"_qs, this);
    grpInsert = RadioGroup(QString(), Places, rdoInsert, this);
    chkStorage = new QCheckBox(u"テーブルスクリプトに領域情報も追加する"_qs, this);
    chkListViewCol = new QCheckBox(u"ビューのスクリプト出力時、項目名を出力する"_qs, this);
    chkGrant = new QCheckBox(u"オブジェクト権限を出力する"_qs, this);
    grpGrant = RadioGroup(QString(), Places, rdoGrant, this);
    chkNullLine = new QCheckBox(u"空白行を出力しない"_qs, this);
    for (QWidget* W : std::initializer_list<QWidget*>{chkIndex, chkInsert, grpInsert, chkStorage,
                                                      chkListViewCol, chkGrant, grpGrant, chkNullLine})
        Main->addWidget(W);

    auto* Buttons = new QHBoxLayout;
    btnOK = new QPushButton(Run ? u"開始"_qs : u"OK"_qs, this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(u"キャンセル"_qs, this);
    btnHelp = new QPushButton(u"ヘルプ"_qs, this);
    Buttons->addStretch();
    Buttons->addWidget(btnOK);
    Buttons->addWidget(btnCancel);
    Buttons->addWidget(btnHelp);
    Main->addLayout(Buttons);

    // toggled also fires when code calls setChecked, but only if the state really changes.
    // LoadControls therefore calls these handlers itself as well.
    connect(chkOneScript, &QCheckBox::toggled, this, [this] { chkOneScriptClick(); });
    connect(chkInsert, &QCheckBox::toggled, this, [this] { chkInsertClick(); });
    connect(chkGrant, &QCheckBox::toggled, this, [this] { chkGrantClick(); });
    connect(cmbNameTable, &QComboBox::editTextChanged, this, [this] { cmbNameTableChange(); });
    connect(btnDialog, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnDialogClick(); }); });
    connect(btnNameTable, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { btnNameTableClick(); }); });
    connect(btnOK, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnOKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] { ApplicationHelpContext(20300); });
}

// The name table is remembered per database, and this is the key for it; empty without a
// connection window.
QString TfrmScriptOption::Database() const {
    return OwnerForm ? OwnerForm->dbsMain().Params().Value(u"Database"_qs) : QString();
}

void TfrmScriptOption::LoadControls() {
    const TScriptOption& O = GlobalScriptOption;
    // Each box runs its handler; values set afterwards stay.
    chkOneScript->setChecked(O.OneScript);
    // A new check box is unchecked, so loading false emits no toggled signal; the direct call
    // covers that case. It has to come before the lines below: with OneScript and Dir both true,
    // the handler unchecks chkDir and the next line checks it again.
    chkOneScriptClick();
    chkDir->setChecked(O.Dir);
    txtDir->setText(O.Path);
    chkSameName->setChecked(O.SameName);
    cmbNameTable->setEditText(OwnerForm ? NameTableOf(O.NameTable, Database()) : QString());
    Check(rdoOwner, O.Owner);
    chkIndex->setChecked(O.Index);
    chkInsert->setChecked(O.Insert);
    chkInsertClick();
    Check(rdoInsert, O.InsertMode);
    chkStorage->setChecked(O.Storage);
    chkListViewCol->setChecked(O.ViewCol);
    chkGrant->setChecked(O.Grant);
    chkGrantClick();
    Check(rdoGrant, O.GrantMode);
    chkNullLine->setChecked(O.NullLine);
    if (!OwnerForm) {
        lblNameTable->setEnabled(false);
        cmbNameTable->setEnabled(false);
    }
    // Setting an empty name on an empty field emits no editTextChanged, so without this call the
    // button would keep its initial enabled state.
    cmbNameTableChange();
}

void TfrmScriptOption::SaveControls() {
    // Without the one-file option the path is a folder and is stored with a closing slash:
    // "/tmp/out" becomes "/tmp/out/". It is written back to the field because ShowWindow reads the
    // field after this.
    if (!chkOneScript->isChecked() && !txtDir->text().endsWith(u'/'))
        txtDir->setText(txtDir->text().trimmed() + u'/');
    TScriptOption& O = GlobalScriptOption;
    O.OneScript = chkOneScript->isChecked();
    O.Dir = chkDir->isChecked();
    O.SameName = chkSameName->isChecked();
    O.Path = txtDir->text();
    O.Owner = rdoOwner->checkedId();
    O.Index = chkIndex->isChecked();
    O.Insert = chkInsert->isChecked();
    O.InsertMode = rdoInsert->checkedId();
    O.Storage = chkStorage->isChecked();
    O.ViewCol = chkListViewCol->isChecked();
    O.Grant = chkGrant->isChecked();
    O.GrantMode = rdoGrant->checkedId();
    O.NullLine = chkNullLine->isChecked();
    // Without a connection there is no database to store the name under, so the stored names stay
    // as they are.
    if (OwnerForm) SetNameTableOf(O.NameTable, Database(), cmbNameTable->currentText());
}

// With everything in one file there are no subfolders, and data and grants can only go into the
// script itself, so both groups return to position 0. Unchecking the box enables the controls
// again but does not bring the earlier choices back.
void TfrmScriptOption::chkOneScriptClick() {
    const bool One = chkOneScript->isChecked();
    if (One) {
        chkDir->setChecked(false);
        Check(rdoInsert, 0);
        Check(rdoGrant, 0);
    }
    chkDir->setEnabled(!One);
    cmbNameTable->setEnabled(!One && OwnerForm);
    grpInsert->setEnabled(!One && chkInsert->isChecked());
    grpGrant->setEnabled(!One && chkGrant->isChecked());
}

// While the one-file option is on the group stays disabled; chkOneScriptClick looks at chkInsert
// again when that option is turned off.
void TfrmScriptOption::chkInsertClick() {
    if (!chkOneScript->isChecked()) grpInsert->setEnabled(chkInsert->isChecked());
}

void TfrmScriptOption::chkGrantClick() {
    if (!chkOneScript->isChecked()) grpGrant->setEnabled(chkGrant->isChecked());
}

void TfrmScriptOption::cmbNameTableChange() {
    // The name table window comes with its own part; until then "設定" stays off.
    btnNameTable->setEnabled(!cmbNameTable->currentText().isEmpty() && OwnerForm &&
                             HasWindowOpener(u"TfrmNameTable"_qs));
}

void TfrmScriptOption::cmbNameTableDropDown() {
    if (!OwnerForm) return;
    QStringList Names;
    OwnerForm->GetObject(Names, OwnerForm->dbsMain().Params().Value(u"MetaDefSchema"_qs), u"TABLE"_qs);
    // Clearing the list and filling it again both change the edit text, so what the user typed is
    // kept here and put back last.
    const QString Text = cmbNameTable->currentText();
    cmbNameTable->clear();
    cmbNameTable->addItems(Names);
    cmbNameTable->setEditText(Text);
}

void TfrmScriptOption::btnDialogClick() {
    QString Chosen;
    if (chkOneScript->isChecked()) {
        // The field may still hold a folder path; without its closing slashes, "/tmp/out/" gives
        // the save dialog "/tmp/out" as the proposed file. The shortened text stays even if the
        // dialog is cancelled.
        QString Name = txtDir->text();
        while (Name.endsWith(u'/')) Name.chop(1);
        txtDir->setText(Name);
        Chosen = BrowseHook ? BrowseHook(Name, true)
                            : QFileDialog::getSaveFileName(this, QString(), Name,
                                                           u"SQLファイル(*.sql);;すべてのファイル(*.*)"_qs);
    } else {
        // Only an existing folder is used as the starting point; otherwise the start is left
        // empty.
        const QString Start = QFileInfo(txtDir->text()).isDir() ? txtDir->text() : QString();
        Chosen = BrowseHook ? BrowseHook(Start, false)
                            : QFileDialog::getExistingDirectory(this, u"出力先を選択して下さい。"_qs, Start);
    }
    // An empty choice means cancel and keeps the present text. SaveControls adds a folder's
    // closing slash if it is missing.
    if (!Chosen.isEmpty()) txtDir->setText(Chosen);
}

void TfrmScriptOption::btnNameTableClick() {
    if (!OwnerForm) return;
    // The name travels through GlobalScriptOption, not through Args: it is stored before the
    // window opens and read back afterwards. It therefore stays stored even if this dialog is then
    // cancelled.
    SetNameTableOf(GlobalScriptOption.NameTable, Database(), cmbNameTable->currentText());
    TkxOpenArgs Args;
    Args.Owner = OwnerForm;
    OpenRegisteredWindow(u"TfrmNameTable"_qs, Args);
    cmbNameTable->setEditText(NameTableOf(GlobalScriptOption.NameTable, Database()));
}

void TfrmScriptOption::btnOKClick() {
    const QString Name = cmbNameTable->currentText();
    // A disabled field is not checked, so with the one-file option on, OK needs no valid name
    // table.
    if (cmbNameTable->isEnabled() && !Name.isEmpty() && OwnerForm) {
        try {
            // Naming the four columns makes the server reject a missing table as well as one
            // without these columns; the error arrives as an EKxException.
            OwnerForm->OpenSQL(u"SELECT owner, object_name, object_type, script_name FROM "_qs +
                               QuoteIdentList(Name, false, u"."_qs));
            OwnerForm->OpenSQL(u"SELECT 1 WHERE false"_qs);
        } catch (const EKxException& E) {
            // Returning without accept() keeps the dialog open, with the focus on the name to be
            // corrected.
            ShowMsg(u"名前TBL名が無効です。\r\n"_qs + E.Message(), MB_ICONWARNING);
            cmbNameTable->setFocus();
            return;
        }
    }
    accept();
}

bool TfrmScriptOption::Execute() {
    LoadControls();
    if (ModalHook)
        ModalHook(this);
    else
        exec();
    // A dialog's result starts as Rejected, so a ModalHook that never accepts counts as cancel. A
    // hook that calls accept() directly bypasses the name table check in btnOKClick.
    if (result() != QDialog::Accepted) return false;
    SaveControls();
    return true;
}

bool TfrmScriptOption::ShowWindow(TfrmObject* AOwner, QString& ScriptPath, QString& NameTable) {
    TfrmScriptOption Dialog(AOwner, true);
    if (!Dialog.Execute()) return false;
    // Read only after SaveControls has run, so a folder already has its closing slash here.
    ScriptPath = Dialog.txtDir->text();
    NameTable = Dialog.cmbNameTable->currentText();
    return true;
}

bool TfrmScriptOption::ShowWindow() {
    // The null owner turns the name table controls off.
    TfrmScriptOption Dialog(nullptr, false);
    return Dialog.Execute();
}
