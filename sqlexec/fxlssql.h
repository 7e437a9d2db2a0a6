#pragma once
// The workbook output options of a result: file, sheet, template, direction, start cell, titles
// and a fresh read. The dialog checks them and stores them in the program's options on OK; the
// data grid frame reads the controls afterwards and writes the workbook.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TkxComboBox;
class TkxNumEdit;
class TkxStrEdit;

// What a file dialog of the workbook output is asked.
struct TXlsFileDialogRequest {
    bool Save = true;  // a save dialog (asks before overwriting); else an open dialog (the file must exist)
    QString Title;
    QString Folder;    // initial folder
    QString FileName;  // proposed name, without folder
    QStringList Filters;
};
// Answers the chosen file's full name, or an empty text when the user cancelled.
using TXlsFileDialogHook = std::function<QString(QWidget* Parent, const TXlsFileDialogRequest& Request)>;

class TfrmXlsSQL : public QDialog {
    Q_OBJECT
public:
    // Loads the controls from GlobalOption.
    explicit TfrmXlsSQL(QWidget* AOwner = nullptr);
    ~TfrmXlsSQL() override;

    static constexpr int HelpContext = 21400;
    // The rows txtRow takes.
    static constexpr int MaxStartRow = 65536;

    // 0 records downwards, 1 records across; -1 none checked.
    int ExcelModeIndex() const;
    void SetExcelModeIndex(int Index);

    void btnSaveFileClick();
    void btnFormFileClick();
    // Checks the row, the template and the file (stays open on a refusal), stores the options
    // and ends with OK.
    void btnOkClick();
    void btnCancelClick();

    // The file dialogs of this dialog and of the frame's plain save dialog.
    static QString AskFileName(QWidget* Parent, const TXlsFileDialogRequest& Request);
    // Replaces the file dialogs (tests); an empty hook brings back QFileDialog.
    static void SetFileDialogHook(TXlsFileDialogHook Hook);
    // The workbook filter (GlobalExcelFilter) and all files, as the file dialogs show them.
    static QStringList ExcelFilters();
    // Why a name ending in ".xls" is refused.
    static QString XlsRefusal();

    QLabel* lblSaveFile;
    TkxStrEdit* txtSaveFile;
    QPushButton* btnSaveFile;
    QLabel* lblSheet;
    TkxStrEdit* txtSheet;
    QLabel* lblFormFile;
    TkxStrEdit* txtFormFile;
    QPushButton* btnFormFile;
    QGroupBox* rdoExcel;
    QGroupBox* grpHomePosition;
    QLabel* lblColumn;
    TkxComboBox* cmbColumn;
    QLabel* lblRow;
    TkxNumEdit* txtRow;
    QCheckBox* chkRefresh;
    QCheckBox* chkExcelHeader;
    QPushButton* btnOk;
    QPushButton* btnCancel;

protected:
    void showEvent(QShowEvent* E) override;

private:
    QButtonGroup* FMode;
    bool FPlaced = false;
};

// The sheet column name of a 0-based index: "A" … "Z", "AA" … .
QString SheetColumnName(int Index);
