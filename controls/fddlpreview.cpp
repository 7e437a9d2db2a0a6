/*
 * Shows SQL statements in a read-only editor, where the user confirms them, cancels or saves them
 * to a file. ShowWindow drives the dialog: Prepare fills it, the modal loop runs, and on
 * acceptance Lines hands the statements back. Saving also goes through Lines, so the file and the
 * accepted statements come from the same editor text. The file name comes from a replaceable
 * routine held in one process-wide slot. Lines depends on the count that Prepare stores, so
 * Prepare has to run first.
 */
#include "controls/fddlpreview.h"

#include "controls/kxeditorsettings.h"
#include "controls/kxmemo.h"
#include "controls/kxstdctl.h"
#include "core/kxmainintf.h"
#include "core/kxreg.h"
#include "core/kxsub_env.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "platform/encoding/encoding.h"
#include "platform/inifile/fileerror.h"
#include "platform/ui/application.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/msgbox.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString PreviewKey = u"GUI\\SQLPREVIEW"_s;
const QString DefragName = u"インデックスの断片化解消"_s;

QString FileDialogName(QWidget* Parent, const QString& ProposedName) {
    QFileDialog Dialog(Parent, u"SQL文の保存"_s);
    Dialog.setAcceptMode(QFileDialog::AcceptSave);
    Dialog.setFileMode(QFileDialog::AnyFile);
    Dialog.setNameFilters({u"SQLファイル(*.sql)"_s, u"すべてのファイル(*.*)"_s});
    Dialog.setDefaultSuffix(u"sql"_s);
    Dialog.selectFile(ProposedName);
    // The second test guards constFirst(), which must not be called on an empty list. Both ways
    // out give the empty name that SaveClick takes as cancelled.
    if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty()) return QString();
    return Dialog.selectedFiles().constFirst();
}

TDDLSaveFileProc& SaveFileProc() {
    // Set up on the first call, so the slot already holds a working routine whichever function
    // reaches it first.
    static TDDLSaveFileProc Proc = FileDialogName;
    return Proc;
}

}  // namespace

TDDLSaveFileProc SetDDLSaveFileProc(TDDLSaveFileProc Proc) {
    TDDLSaveFileProc Old = std::move(SaveFileProc());
    // The move above leaves the slot in an unspecified state, so it has to be refilled at once.
    // Putting the file dialog in place of an empty routine keeps the slot callable, and SaveClick
    // calls it without a test.
    SaveFileProc() = Proc ? std::move(Proc) : TDDLSaveFileProc(FileDialogName);
    return Old;
}

TfrmDDLPreview::TfrmDDLPreview(QWidget* Owner)
    : QDialog(Owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint) {
    setObjectName(u"frmDDLPreview"_s);
    setProperty("HelpContext", 50800);
    resize(640, 480);

    txtLog = new TkxMemo(this, this);
    txtLog->setObjectName(u"txtLog"_s);
    txtLog->SetReadOnly(true);
    txtLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    chkModifySource = new TkxCheckBox(this);
    chkModifySource->setObjectName(u"chkModifySource"_s);
    chkModifySource->setText(u"ソースを変更可能にする"_s);
    chkModifySource->hide();
    btnOK = new QPushButton(u"開始(&E)"_s, this);
    btnOK->setObjectName(u"btnOK"_s);
    btnSave = new QPushButton(u"&SQL出力"_s, this);
    btnSave->setObjectName(u"btnSave"_s);
    btnCancel = new QPushButton(u"キャンセル"_s, this);
    btnCancel->setObjectName(u"btnCancel"_s);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // one of them and start the statements.
    for (QPushButton* B : {btnOK, btnSave, btnCancel}) B->setAutoDefault(false);

    auto* Bottom = new QHBoxLayout;
    Bottom->setContentsMargins(0, 0, 0, 0);
    Bottom->addWidget(chkModifySource);
    Bottom->addStretch(1);
    Bottom->addWidget(btnOK);
    Bottom->addWidget(btnSave);
    Bottom->addWidget(btnCancel);
    Bottom->addStretch(1);

    auto* Main = new QVBoxLayout(this);
    Main->setContentsMargins(5, 5, 5, 5);
    Main->setSpacing(5);
    Main->addWidget(txtLog, 1);
    Main->addLayout(Bottom);
    setTabOrder(btnOK, btnSave);
    setTabOrder(btnSave, btnCancel);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSave, &QPushButton::clicked, this, [this] { SaveClick(); });
}

