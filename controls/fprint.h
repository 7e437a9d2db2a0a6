#pragma once
// The print dialog, and the layout that puts texts on the pages of the main window's print
// job. A window that prints calls ShowWindow with a title and its print procedure, which draws
// the job: BeginPrint, one PrintSource per text, EndPrint (in every case).

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;
class TkxNumEdit;

// An up-down beside a number edit: its position is the edit's value held to the range, and
// its arrows step the edit's text.
class TkxUpDown : public QWidget {
    Q_OBJECT
public:
    TkxUpDown(TkxNumEdit* Buddy, QWidget* Parent);

    int Min() const { return FMin; }
    int Max() const { return FMax; }
    void SetRange(int Min, int Max);
    int Position() const;
    void SetPosition(int Value);

    QToolButton* btnUp;
    QToolButton* btnDown;

private:
    TkxNumEdit* FBuddy;
    int FMin = 0, FMax = 100;
};

// Asks for the file the PDF entry writes; an empty answer cancels the print.
using TPrintFileNameHook = std::function<QString(QWidget* Parent, const QString& DocName)>;

class TfrmPrint : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 20400;

    // The dialog, and the preview it may show, until the user prints or leaves; PrintProc
    // draws the job each time it is needed. Nothing happens without a PrintProc.
    static void ShowWindow(const QString& Title, const std::function<void()>& PrintProc);
    // Opens the job with its first page.
    static void BeginPrint();
    static void EndPrint();
    // Source laid out on pages headed by Title and footed by the page number; with
    // ResetPageNumber this text's pages count from 1 again.
    static void PrintSource(const QString& Title, const QStringList& Source, bool ResetPageNumber);

    // Replaces the PDF file dialog (tests); an empty hook brings back QFileDialog.
    static void SetPrintFileNameHook(TPrintFileNameHook Hook);

    // 0 portrait, 1 landscape.
    int OrientationIndex() const;
    void SetOrientationIndex(int Index);

    void btnOkClick();
    void btnPreviewClick();
    void btnPropertyClick();
    void btnHelpClick();
    void cmbPrinterNameSelect();
    void grpOrientationClick();

    QGroupBox* grpPrinter;
    QComboBox* cmbPrinterName;
    QPushButton* btnProperty;
    QGroupBox* grpRange;
    QRadioButton* rdoRangeAll;
    QRadioButton* rdoRangeSelect;
    TkxNumEdit* txtRangeFrom;
    QLabel* lblRange;
    TkxNumEdit* txtRangeTo;
    QGroupBox* grpCopies;
    TkxNumEdit* txtCopies;
    TkxUpDown* btnCopies;
    QCheckBox* chkCollate;
    QGroupBox* grpOrientation;
    QGroupBox* grpFont;
    QListWidget* lstFontName;
    TkxNumEdit* txtFontSize;
    QGroupBox* grpMargin;
    TkxNumEdit* txtTopMargin;
    TkxNumEdit* txtBottomMargin;
    TkxNumEdit* txtLeftMargin;
    TkxNumEdit* txtRightMargin;
    TkxUpDown* btnTopMargin;
    TkxUpDown* btnBottomMargin;
    TkxUpDown* btnLeftMargin;
    TkxUpDown* btnRightMargin;
    QPushButton* btnOk;
    QPushButton* btnPreview;
    QPushButton* btnCancel;
    QPushButton* btnHelp;

private:
    explicit TfrmPrint(QWidget* AOwner);

    void ApplyPrinter();
    void LoadOptions();
    void ApplySettings();
    void StoreOptions();
    void PrintPages();
    void UpdateCollate();
    void UpdateRange();

    QString FTitle;
    QButtonGroup* FOrientation;
};
