#pragma once
// TfrmScriptOption: the script output options, shown before every script run ("スクリプト出力",
// "開始") or as the plain options dialog ("スクリプト出力オプション", "OK").

#include <QDialog>
#include <QString>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TfrmObject;

class TfrmScriptOption : public QDialog {
    Q_OBJECT
public:
    // Before a run: on OK the options are stored, ScriptPath gets the output folder or file and
    // NameTable the connection database's name table; false leaves both untouched.
    static bool ShowWindow(TfrmObject* AOwner, QString& ScriptPath, QString& NameTable);
    // The options alone, without a connection.
    static bool ShowWindow();

    // Tests: run instead of the modal loop; the dialog's result is the answer.
    static inline std::function<void(TfrmScriptOption*)> ModalHook;
    // Tests: the browse dialogs. File is true for the one-file save dialog; returns the choice,
    // empty for cancel.
    static inline std::function<QString(const QString& Start, bool File)> BrowseHook;

    TfrmScriptOption(TfrmObject* AOwner, bool Run);

    void LoadControls();
    void SaveControls();

    TfrmObject* OwnerForm = nullptr;
    QLineEdit* txtDir;
    QPushButton* btnDialog;
    QCheckBox* chkOneScript;
    QCheckBox* chkDir;
    QCheckBox* chkSameName;
    QLabel* lblNameTable;
    QComboBox* cmbNameTable;
    QPushButton* btnNameTable;
    QGroupBox* grpOwner;
    QButtonGroup* rdoOwner;
    QCheckBox* chkIndex;
    QCheckBox* chkInsert;
    QGroupBox* grpInsert;
    QButtonGroup* rdoInsert;
    QCheckBox* chkStorage;
    QCheckBox* chkListViewCol;
    QCheckBox* chkGrant;
    QGroupBox* grpGrant;
    QButtonGroup* rdoGrant;
    QCheckBox* chkNullLine;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnHelp;

private:
    // Loads, runs the modal loop and on OK stores the controls.
    bool Execute();
    QString Database() const;
    void chkOneScriptClick();
    void chkInsertClick();
    void chkGrantClick();
    void cmbNameTableChange();
    void cmbNameTableDropDown();
    void btnDialogClick();
    void btnNameTableClick();
    void btnOKClick();
};
