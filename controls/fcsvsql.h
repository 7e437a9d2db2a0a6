#pragma once
// The CSV output options: file name, encoding, line end, column titles, quoting and a fresh
// read. The dialog only collects and checks them; on OK they become the program's options, so
// the next output starts with the same choices. The caller writes the file.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TkxStrEdit;

// What the save dialog of the browse button is asked.
struct TCSVSaveDialogRequest {
    QString Title;
    QString Folder;    // initial folder
    QString FileName;  // proposed name, without folder
    QStringList Filters;
};
// Answers the chosen file's full name, or an empty text when the user cancelled.
using TCSVSaveDialogHook = std::function<QString(QWidget* Parent, const TCSVSaveDialogRequest& Request)>;
// The save dialog itself: asks before overwriting, resizable; empty when cancelled.
QString RunCSVSaveDialog(QWidget* Parent, const TCSVSaveDialogRequest& Request);

class TfrmCSVSQL : public QDialog {
    Q_OBJECT
public:
    // Loads the controls from GlobalOption; txtSaveFile gets CSVDir.
    explicit TfrmCSVSQL(QWidget* AOwner = nullptr);
    ~TfrmCSVSQL() override;

    // The help page of this dialog, also kept as the property "HelpContext".
    static constexpr int HelpContext = 51700;

    // The checked item of rdoQuotation: 0 every value, 1 text values, 2 where needed; -1 none.
    int QuotationIndex() const;
    void SetQuotationIndex(int Index);

    // Checks the name (stays open on a refusal) and stores the options, then ends with OK.
    void btnOkClick();
    // Browses for the file name through the save dialog.
    void btnSaveFileClick();
    void btnCancelClick();
    // Escape released after it was pressed in this window ends with Cancel.
    void FormKeyUp(int Key);

    // Replaces the save dialog (tests); an empty hook brings back QFileDialog.
    static void SetSaveDialogHook(TCSVSaveDialogHook Hook);

    QLabel* lblSaveFile;
    TkxStrEdit* txtSaveFile;
    QPushButton* btnSaveFile;
    QGroupBox* grpFileType;
    QComboBox* cmbEncoding;
    QComboBox* cmbLineBreak;
    QCheckBox* chkCSVHeader;
    QGroupBox* rdoQuotation;
    QCheckBox* chkRefresh;
    QPushButton* btnOk;
    QPushButton* btnCancel;

protected:
    void showEvent(QShowEvent* E) override;
    void keyPressEvent(QKeyEvent* E) override;
    void keyReleaseEvent(QKeyEvent* E) override;
    bool eventFilter(QObject* Watched, QEvent* E) override;

private:
    QButtonGroup* FQuotation;
    bool FEscapeDown = false;
    bool FPlaced = false;
};

// Path parts as the dialog reads a name: the folder is the text before the last "/" ("/" for
// a name right under the root, empty without any "/"); the file name is the text after it; the
// extension runs from the file name's last "." (empty without one).
QString CSVFolderPart(const QString& FileName);
QString CSVFileNamePart(const QString& FileName);
QString CSVExtension(const QString& FileName);
