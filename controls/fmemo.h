#pragma once
// TfrmMemo: the modal dialog "文字列の編集" in which one long text value is read or edited,
// with a NULL box for data-grid fields and a JSON layout button for json and jsonb columns.

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QPushButton;
class TMemoEditor;

// Shows the dialog's JSON button. The data grid sets it right before opening the dialog for a
// json or jsonb field and clears it afterwards; the dialog only reads it.
extern bool GlobalJsonColumn;

// Text laid out as JSON: CR LF pairs are dropped first; then, outside strings, blanks are
// dropped, every member and array element goes on its own line (CR LF), indented by four
// blanks per level, and a blank follows every ":". Inside a string a backslash escapes the
// next character. Nothing is checked: text that is not JSON is laid out by the same rules.
QString JsonShaping(const QString& Text);

class TfrmMemo : public QDialog {
    Q_OBJECT
public:
    // Modal results.
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    // Shows AComment for editing; returns mrOk or mrCancel (also for the close button). Only
    // on OK are AComment (with the line ends it came with) and io_bNull written back.
    // i_bNullShow shows the NULL box; i_bReadOnly disables OK. The placement is read from and
    // written to GUI\COMMENT.
    static int ShowWindow(QString& AComment, bool& io_bNull, bool i_bNullShow, bool i_bReadOnly);

    // The dialog before it is shown: its controls, no text, no placement.
    explicit TfrmMemo(QWidget* Owner);

    // Everything ShowWindow does before the modal loop: OK state, placement, editor settings,
    // text, NULL box and JSON button.
    void Prepare(const QString& AComment, bool io_bNull, bool i_bNullShow, bool i_bReadOnly);
    // The value given to Prepare while the editor holds what Prepare put in; else the editor's
    // text with the line ends of that value.
    QString Comment() const;
    // Writes Left, Top, Width and Height to GUI\COMMENT.
    void SavePlacement() const;

    TMemoEditor* txtComment;
    QCheckBox* chkNull;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QPushButton* btnJsonShaping;

protected:
    bool event(QEvent* E) override;

private:
    void LoadPlacement();

    QString FValue;  // as given to Prepare
    QString FShown;  // as put into the editor
    bool FValueHasCR = false;
};
