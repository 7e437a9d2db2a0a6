/*
 * Builds a real QMainWindow whose widgets, menu and actions are what callers of the main-window
 * interface get back. The constructor assembles them and only then publishes the window in
 * GlobalMainWindow; the destructor withdraws it. Connection windows travel as item data of the
 * combo: AddConnection stores them and CurrentForm looks up the selected one.
 */
#include "fakemainwindow.h"

#include <QAction>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabBar>
#include <QVBoxLayout>

#include <utility>

#include "controls/kxprinter.h"
#include "controls/kxCommonData.h"
#include "controls/kximages.h"
#include "platform/ui/mdi.h"

namespace kxtest {

TFakeMainWindow::TFakeMainWindow(QWidget* Parent)
    : QMainWindow(Parent),
      FMdiArea(new QMdiArea),
      FDBName(new QComboBox),
      FPopEditor(new QMenu(this)),
      FTaskBar(new QTabBar) {
    setObjectName(u"frmMain"_qs);
    FDBName->setObjectName(u"cmbDBName"_qs);
    FPopEditor->setObjectName(u"popEditor"_qs);
    FTaskBar->setObjectName(u"pagTaskBar"_qs);
    auto* central = new QWidget;
    // The combo, the MDI area and the task bar were made without a parent; the layout hands them
    // to central, which the window owns.
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(FDBName);
    layout->addWidget(FMdiArea, 1);
    layout->addWidget(FTaskBar);
    setCentralWidget(central);

    AddAction(u"actEditFind"_qs, QKeySequence(Qt::CTRL | Qt::Key_F));
    AddAction(u"actEditFindNext"_qs, QKeySequence(Qt::Key_F3));
    AddAction(u"actNew"_qs, QKeySequence(Qt::CTRL | Qt::Key_N));
    AddAction(u"actEditDelete"_qs, QKeySequence(Qt::Key_Delete));
    AddAction(u"actDelete"_qs, QKeySequence(Qt::Key_Delete));
    AddAction(u"actViewSQL"_qs, QKeySequence(Qt::CTRL | Qt::Key_S));
    AddAction(u"actOpenDataTop"_qs, QKeySequence(Qt::Key_PageDown));
    AddAction(u"actEditJump"_qs);

    GlobalMainWindow = this;
    // An existing registry is left alone, and the flag keeps the destructor from deleting one made
    // elsewhere.
    if (!ConnectionManager) {
        ConnectionManager = new TkxConnectionManager;
        FOwnsRegistry = true;
    }
}

TFakeMainWindow::~TFakeMainWindow() {
    // A window made later may have taken the global over, so it is cleared only while it still
    // points here.
    if (GlobalMainWindow == this) GlobalMainWindow = nullptr;
    if (FOwnsRegistry) delete std::exchange(ConnectionManager, nullptr);
}

QAction* TFakeMainWindow::AddAction(const QString& Name, const QKeySequence& Key) {
    // For a new name take() gives nullptr, which delete ignores; for a known one, pointers to the
    // old action become invalid.
    delete FActions.take(Name);
    auto* action = new QAction(Name, this);
    action->setObjectName(Name);
    action->setShortcut(Key);
    addAction(action);
    FActions.insert(Name, action);
    return action;
}

QMdiSubWindow* TFakeMainWindow::AddChild(QWidget* Form) {
    QMdiSubWindow* sub = FMdiArea->addSubWindow(Form);
    sub->show();
    return sub;
}

void TFakeMainWindow::AddConnection(TfrmObjectIntf* Window, const QString& Caption) {
    // Qt selects the first item put into an empty combo by itself; later items leave the selection
    // alone.
    FDBName->addItem(Caption, ConnectionItemData(Window));
}

QWidget* TFakeMainWindow::Form() {
    return this;
}

QList<QWidget*> TFakeMainWindow::MDIChildren() {
    return MdiChildForms(FMdiArea);
}

QWidget* TFakeMainWindow::FindWindow(const QMetaObject* AClass, const QString& ACaption, bool ShowWindow) {
    return FindMdiChild(FMdiArea, AClass, ACaption, ShowWindow);
}

TfrmObjectIntf* TFakeMainWindow::CurrentForm() {
    return ConnectionWindowOfItem(FDBName, FDBName->currentIndex());
}

QComboBox* TFakeMainWindow::cmbDBName() {
    return FDBName;
}
TkxMemoProp& TFakeMainWindow::prpEditor() {
    return FEditor;
}
QMenu* TFakeMainWindow::popEditor() {
    return FPopEditor;
}
QAction* TFakeMainWindow::Action(const QString& Name) {
    // An unknown name gives nullptr.
    return FActions.value(Name);
}
QTabBar* TFakeMainWindow::pagTaskBar() {
    return FTaskBar;
}
const TImageList* TFakeMainWindow::imgMain() {
    return &ObjectImages();
}
const TImageList* TFakeMainWindow::imgButton() {
    return nullptr;
}

TkxPrintdata& TFakeMainWindow::prtData() {
    // Made on the first call, then kept for later ones.
    if (!FPrintData) FPrintData = std::make_unique<TkxPrintdata>();
    return *FPrintData;
}

}  // namespace kxtest
