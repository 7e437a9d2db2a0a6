#pragma once
// The main window: an MDI frame that holds the connection and child windows.

#include <QMainWindow>

class QMdiArea;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    QMdiArea* mdiArea() const { return FMdiArea; }

private:
    QMdiArea* FMdiArea;
};

// The one main window; set while it exists.
extern TfrmMain* frmMain;
