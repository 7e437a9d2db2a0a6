#include "main/fmain.h"

#include <QApplication>
#include <QMdiArea>

TfrmMain* frmMain = nullptr;

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent), FMdiArea(new QMdiArea(this)) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QApplication::applicationDisplayName());
    FMdiArea->setObjectName(QStringLiteral("mdiMain"));
    setCentralWidget(FMdiArea);
    resize(1024, 768);
    frmMain = this;
}

TfrmMain::~TfrmMain() {
    if (frmMain == this) frmMain = nullptr;
}
