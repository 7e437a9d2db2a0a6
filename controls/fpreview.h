#pragma once
// The print preview: the pages just drawn into the main window's print job, one at a time on
// a picture of the paper, with page turning and zoom. The main window is hidden meanwhile.

#include <QDialog>

#include <exception>
#include <memory>

class QAction;
class QPrinter;
class QPrintPreviewWidget;
class QToolBar;

class TfrmPreview : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 12100;

    // True when the user chose to print, false when the preview was left any other way.
    static bool ShowWindow();

    ~TfrmPreview() override;

    int Page() const { return FPage; }
    double Rate() const { return FRate; }

    void actPrintExecute();
    void actPrevPageExecute();
    void actNextPageExecute();
    void actZoomUpExecute();
    void actZoomDownExecute();
    void actExitExecute();

    QToolBar* tolCmd;
    QPrintPreviewWidget* scrPreview;
    QAction* actPrint;
    QAction* actPrevPage;
    QAction* actNextPage;
    QAction* actZoomUp;
    QAction* actZoomDown;
    QAction* actExit;

private:
    explicit TfrmPreview(QWidget* AOwner);

    // Draws the current page; what the drawing raised is raised here.
    void Render();
    void PaintPage(QPrinter* Printer);
    void UpdateActions();

    std::unique_ptr<QPrinter> FPrinter;
    int FPage = 1;
    double FRate = 1.0;
    std::exception_ptr FRenderError;
};