void TfrmDDLPreview::Prepare(const QStringList& ASQL, const QString& Schema, const QString& ObjName) {
    FSchema = Schema;
    FObjName = ObjName;
    if (GlobalMainWindow && GlobalMainWindow->imgMain()) setWindowIcon(GlobalMainWindow->imgMain()->Icon(10));
    // Tested before the schema, because this name is a task and not an object: its caption leaves
    // out any schema given.
    if (ObjName == DefragName)
        setWindowTitle(ObjName + u"を実行"_s);
    else if (!Schema.isEmpty())
        setWindowTitle(Schema + u"."_s + ObjName + u" のコンパイル"_s);
    else
        setWindowTitle(ObjName + u" のコンパイル"_s);
    LoadPlacement();
    ApplyEditorSettings(txtLog);
    // Joined text cannot tell an empty list from a list holding one empty line, as both give an
    // empty string. Lines() uses this count to separate them.
    FGivenCount = int(ASQL.size());
    txtLog->Lines.SetText(ASQL.join(u"\r\n"_s));
    txtLog->SetModified(false);
}

QStringList TfrmDDLPreview::Lines() const {
    const QString Text = txtLog->Lines.Text();
    // With a count of 0 the result is an empty list; with a count of 1 the split below turns the
    // same empty text into one empty row.
    if (Text.isEmpty() && FGivenCount == 0) return {};
    // Rows joined by CR LF: a given last line that is empty comes back as the empty last row.
    return Text.split(u"\r\n"_s);
}

QString TfrmDDLPreview::ProposedFileName() const {
    // The task caption would make a poor file name, so "script" replaces it. Schema "public" with
    // object "t1" gives "public.t1.sql"; the task without a schema gives "script.sql".
    const QString Name = FObjName == DefragName ? u"script"_s : FObjName;
    return (FSchema.isEmpty() ? Name : FSchema + u"."_s + Name) + u".sql"_s;
}

void TfrmDDLPreview::SaveToFile(const QString& FileName) const {
    QString Text;
    for (const QString& Line : Lines()) Text += Line + u"\r\n"_s;
    // Encoded before the file is opened, so an exception raised here leaves the disk untouched.
    const QByteArray Content = TEncoding::EncodeText(Text, GetFileEncoding());
    QSaveFile F(FileName);
    if (!F.open(QIODevice::WriteOnly)) throw EFileError(EFileError::foWrite, FileName, F.errorString());
    // QSaveFile writes to a temporary file and replaces the target only in commit(). A short write
    // skips the commit, and the destructor then discards the temporary file.
    if (F.write(Content) != Content.size() || !F.commit())
        throw EFileError(EFileError::foWrite, FileName, F.errorString());
}

void TfrmDDLPreview::SaveClick() {
    const QString FileName = SaveFileProc()(this, ProposedFileName());
    if (FileName.isEmpty()) return;
    // Runs inside a Qt slot, and exceptions must not travel through Qt's signal delivery. EAbort
    // ends the save silently, anything else is shown, and both leave the dialog open without the
    // success message.
    try {
        SaveToFile(FileName);
    } catch (const EAbort&) {
        return;
    } catch (...) {
        ShowException(std::current_exception());
        return;
    }
    ShowMsg(u"SQL文の保存が完了しました。"_s, MB_OK | MB_ICONINFORMATION);
}

void TfrmDDLPreview::LoadPlacement() {
    LoadFormPlacement(this, PreviewKey);
}

void TfrmDDLPreview::SavePlacement() const {
    SaveFormPlacement(this, PreviewKey);
}

bool TfrmDDLPreview::ShowWindow(QStringList& ASQL, const QString& Schema, const QString& ObjName) {
    if (!GlobalOption.ShowDDL) return true;
    TfrmDDLPreview Form(GlobalMainWindow ? GlobalMainWindow->Form() : nullptr);
    Form.Prepare(ASQL, Schema, ObjName);
    const bool Result = Form.exec() == QDialog::Accepted;
    // Must be read while Form still exists; the caller's list changes on this path only.
    if (Result) ASQL = Form.Lines();
    Form.SavePlacement();
    return Result;
}
