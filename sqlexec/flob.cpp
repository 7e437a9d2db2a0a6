/*
 * Shows one long or binary field value in a modal dialog as text, a picture, a hex dump or a file,
 * and hands the edited bytes back to the caller. ShowWindow reads the field, Prepare fills the
 * form, and after OK the new bytes are copied out. FValue is the single source, and the pages are
 * views of it that are refilled when shown while their stale flag is set. Typed text lives only in
 * the memo until CommitText encodes it into FValue, so code that saves, accepts or shows another
 * page calls CommitText first. The free functions at the top classify, decode and dump bytes
 * without needing the form.
 */
#include "sqlexec/flob.h"

#include <QBuffer>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QShortcut>
#include <QStringDecoder>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>

#include "controls/kxeditorsettings.h"
#include "controls/kxhhelp.h"
#include "controls/kxmemo.h"
#include "core/kxmainintf.h"
#include "core/kxreg.h"
#include "core/kxsub_env.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "platform/db/fdquery.h"
#include "platform/encoding/encoding.h"
#include "platform/exception.h"
#include "platform/inifile/fileerror.h"
#include "platform/ui/help.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/waitcursor.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// LoadSize and SaveSize both pass this through SettingsKeyPath; they have to agree on it, or a
// saved size is not found again.
const QString SizeKey = u"GUI\\MEMO"_s;
const QString AllFilesFilter = u"すべてのファイル(*.*)"_s;

// Blank as the text page judges it: nothing but characters up to U+0020.
bool IsBlankText(const QString& S) {
    for (QChar C : S)
        if (C.unicode() > 0x20) return false;
    // An empty string ends here too, so a decoder that produced nothing counts as blank.
    return true;
}

// Removes the preamble once and only at the start: EF BB BF 41 becomes 41, while the same three
// bytes further in stay part of the value.
QByteArray WithoutPreamble(const QByteArray& Value, const QByteArray& Preamble) {
    return !Preamble.isEmpty() && Value.startsWith(Preamble) ? Value.mid(Preamble.size()) : Value;
}

// Strict: an invalid sequence gives no text.
bool DecodeUtf8(const QByteArray& Value, QString& Text) {
    // Stateless makes a sequence cut off at the end of the value an error at once, instead of
    // being held back for a next chunk.
    QStringDecoder Decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    // The decoder's call only yields a proxy; the conversion runs when it is assigned to the
    // QString. Asking hasError() before this line would report nothing.
    Text = Decoder(WithoutPreamble(Value, "\xEF\xBB\xBF"));
    if (Decoder.hasError()) Text.clear();
    return !Decoder.hasError();
}

// Gives one character per byte, with "?" for each byte from 0x80 up: 41 E3 42 becomes "A?B". The
// unsigned cast matters because char may be signed, and such bytes would then compare as negative.
QString DecodeAscii(const QByteArray& Value) {
    QString R;
    R.reserve(Value.size());
    for (char C : Value) R += static_cast<unsigned char>(C) < 0x80 ? QChar(C) : QChar(u'?');
    return R;
}

