#pragma once
// TfrmDDLPreview: the modal dialog that shows a definition window's statements before they run,
// and saves them as an SQL file.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QPushButton;
class TkxCheckBox;
class TkxMemo;

// The save dialog: returns the chosen file name, empty when the user cancelled. The default
// asks with a file dialog; tests replace it.
using TDDLSaveFileProc = std::function<QString(QWidget* Parent, const QString& ProposedName)>;
// An empty routine brings back the file dialog. Returns the routine installed before.
TDDLSaveFileProc SetDDLSaveFileProc(TDDLSaveFileProc Proc);

class TfrmDDLPreview : public QDialog {
    Q_OBJECT
public:
    // Shows ASQL for review. True when the statements may run: at once when the option ShowDDL
    // is off, else when the user pressed OK, which copies the shown lines back into ASQL. The
    // close box and Cancel give false and leave ASQL untouched.
    static bool ShowWindow(QStringList& ASQL, const QString& Schema, const QString& ObjName);

    // The dialog before it is shown: its controls, no text, no placement.
    explicit TfrmDDLPreview(QWidget* Owner);

    // Everything ShowWindow does before the modal loop: caption, placement, editor settings, text.
    void Prepare(const QStringList& ASQL, const QString& Schema, const QString& ObjName);
    // The editor's lines, as many as were given.
    QStringList Lines() const;
    // The file name the save dialog proposes.
    QString ProposedFileName() const;
    // Writes the lines to FileName in the option's file encoding, every line ended by CR LF;
    // the old file stays whole when the write fails (EFileError).
    void SaveToFile(const QString& FileName) const;
    // Writes Left, Top, Width and Height to GUI\SQLPREVIEW.
    void SavePlacement() const;

    TkxMemo* txtLog;
    QPushButton* btnOK;
    QPushButton* btnSave;
    QPushButton* btnCancel;
    TkxCheckBox* chkModifySource;

private:
    void LoadPlacement();
    void SaveClick();

    QString FSchema;
    QString FObjName;
    int FGivenCount = 0;
};
