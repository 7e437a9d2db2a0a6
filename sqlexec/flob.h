#pragma once
// TfrmLob: the modal dialog "値の入力" that shows and edits one long or binary value of a data
// grid: as text, as a picture, as a hexadecimal dump, or through a file. It works on a copy of
// the value only and never touches the database; the caller writes the result back.

#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class QTabWidget;
class TFDField;
class TkxMemo;

// Picture kinds: "BMP", "PNG", "JPG", "GIF", "TIF", "WMPHOTO", "OTHER" (a picture of another
// format), "UNKNOWN" (nothing decodes, also for an empty value). The whole value is decoded by
// Qt's image readers, within LobImageAllocationLimitMB.
inline constexpr int LobImageAllocationLimitMB = 256;
QString LobPictureKind(const QByteArray& Value, QImage* Image = nullptr);
// The kind of a reader's format name ("png", "jpeg", "tiff" …) of a picture that decoded.
QString LobPictureKindOfFormat(const QByteArray& Format);

// The value as text: UTF-8 when it is valid UTF-8; otherwise the first of CP932, UTF-16BE,
// ASCII and UTF-16LE whose text is not blank (blank: only characters up to U+0020). A valid
// UTF-8 value of blanks stays those blanks. Each encoding's own byte-order mark is skipped.
QString LobValueText(const QByteArray& Value);

// The dump of the binary page: 16 bytes a line, two upper-case hex digits each, one blank
// between; lines joined by CR LF, none after the last.
QString LobHexDump(const QByteArray& Value);

// The name a value is saved under: FileName with "." and the lower-cased kind appended when it
// has no extension and the kind is not "UNKNOWN".
QString LobSaveFileName(const QString& FileName, const QString& Kind);

// The open and save dialogs of the file buttons. Save: true for the save dialog; DefaultSuffix:
// what an extension-less name gets (empty for none). Answers the chosen file, or an empty text.
using TLobFileDialogProc = std::function<QString(QWidget* Parent, bool Save, const QString& DefaultSuffix)>;

class TfrmLob : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 10200;
    // Bytes from which the binary page asks before it dumps a value.
    static constexpr int DumpQuestionBytes = 5000;

    // Reads AField's value into AStream and shows the dialog modally. True when the user left
    // it with OK (AStream: the new value) or confirmed deleting the content (AStream empty and
    // *ASetNull true: the caller sets the field NULL); false otherwise. With ReadOnly, or a
    // read-only field, nothing can be changed. A value that cannot be read is reported and the
    // dialog is not shown (false).
    static bool ShowWindow(QWidget* AOwner, TFDField* AField, QByteArray& AStream, bool ReadOnly,
                           bool* ASetNull = nullptr);

    // Replaces the file dialogs (tests); an empty proc brings back QFileDialog. Returns the old one.
    static TLobFileDialogProc SetFileDialogProc(TLobFileDialogProc Proc);

    explicit TfrmLob(QWidget* AOwner = nullptr);

    // Everything ShowWindow does between reading the value and the modal loop: size, editor
    // settings, the read-only state, the pages and the active page.
    void Prepare(const QByteArray& Value, bool ReadOnly);
    // The value: after OK the one to hand back.
    const QByteArray& Value() const { return FValue; }
    bool SetNull() const { return FSetNull; }
    QString PictureKind() const { return FKind; }
    // Writes Width and Height to GUI\MEMO, only in the normal window state.
    void SaveSize() const;

    // Handlers.
    void btnOkClick();
    void btnDataDeleteClick();
    void btnSaveToFileClick();    // also btnImageSave
    void btnLoadFromFileClick();  // also btnImageOpen
    void btnClipCopyClick();
    void btnHelpClick();
    void pagDataChange();
    // Files dropped on the dialog: exactly one is loaded.
    void DropFiles(const QStringList& Files);

    QTabWidget* pagData;
    QWidget* tabText;
    QWidget* tabImage;
    QWidget* tabBinary;
    QWidget* tabOther;
    TkxMemo* txtData;
    TkxMemo* txtBinary;
    QPushButton* btnClipCopy;
    QPushButton* btnImageOpen;
    QPushButton* btnImageSave;
    QScrollArea* scrImage;
    QLabel* ImgBytes;
    QPushButton* btnSaveToFile;
    QPushButton* btnLoadFromFile;
    QPushButton* btnDataDelete;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QPushButton* btnHelp;

protected:
    void dragEnterEvent(QDragEnterEvent* E) override;
    void dropEvent(QDropEvent* E) override;

private:
    void LoadSize();
    // Recognises the picture and shows or hides the text and image pages.
    void ChoosePages();
    void ShowActivePage();
    // Edited text becomes the value (UTF-8, no byte-order mark, the value's line ends).
    void CommitText();
    bool CanLoad() const { return !FReadOnly; }

    QByteArray FValue;
    QString FKind = QStringLiteral("UNKNOWN");
    QImage FImage;
    bool FReadOnly = false;
    bool FSetNull = false;
    bool FValueHasCR = false;
    bool FTextStale = true;    // txtData does not show the value yet
    bool FBinaryStale = true;  // txtBinary does not show the value yet
    bool FImageStale = true;
    bool FChoosing = false;
};