// Unlike DecodeUtf8 this does not report malformed input; LobValueText judges the result only by
// whether it is blank.
QString DecodeUtf16(const QByteArray& Value, bool BigEndian) {
    QStringDecoder Decoder(BigEndian ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE,
                           QStringConverter::Flag::Stateless);
    return Decoder(WithoutPreamble(Value, BigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE")));
}

// A function-local static is built on first use, so it exists whenever it is asked for. The
// reference lets SetFileDialogProc replace it, and the replacement holds for all TfrmLob dialogs
// of the process.
TLobFileDialogProc& FileDialogProc() {
    static TLobFileDialogProc Proc;
    return Proc;
}

// An empty result means that nothing was chosen, and both callers then stop without a message. A
// replacement proc has to keep to that.
QString RunFileDialog(QWidget* Parent, bool Save, const QString& DefaultSuffix) {
    if (const TLobFileDialogProc& Proc = FileDialogProc()) return Proc(Parent, Save, DefaultSuffix);
    QFileDialog Dialog(Parent);
    Dialog.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    Dialog.setFileMode(Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    Dialog.setNameFilter(AllFilesFilter);
    Dialog.setSizeGripEnabled(true);
    // The dialog adds the suffix before its overwrite question, so the question is about the
    // file that is written.
    if (Save) Dialog.setDefaultSuffix(DefaultSuffix);
    if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty()) return QString();
    return Dialog.selectedFiles().constFirst();
}

}  // namespace

// ---- Pure parts

QString LobPictureKindOfFormat(const QByteArray& Format) {
    // Different spellings of a format end in one kind: "jpeg" and "jpg" both give "JPG". The kind
    // matters beyond display, since its lower-cased form becomes the suffix of a saved file.
    const QByteArray F = Format.toLower();
    if (F == "bmp" || F == "dib") return u"BMP"_s;
    if (F == "png") return u"PNG"_s;
    if (F == "jpg" || F == "jpeg") return u"JPG"_s;
    if (F == "gif") return u"GIF"_s;
    if (F == "tif" || F == "tiff") return u"TIF"_s;
    if (F == "jxr" || F == "wdp" || F == "hdp") return u"WMPHOTO"_s;
    return u"OTHER"_s;
}

QString LobPictureKind(const QByteArray& Value, QImage* Image) {
    // Reset first and filled only on success, so every "UNKNOWN" leaves the caller with a null
    // image, even where a text-like format did decode.
    if (Image) *Image = QImage();
    if (Value.isEmpty()) return u"UNKNOWN"_s;
    // The reader keeps a pointer to this buffer, so it is declared first and outlives the reader.
    QBuffer Buffer;
    Buffer.setData(Value);
    Buffer.open(QIODevice::ReadOnly);
    QImageReader Reader(&Buffer);
    Reader.setDecideFormatFromContent(true);
    // The limit is in megabytes of decoded image. A picture that needs more fails in read() and
    // counts as "UNKNOWN", which leaves the value to the text and binary pages.
    Reader.setAllocationLimit(LobImageAllocationLimitMB);
    const QByteArray Format = Reader.format().toLower();  // before reading moves the device on
    QImage Decoded;
    // A recognised header is not enough: the picture must also decode, because the image page
    // shows the decoded result.
    if (Format.isEmpty() || !Reader.read(&Decoded) || Decoded.isNull()) return u"UNKNOWN"_s;
    // Formats written as text are taken for text, not for pictures.
    if (Format == "xpm" || Format == "xbm" || Format == "svg" || Format == "svgz") return u"UNKNOWN"_s;
    // The second byte tells the variants of this family apart: P1 to P3 write their pixels as
    // text, P4 to P6 as binary. A value starting with "P3" is therefore "UNKNOWN", while a
    // decodable "P6" value goes on to "OTHER".
    if ((Format == "pbm" || Format == "pgm" || Format == "ppm") && Value.size() > 1 && Value.at(1) >= '1' &&
        Value.at(1) <= '3')
        return u"UNKNOWN"_s;
    if (Image) *Image = Decoded;
    return LobPictureKindOfFormat(Format);
}

QString LobValueText(const QByteArray& Value) {
    QString Utf8;
    if (DecodeUtf8(Value, Utf8)) return Utf8;  // blanks included: they are what the value holds
    // The order is the order of preference. The bytes 82 A0 are not valid UTF-8, since 82 cannot
    // start a sequence, so the ANSI reading is tried first and returned unless it is blank.
    const QString Candidates[] = {
        TEncoding::ANSI()->GetString(Value),
        DecodeUtf16(Value, true),
        DecodeAscii(Value),
        DecodeUtf16(Value, false),
    };
    for (const QString& Text : Candidates)
        if (!IsBlankText(Text)) return Text;
    return Candidates[0];
}

QString LobHexDump(const QByteArray& Value) {
    static const char Digits[] = "0123456789ABCDEF";
    QString R;
    // Three characters per byte, plus a little for the line breaks. 32 bytes reserve 100
    // characters and use 96, so the string does not grow in the loop.
    R.reserve(Value.size() * 3 + Value.size() / 16 * 2);
    for (qsizetype I = 0; I < Value.size(); ++I) {
        // The separator goes before a byte, not after it, so nothing trails the last one. Index 16
        // starts the second line, index 17 follows it after a blank.
        if (I > 0) R += I % 16 == 0 ? u"\r\n"_s : u" "_s;
        // Without the unsigned type a byte such as FF could be negative and index outside Digits;
        // as 255 it gives 15 and 15, hence "FF".
        const auto B = static_cast<unsigned char>(Value.at(I));
        R += QChar(Digits[B >> 4]);
        R += QChar(Digits[B & 0xF]);
    }
    return R;
}

// "photo" of kind "PNG" becomes "photo.png", while "photo.dat" keeps its name. Qt's dialog has
// already been given the suffix; this also covers a replacement proc that ignores its
// DefaultSuffix.
QString LobSaveFileName(const QString& FileName, const QString& Kind) {
    if (Kind == u"UNKNOWN"_s || !QFileInfo(FileName).suffix().isEmpty()) return FileName;
    return FileName + u'.' + Kind.toLower();
}

// ---- TfrmLob

TLobFileDialogProc TfrmLob::SetFileDialogProc(TLobFileDialogProc Proc) {
    // Moving leaves the stored proc in an unspecified state, so the assignment that follows has to
    // come before any further use.
    TLobFileDialogProc Old = std::move(FileDialogProc());
    FileDialogProc() = std::move(Proc);
    return Old;
}

// Builds widgets and connections only; the form shows no value until Prepare is called. The
// widgets belong to their Qt parents, so nothing is deleted by hand.
TfrmLob::TfrmLob(QWidget* AOwner)
    : QDialog(AOwner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
    setObjectName(u"frmLob"_s);
    setWindowTitle(u"値の入力"_s);
    SetHelpContext(this, HelpContext);
    setSizeGripEnabled(true);
    resize(600, 450);
    // Without a main window or its image list the dialog simply keeps the default icon.
    if (GlobalMainWindow && GlobalMainWindow->imgMain()) setWindowIcon(GlobalMainWindow->imgMain()->Icon(86));

    auto NewButton = [this](const char* Name, const QString& Caption) {
        auto* B = new QPushButton(Caption, this);
        B->setObjectName(QString::fromLatin1(Name));
        B->setAutoDefault(false);  // Enter belongs to the editor
        return B;
    };

    pagData = new QTabWidget(this);
    pagData->setObjectName(u"pagData"_s);

    // The pages are created without a parent; addTab hands them to pagData, which then owns them.
    tabText = new QWidget;
    tabText->setObjectName(u"tabText"_s);
    txtData = new TkxMemo(tabText, this);
    txtData->setObjectName(u"txtData"_s);
    auto* TextLayout = new QVBoxLayout(tabText);
    TextLayout->setContentsMargins(0, 0, 0, 0);
    TextLayout->addWidget(txtData);

    tabImage = new QWidget;
    tabImage->setObjectName(u"tabImage"_s);
    btnClipCopy = NewButton("btnClipCopy", u"クリップボードに出力する"_s);
    btnImageOpen = NewButton("btnImageOpen", u"ファイルから開く"_s);
    btnImageSave = NewButton("btnImageSave", u"ファイルに保存"_s);
    scrImage = new QScrollArea(tabImage);
    scrImage->setObjectName(u"scrImage"_s);
    ImgBytes = new QLabel;
    ImgBytes->setObjectName(u"ImgBytes"_s);
    scrImage->setWidget(ImgBytes);
    auto* ImageButtons = new QHBoxLayout;
    ImageButtons->addWidget(btnClipCopy);
    ImageButtons->addWidget(btnImageOpen);
    ImageButtons->addWidget(btnImageSave);
    ImageButtons->addStretch(1);
    auto* ImageLayout = new QVBoxLayout(tabImage);
    ImageLayout->setContentsMargins(0, 0, 0, 0);
    ImageLayout->addLayout(ImageButtons);
    ImageLayout->addWidget(scrImage, 1);

    tabBinary = new QWidget;
    tabBinary->setObjectName(u"tabBinary"_s);
    txtBinary = new TkxMemo(tabBinary, this);
    txtBinary->setObjectName(u"txtBinary"_s);
    txtBinary->SetReadOnly(true);
    auto* BinaryLayout = new QVBoxLayout(tabBinary);
    BinaryLayout->setContentsMargins(0, 0, 0, 0);
    BinaryLayout->addWidget(txtBinary);

    tabOther = new QWidget;
    tabOther->setObjectName(u"tabOther"_s);
    btnSaveToFile = NewButton("btnSaveToFile", u"内容をファイルに保存"_s);
    btnLoadFromFile = NewButton("btnLoadFromFile", u"ファイルの内容をセット"_s);
    btnDataDelete = NewButton("btnDataDelete", u"内容を削除"_s);
    auto* OtherLayout = new QVBoxLayout(tabOther);
    OtherLayout->addWidget(new QLabel(u"特殊な形式のデータにつきましては、ファイルを中継し、"_s, tabOther));
    OtherLayout->addWidget(
        new QLabel(u"他のアプリケーションにて内容の確認・修正を行ってください。"_s, tabOther));
    for (QPushButton* B : {btnSaveToFile, btnLoadFromFile, btnDataDelete}) {
        auto* Row = new QHBoxLayout;
        Row->addWidget(B);
        Row->addStretch(1);
        OtherLayout->addLayout(Row);
    }
    OtherLayout->addStretch(1);

    pagData->addTab(tabText, u"文字列"_s);
    pagData->addTab(tabImage, u"画像"_s);
    pagData->addTab(tabBinary, u"バイナリ値"_s);
    pagData->addTab(tabOther, u"その他"_s);

    btnOk = NewButton("btnOk", u"OK"_s);
    btnCancel = NewButton("btnCancel", u"キャンセル"_s);
    btnHelp = NewButton("btnHelp", u"ヘルプ"_s);
    auto* Bottom = new QHBoxLayout;
    Bottom->addStretch(1);
    Bottom->addWidget(btnOk);
    Bottom->addWidget(btnCancel);
    Bottom->addWidget(btnHelp);

    auto* Main = new QVBoxLayout(this);
    Main->setContentsMargins(5, 5, 5, 5);
    Main->addWidget(pagData, 1);
    Main->addLayout(Bottom);

    connect(btnOk, &QPushButton::clicked, this, &TfrmLob::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Escape cancels also from inside the editors, which take the key for themselves.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, &TfrmLob::btnHelpClick);
    connect(btnDataDelete, &QPushButton::clicked, this, &TfrmLob::btnDataDeleteClick);
    connect(btnSaveToFile, &QPushButton::clicked, this, &TfrmLob::btnSaveToFileClick);
    connect(btnImageSave, &QPushButton::clicked, this, &TfrmLob::btnSaveToFileClick);
    connect(btnLoadFromFile, &QPushButton::clicked, this, &TfrmLob::btnLoadFromFileClick);
    connect(btnImageOpen, &QPushButton::clicked, this, &TfrmLob::btnLoadFromFileClick);
    connect(btnClipCopy, &QPushButton::clicked, this, &TfrmLob::btnClipCopyClick);
    // Connected after the tabs were added: the first addTab already changes the current page, and
    // the handler would otherwise run while the form is still being built.
    connect(pagData, &QTabWidget::currentChanged, this, &TfrmLob::pagDataChange);
}

// The current size serves as the default for a missing entry, which on a new form is the
// constructor's 600 by 450. Placing comes last because centring depends on the final size.
void TfrmLob::LoadSize() {
    TkxRegistry Reg;
    if (Reg.OpenKey(SettingsKeyPath(SizeKey), false))
        resize(Reg.GetInteger(u"Width"_s, width()), Reg.GetInteger(u"Height"_s, height()));
    PlaceForm(this, -1, -1);  // centred on the main window
}

void TfrmLob::SaveSize() const {
    // The size of a maximised or minimised window would come back as the normal size next time, so
    // the former entry is kept instead.
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    TkxRegistry Reg;
    Reg.OpenKey(SettingsKeyPath(SizeKey), true);
    Reg.WriteInteger(u"Width"_s, width());
    Reg.WriteInteger(u"Height"_s, height());
}

// The order counts: FReadOnly is set before ShowActivePage, which uses it to decide on drops, and
// FValue before ChoosePages, which classifies it. May be called again with another value.
void TfrmLob::Prepare(const QByteArray& Value, bool ReadOnly) {
    LoadSize();
    ApplyEditorSettings(txtData);
    ApplyEditorSettings(txtBinary);
    FReadOnly = ReadOnly;
    // Only the commands that change the value are switched off. Saving to a file and copying the
    // picture stay available for a read-only value.
    for (QPushButton* B : {btnOk, btnDataDelete, btnLoadFromFile, btnImageOpen}) B->setEnabled(!ReadOnly);
    txtData->SetReadOnly(ReadOnly);
    btnHelp->setEnabled(QFileInfo::exists(THTMLHelp::HelpFile()));
    FValue = Value;
    FSetNull = false;
    ChoosePages();
    ShowActivePage();
}

void TfrmLob::ChoosePages() {
    FKind = LobPictureKind(FValue, &FImage);
    // Taken from the loaded bytes and not from later edits, so CommitText keeps the line-end style
    // the value came with.
    FValueHasCR = FValue.contains('\r');
    FTextStale = FBinaryStale = FImageStale = true;
    const bool Picture = FKind != u"UNKNOWN"_s;
    // Hiding a tab or switching pages can emit currentChanged. The flag keeps pagDataChange from
    // filling a page that is only passed through; callers run ShowActivePage once afterwards.
    FChoosing = true;
    pagData->setTabVisible(pagData->indexOf(tabImage), Picture);
    pagData->setTabVisible(pagData->indexOf(tabText), !Picture);
    // A picture opens on its page. Otherwise an empty value opens on the text page, ready for
    // typing, and anything else on the dump.
    if (Picture)
        pagData->setCurrentWidget(tabImage);
    else
        pagData->setCurrentWidget(FValue.isEmpty() ? tabText : tabBinary);
    FChoosing = false;
}

void TfrmLob::pagDataChange() {
    if (!FChoosing) ShowActivePage();
}

void TfrmLob::CommitText() {
    // Text that was only looked at is not encoded again. A CP932 value confirmed without an edit
    // goes back byte for byte, while an edited one becomes UTF-8.
    if (!txtData->Modified()) return;
    QString Text = txtData->Lines.Text();
    // With no CR in the loaded value, "a", CR LF, "b" is stored as 61 0A 62. This also applies to
    // text typed into a value that was empty.
    if (!FValueHasCR) Text.replace(u"\r\n"_s, u"\n"_s);
    FValue = Text.toUtf8();
    FSetNull = false;
    txtData->setModified(false);
    // The text page keeps showing the edited text; the other pages follow the new value.
    FKind = LobPictureKind(FValue, &FImage);
    FBinaryStale = FImageStale = true;
}

void TfrmLob::ShowActivePage() {
    QWidget* Page = pagData->currentWidget();
    // Must come before the stale checks below, since committing an edit is what marks the dump and
    // the picture as outdated.
    if (Page != tabText) CommitText();
    setAcceptDrops(Page == tabImage && CanLoad());
    TkxWaitCursor Wait(crSQLWait);
    if (Page == tabText) {
        if (!FTextStale) return;
        txtData->Lines.SetText(LobValueText(FValue));
        // Undo could otherwise bring back the text of a former value, and a set modified flag
        // would make CommitText take the mere display for an edit.
        txtData->ClearUndo();
        txtData->setModified(false);
        FTextStale = false;
    } else if (Page == tabBinary) {
        if (!FBinaryStale) return;
        // 4999 bytes are dumped at once, 5000 raise the question. After a No the stale flag stays
        // set, so the question returns the next time the page is shown.
        if (FValue.size() >= DumpQuestionBytes &&
            ShowMsg(u"5000バイト以上ありますが表示しますか？"_s,
                    MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
            return;
        txtBinary->Lines.SetText(LobHexDump(FValue));
        txtBinary->ClearUndo();
        txtBinary->setModified(false);
        FBinaryStale = false;
    } else if (Page == tabImage) {
        if (!FImageStale) return;
        ImgBytes->setPixmap(FImage.isNull() ? QPixmap() : QPixmap::fromImage(FImage));
        // The scroll area does not resize its widget, so the label has to take the size of the new
        // picture itself.
        ImgBytes->adjustSize();
        FImageStale = false;
    }
}

void TfrmLob::btnOkClick() {
    // ShowWindow reads Value() once the modal loop ends, so a pending edit has to be in FValue by
    // then.
    CommitText();
    accept();
}

void TfrmLob::btnDataDeleteClick() {
    if (ShowMsg(u"列値に null をセットしますか？"_s, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    FValue.clear();
    // Text emptied by hand also yields zero bytes; this flag is what lets the caller tell NULL
    // from an empty value.
    FSetNull = true;
    txtData->setModified(false);
    accept();
}

void TfrmLob::btnSaveToFileClick() {
    // Brings a pending edit into the file, and refreshes FKind, from which the suffix is taken.
    CommitText();
    const QString Suffix = FKind == u"UNKNOWN"_s ? QString() : FKind.toLower();
    const QString Chosen = RunFileDialog(this, true, Suffix);
    if (Chosen.isEmpty()) return;
    const QString FileName = LobSaveFileName(Chosen, FKind);
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // or short write leaves an existing file as it was.
    QSaveFile File(FileName);
    if (!File.open(QIODevice::WriteOnly) || File.write(FValue) != FValue.size() || !File.commit()) {
        ShowMsg(EFileError(EFileError::foWrite, FileName, File.errorString()).Message(),
                MB_OK | MB_ICONERROR);
        return;
    }
    ShowMsg(u"ファイルに出力しました。"_s, MB_OK | MB_ICONINFORMATION);
}

void TfrmLob::btnLoadFromFileClick() {
    if (!CanLoad()) return;
    const QString FileName = RunFileDialog(this, false, QString());
    // Takes the same path as a dropped file, so both share the read check and the refresh of the
    // pages.
    if (!FileName.isEmpty()) DropFiles({FileName});
}

void TfrmLob::DropFiles(const QStringList& Files) {
    if (!CanLoad() || Files.isEmpty()) return;
    if (Files.size() > 1) {
        ShowMsg(u"ドロップするファイルは１個にしてください。"_s, MB_OK | MB_ICONERROR);
        return;
    }
    QFile File(Files.constFirst());
    QByteArray Bytes;
    if (File.open(QIODevice::ReadOnly)) Bytes = File.readAll();
    // readAll can return part of a file when reading fails, so the error state is asked before
    // FValue is touched. On failure the old value and any edit remain.
    if (!File.isOpen() || File.error() != QFileDevice::NoError) {
        ShowMsg(EFileError(EFileError::foRead, File.fileName(), File.errorString()).Message(),
                MB_OK | MB_ICONERROR);
        return;
    }
    FValue = Bytes;
    FSetNull = false;
    txtData->setModified(false);  // the file replaces any edit
    ShowMsg(u"ファイルからデータを読込みました。"_s, MB_OK | MB_ICONINFORMATION);
    // The new bytes may be of another kind, so the visible pages are chosen afresh and marked
    // stale before one is shown.
    ChoosePages();
    ShowActivePage();
}

void TfrmLob::btnClipCopyClick() {
    // Puts the decoded picture on the clipboard, not the bytes of the value.
    if (!FImage.isNull()) QGuiApplication::clipboard()->setImage(FImage);
}

void TfrmLob::btnHelpClick() {
    if (!HasApplicationHelpHandler()) {
        ShowMsg(u"ヘルプファイルを読込めませんでした。"_s, MB_OK | MB_ICONERROR);
        return;
    }
    // The help handler reports a page it cannot open.
    ApplicationHelpContext(HelpContext);
}

// ShowActivePage keeps acceptDrops() true only on the image page of a value that may be changed.
void TfrmLob::dragEnterEvent(QDragEnterEvent* E) {
    if (acceptDrops() && E->mimeData()->hasUrls())
        E->acceptProposedAction();
    else
        E->ignore();
}

void TfrmLob::dropEvent(QDropEvent* E) {
    QStringList Files;
    // Links that are not local files are skipped. If none remains, DropFiles gets an empty list
    // and returns silently.
    for (const QUrl& Url : E->mimeData()->urls())
        if (Url.isLocalFile()) Files << Url.toLocalFile();
    E->acceptProposedAction();
    DropFiles(Files);
}

bool TfrmLob::ShowWindow(QWidget* AOwner, TFDField* AField, QByteArray& AStream, bool ReadOnly,
                         bool* ASetNull) {
    if (ASetNull) *ASetNull = false;
    try {
        // Thrown so that a missing field ends in the same message as a failed read. Past the catch
        // AField is therefore known to be set.
        if (!AField) throw EKxException(u"no field"_s);
        AStream = AField->AsBytes();
    } catch (const std::exception&) {
        ShowMsg(u"LOB情報を取得出来ませんでした。\r\nデータを再取得して下さい。"_s, MB_OK | MB_ICONWARNING);
        return false;
    }
    if (!AOwner && GlobalMainWindow) AOwner = GlobalMainWindow->Form();
    TfrmLob Form(AOwner);
    Form.Prepare(AStream, ReadOnly || AField->ReadOnly());
    const bool Ok = Form.exec() == QDialog::Accepted;
    // Runs after Cancel as well, so a changed window size is remembered either way.
    Form.SaveSize();
    // After Cancel AStream holds the bytes read from the field, not the edit.
    if (!Ok) return false;
    AStream = Form.Value();
    if (ASetNull) *ASetNull = Form.SetNull();
    return true;
}
