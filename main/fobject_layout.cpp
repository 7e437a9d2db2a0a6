// The connection window's controls, its actions of the tree menu, the keep-alive tick and the
// window layout under GUI\OBJECT.

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPalette>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "controls/kxCommonData.h"
#include "controls/kxcomctrls.h"
#include "controls/kxstdctl.h"
#include "core/kxmemoprop.h"
#include "core/kxreg.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_workspace.h"
#include "main/flogon.h"
#include "main/fmain.h"
#include "main/fmain_windows.h"
#include "main/fobject.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/exception.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/messages.h"
#include "platform/ui/msgbox.h"

namespace {

const QString ObjectKey = u"\\Software\\Maravel\\KXP24\\GUI\\OBJECT"_qs;
// Used for both sides of the splitter: the least width of the tree and the width LoadLayout
// reserves for the object pane.
constexpr int SplitterMinimum = 30;
// The tree's width before one was saved.
constexpr int DefaultTreeWidth = 200;

// A value that is missing or stored with another type gives Default instead of being read as a
// number.
int ReadInt(const TkxRegistry& Reg, const QString& Name, int Default) {
    return Reg.GetDataType(Name) == rdInteger ? Reg.ReadInteger(Name) : Default;
}

// The bar owns the button, so the returned pointer must not be deleted. Without an image list the
// button stays without an icon.
QToolButton* ToolButton(QToolBar* Bar, const QString& Name, const QString& Hint, int Image,
                        const TImageList* Images, bool Checkable) {
    auto* B = new QToolButton(Bar);
    B->setObjectName(Name);
    B->setToolTip(Hint);
    B->setCheckable(Checkable);
    B->setAutoRaise(true);
    if (Images) B->setIcon(Images->Icon(Image));
    Bar->addWidget(B);
    return B;
}

// The tree menu's commands that open a window of the connection: action, the main window's
// action of the same window (whose caption it takes), image and the window class.
struct TToolWindowAction {
    const char16_t* Name;
    const char16_t* MainAction;
    int Image;
    const char16_t* ClassName;
};

// The order of the rows is the order in the menu.
constexpr TToolWindowAction ToolWindowActions[] = {
    {u"actUser", u"actAdminUser", 2, u"TfrmUserList"},
    {u"actStorage", u"actAdminStorage", 69, u"TfrmStorage"},
    {u"actSession", u"actAdminSession", 5, u"TfrmSession"},
    {u"actLock", u"actAdminLock", 6, u"TfrmLock"},
    {u"actDatabase", u"actAdminDatabase", 1, u"TfrmDB"},
    {u"actPerform", u"actAdminPerform", 107, u"TfrmPerform"},
    {u"actDBLink", u"actAdminDBLink", 64, u"TfrmDBLinkList"},
    {u"actEventList", u"actAdminEventList", 130, u"TfrmEventList"},
};

}  // namespace

// Creates the widgets that the other methods here use without a null check, so it has to run
// before SetUpTreeAndList, SetConnectionColor and the layout methods. It also works without a main
// window; icons and the captions taken from there are then missing.
void TfrmObject::CreateControls() {
    const TImageList* Images = GlobalMainWindow ? GlobalMainWindow->imgMain() : nullptr;
    auto* Layout = new QHBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    spl1 = new QSplitter(Qt::Horizontal, this);
    spl1->setObjectName(u"spl1"_qs);
    // Together with the tree's minimum width this keeps a pane from being dragged shut.
    spl1->setChildrenCollapsible(false);
    Layout->addWidget(spl1);

    pnlTree = new QWidget(spl1);
    pnlTree->setObjectName(u"pnlTree"_qs);
    pnlTree->setMinimumWidth(SplitterMinimum);
    auto* TreeLayout = new QVBoxLayout(pnlTree);
    TreeLayout->setContentsMargins(0, 0, 0, 0);
    TreeLayout->setSpacing(1);
    auto* pnlTool = new QToolBar(pnlTree);
    pnlTool->setObjectName(u"pnlTool"_qs);
    pnlTool->setIconSize(QSize(16, 16));
    btnTree1 = ToolButton(pnlTool, u"btnTree1"_qs, u"スキーマ→オブジェクト順に表示"_qs, 75, Images, true);
    btnTree2 = ToolButton(pnlTool, u"btnTree2"_qs, u"オブジェクト→スキーマ順に表示"_qs, 76, Images, true);
    // Auto-exclusive buttons form a group within their parent. The two level buttons share that
    // parent but do not have the property, so they toggle independently.
    btnTree1->setAutoExclusive(true);
    btnTree2->setAutoExclusive(true);
    pnlTool->addSeparator();
    btnLevel0 = ToolButton(pnlTool, u"btnLevel0"_qs, u"データベース選択時にオブジェクト一覧を表示する"_qs, 94,
                           Images, true);
    btnLevel1 = ToolButton(pnlTool, u"btnLevel1"_qs, u"スキーマ選択時に従属オブジェクトを表示する"_qs, 95,
                           Images, true);
    auto* lblOwner = new QLabel(u"表示"_qs, pnlTool);
    lblOwner->setObjectName(u"lblOwner"_qs);
    pnlTool->addSeparator();
    pnlTool->addWidget(lblOwner);
    cmbTree = new TkxComboBox(pnlTool);
    cmbTree->setObjectName(u"cmbTree"_qs);
    cmbTree->SetStyle(TComboBoxStyle::csDropDownList);
    // The index of an entry is the value kept in Disp, for which SetUpTreeAndList accepts 0 to 2,
    // so the order of the entries must not change.
    cmbTree->addItems({u"すべてのスキーマ"_qs, u"ログインスキーマ"_qs, u"設定"_qs});
    // The schema choice is a dialog of its own; without it "設定" cannot be chosen.
    if (auto* Model = qobject_cast<QStandardItemModel*>(cmbTree->model()))
        Model->item(2)->setEnabled(HasWindowOpener(u"TfrmProject"_qs));
    pnlTool->addWidget(cmbTree);
    TreeLayout->addWidget(pnlTool);

    lstTree = new QTreeWidget(pnlTree);
    lstTree->setObjectName(u"lstTree"_qs);
    lstTree->setHeaderHidden(true);
    lstTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstTree->setContextMenuPolicy(Qt::CustomContextMenu);
    TreeLayout->addWidget(lstTree);

    pnlObject = new QWidget(spl1);
    pnlObject->setObjectName(u"pnlObject"_qs);
    auto* ObjectLayout = new QVBoxLayout(pnlObject);
    ObjectLayout->setContentsMargins(0, 0, 0, 0);
    ObjectLayout->setSpacing(0);
    pnlFind = new QWidget(pnlObject);
    pnlFind->setObjectName(u"pnlFind"_qs);
    // A plain child widget does not paint its palette's window colour by itself; without this the
    // colour from SetConnectionColor would not show.
    pnlFind->setAutoFillBackground(true);
    auto* FindLayout = new QHBoxLayout(pnlFind);
    FindLayout->setContentsMargins(2, 2, 2, 2);
    cmbFind = new TkxComboBox(pnlFind);
    cmbFind->setObjectName(u"cmbFind"_qs);
    FindLayout->addWidget(cmbFind, 1);
    auto* FindBar = new QToolBar(pnlFind);
    btnWhere = ToolButton(FindBar, u"btnWhere"_qs, u"オブジェクト名検索"_qs, 23, Images, false);
    btnGrep = ToolButton(FindBar, u"btnGrep"_qs, QString(), 24, Images, false);
    FindLayout->addWidget(FindBar);
    ObjectLayout->addWidget(pnlFind);
    pnlListHeader = new QWidget(pnlObject);
    pnlListHeader->setObjectName(u"pnlListHeader"_qs);
    pnlListHeader->setAutoFillBackground(true);
    pnlListHeader->setFixedHeight(4);
    ObjectLayout->addWidget(pnlListHeader);
    lstObject = new TkxListView(pnlObject);
    lstObject->setObjectName(u"lstObject"_qs);
    if (Images) lstObject->SetSmallImages(Images);
    ObjectLayout->addWidget(lstObject, 1);
    // Extra width goes to the object pane, while the tree keeps its own when the window grows.
    spl1->setStretchFactor(1, 1);

    // The tree's menu and the window's actions in it.
    popTree = new QMenu(this);
    popTree->setObjectName(u"popTree"_qs);
    // The actions become direct children of the window and carry their name, which is what
    // ObjectAction searches for. An image of -1 means no icon; the number is kept as a property
    // either way.
    auto AddAction = [&](const QString& Name, const QString& Caption, int Image) {
        auto* A = new QAction(Caption, this);
        A->setObjectName(Name);
        A->setProperty("imageIndex", Image);
        if (Images && Image >= 0) A->setIcon(Images->Icon(Image));
        return A;
    };
    QAction* actLogon = AddAction(u"actLogon"_qs, u"接続(&C)"_qs, 13);
    connect(actLogon, &QAction::triggered, this, [this] {
        if (!FRSelected) return;
        const TFDConnectionParams& P = FConnection->Params();
        TfrmLogon::ShowWindow(P.Value(u"Server"_qs), P.Value(u"Port"_qs), P.Value(u"Database"_qs),
                              FRSelected->text(0), P.Value(u"User_Name"_qs), QString(), false);
    });
    popTree->addAction(actLogon);
    QAction* actNew = AddAction(u"actNew"_qs, u"新規作成(&N)"_qs, -1);
    popTree->addAction(actNew);
    QAction* Separator = popTree->addSeparator();
    Separator->setObjectName(u"mnuTB1"_qs);
    // The menu owns the separator it creates. Moving it to the window makes it a direct child, so
    // ObjectAction finds it by name like the other actions.
    Separator->setParent(this);
    for (const TToolWindowAction& T : ToolWindowActions) {
        QAction* Main =
            GlobalMainWindow ? GlobalMainWindow->Action(QString::fromUtf16(T.MainAction)) : nullptr;
        QAction* A = AddAction(QString::fromUtf16(T.Name), Main ? Main->text() : QString(), T.Image);
        const QString Class = QString::fromUtf16(T.ClassName);
        // A command whose window class has no registered opener stays visible but disabled.
        A->setEnabled(HasWindowOpener(Class));
        // Class is captured by value, as the loop's variable is gone when the action is triggered.
        connect(A, &QAction::triggered, this, [this, Class] {
            TkxOpenArgs Args;
            Args.Owner = this;
            OpenRegisteredWindow(Class, Args);
        });
        popTree->addAction(A);
    }
    QAction* actDBExport = AddAction(u"actDBExport"_qs, u"バックアップ(&P)"_qs, 7);
    actDBExport->setEnabled(HasWindowOpener(u"TfrmExp"_qs));
    connect(actDBExport, &QAction::triggered, this, [this] {
        if (!FRSelected) return;
        TkxOpenArgs Args;
        Args.Owner = this;
        // A node below the top level passes its text as the schema with Mode 1; a top-level node
        // leaves Mode and Schema at their defaults.
        if (FRSelected->parent()) {
            Args.Mode = 1;
            Args.Schema = FRSelected->text(0);
        }
        OpenRegisteredWindow(u"TfrmExp"_qs, Args);
    });
    popTree->addAction(actDBExport);

    connect(btnTree1, &QToolButton::clicked, this, [this] { btnTreeClick(); });
    connect(btnTree2, &QToolButton::clicked, this, [this] { btnTreeClick(); });
    // The choice goes to the global options, from which SetUpTreeAndList sets the buttons of
    // windows opened later. The clicked signal comes from the user and not from setChecked, so
    // restoring a state writes nothing back.
    connect(btnLevel0, &QToolButton::clicked, this, [this](bool On) { GlobalOption.ShowLevel0 = On; });
    connect(btnLevel1, &QToolButton::clicked, this, [this](bool On) { GlobalOption.ShowLevel1 = On; });
    connect(cmbTree, &QComboBox::activated, this, [this](int Index) { cmbTreeChange(Index); });
    // A quick run of selection changes reloads the list once, 50 ms after the last.
    FTreeChange = new QTimer(this);
    FTreeChange->setSingleShot(true);
    FTreeChange->setInterval(50);
    connect(FTreeChange, &QTimer::timeout, this, [this] { lstTreeChange(); });
    // Takes the overload of start without arguments, which drops the signal's two nodes and
    // restarts a timer that is already running.
    connect(lstTree, &QTreeWidget::currentItemChanged, FTreeChange, qOverload<>(&QTimer::start));
    connect(lstTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& Pos) {
        // A right click selects the node under the mouse.
        if (QTreeWidgetItem* Node = lstTree->itemAt(Pos)) lstTree->setCurrentItem(Node);
        // Runs after the node under the mouse became current and before the menu is shown. Pos is
        // in the coordinates of the viewport, hence the mapping through it.
        popTreePopup();
        popTree->popup(lstTree->viewport()->mapToGlobal(Pos));
    });

    tmrKeepAlive = new QTimer(this);
    tmrKeepAlive->setObjectName(u"tmrKeepAlive"_qs);
    connect(tmrKeepAlive, &QTimer::timeout, this, [this] { tmrKeepAliveTimer(); });
    // The option is in seconds and the timer in milliseconds, so 30 gives 30000. Zero or less
    // leaves the timer stopped.
    if (GlobalOption.KeepAliveInterval > 0) tmrKeepAlive->start(GlobalOption.KeepAliveInterval * 1000);
    CreateObjectCommands();
}

// Looks at direct children alone, so an action owned by a control inside the window is not found.
// The result is null for an unknown name.
QAction* TfrmObject::ObjectAction(const QString& Name) const {
    return findChild<QAction*>(Name, Qt::FindDirectChildrenOnly);
}

// Brings the controls to the stored options. The sort buttons and Disp are settled before ShowTree
// builds the tree, and listing the selected node comes at the end, when the list's style and row
// selection are set.
void TfrmObject::SetUpTreeAndList() {
    {
        const QSignalBlocker B1(btnTree1), B2(btnTree2);
        (GlobalOption.TreeSort == 1 ? btnTree2 : btnTree1)->setChecked(true);
        btnLevel1->setToolTip(GlobalOption.TreeSort == 1
                                  ? u"オブジェクトタイプ選択時にオブジェクト一覧を表示する"_qs
                                  : u"スキーマ選択時に従属オブジェクトを表示する"_qs);
    }
    Disp = 0;
    {
        TkxRegistry Reg;
        const QString Key =
            u"\\Software\\Maravel\\KXP24\\OBJECTTREE\\"_qs + FConnection->Params().Value(u"Database"_qs);
        // The setting is kept per database name. The key is tested and opened read-only, so
        // looking it up does not create one for a database without settings.
        if (Reg.KeyExists(Key) && Reg.OpenKeyReadOnly(Key)) Disp = ReadInt(Reg, u"Disp"_qs, 0);
    }
    // A stored number outside the three entries of cmbTree falls back to the first.
    if (Disp < 0 || Disp > 2) Disp = 0;
    {
        const QSignalBlocker B(cmbTree);
        cmbTree->setCurrentIndex(Disp);
    }
    ShowTree();
    btnLevel0->setChecked(GlobalOption.ShowLevel0);
    btnLevel1->setChecked(GlobalOption.ShowLevel1);
    pnlFind->setVisible(GlobalOption.Find);
    lstObject->SetRowSelect(GlobalOption.RowSelect);
    {
        // The list style follows the main window's menu item; without a main window, or without
        // that item, the report view is used.
        QAction* List =
            GlobalMainWindow ? GlobalMainWindow->Form()->findChild<QAction*>(u"mnuDispList"_qs) : nullptr;
        SetListStyle(List && List->isChecked() ? TViewStyle::vsList : TViewStyle::vsReport);
    }
    cmbFind->SetCharCase(GlobalOption.UseLowerName ? TEditCharCase::ecNormal : TEditCharCase::ecLowerCase);
    QStringList History;
    LoadWhereHistory(u"%"_qs, u"%"_qs, History);
    // The history fills the drop-down list; the box itself starts empty.
    cmbFind->addItems(History);
    cmbFind->setCurrentIndex(-1);
    cmbFind->clearEditText();
    // The node the tree selected is listed at once, as if the user had picked it.
    lstTreeChange();
}

void TfrmObject::SetConnectionColor() {
    if (!ConnectionManager) return;
    // The default colour is the system's button face, resolved from the palette.
    TColor Rgb = 0;
    // When ColorToRGB cannot give a fixed colour it returns false, and the palette's button colour
    // is used.
    const QColor Color = ColorToRGB(ConnectionManager->GetBackgroundColor(FMySid), Rgb)
                             ? ColorToQColor(Rgb)
                             : QApplication::palette().color(QPalette::Button);
    for (QWidget* W : {pnlFind, pnlListHeader}) {
        // Changing a copy of the widget's palette keeps its other colours.
        QPalette Pal = W->palette();
        Pal.setColor(QPalette::Window, Color);
        W->setPalette(Pal);
    }
}

void TfrmObject::LoadLayout() {
    TkxRegistry Reg;
    if (!Reg.OpenKey(ObjectKey, true)) return;
    QMdiArea* Area = GlobalMainWindow ? GlobalMainWindow->mdiArea() : nullptr;
    QWidget* Frame = FSubWindow ? static_cast<QWidget*>(FSubWindow) : this;
    // The saved state and size are applied when there is no other sub-window beside this one, so
    // opening a further connection does not disturb the arrangement.
    if (Area && Area->subWindowList().size() <= 1) {
        const int State = ReadInt(Reg, u"WindowState"_qs, 0);
        // Only 2, maximized, is restored as a state. A window saved as minimized, 1, opens in
        // normal size.
        if (State == 2) {
            Frame->showMaximized();
        } else {
            Frame->showNormal();
            Frame->resize(ReadInt(Reg, u"Width"_qs, Frame->width()),
                          ReadInt(Reg, u"Height"_qs, Frame->height()));
        }
    }
    // A saved width of 10 is raised to 30. With a saved width of 500 and a splitter of 400, Total
    // becomes 530, so the object pane is given 30 and not a negative size; the splitter then
    // scales both to the space it has.
    const int TreeWidth = std::max(ReadInt(Reg, u"TreeWidth"_qs, DefaultTreeWidth), SplitterMinimum);
    const int Total = std::max(spl1->width(), TreeWidth + SplitterMinimum);
    spl1->setSizes({TreeWidth, Total - TreeWidth});
}

void TfrmObject::SaveLayout() {
    TkxRegistry Reg;
    if (!Reg.OpenKey(ObjectKey, true)) return;
    const QWidget* Frame = FSubWindow ? static_cast<QWidget*>(FSubWindow) : this;
    // These numbers are the ones LoadLayout reads back, so both methods must agree on them.
    const int State = Frame->isMaximized() ? 2 : Frame->isMinimized() ? 1 : 0;
    Reg.WriteInteger(u"WindowState"_qs, State);
    // The size of a maximized or minimized window is not stored; the last normal size stays in the
    // registry for the next start.
    if (State == 0) {
        Reg.WriteInteger(u"Width"_qs, Frame->width());
        Reg.WriteInteger(u"Height"_qs, Frame->height());
    }
    Reg.WriteInteger(u"TreeWidth"_qs, spl1->sizes().value(0, pnlTree->width()));
}

void TfrmObject::tmrKeepAliveTimer() {
    // The timer goes on while the connection is closed, so the ticks take effect again once it is
    // open.
    if (!FConnection->Connected()) return;
    // Not while a statement of this connection runs, nor in an aborted transaction.
    if (FConnection->Busy() || FConnection->InFailedTransaction()) return;
    tmrKeepAlive->setInterval(GlobalOption.KeepAliveInterval * 1000);
    // The query object is created at the first tick that needs it and then reused. Being separate,
    // it does not replace the statement or result of another query object.
    if (!FKeepAlive) FKeepAlive = std::make_unique<TFDQuery>(FConnection.get());
    TFDQuery& Q = *FKeepAlive;
    try {
        Q.Close();
        Q.SetParamCreate(false);
        Q.SetSQL(u"SELECT 1 "_qs);
        // Closes the query when the try block is left, by success or by exception, so it is closed
        // before the message box opens.
        TFDQueryCloser Closer(Q);
        Q.ExecSQL();
    } catch (const EKxException& E) {
        // One message, then no more ticks.
        tmrKeepAlive->stop();
        // The flag is not reset here, so even if the timer is started again, a later failure stops
        // it without a second message.
        if (!FKeepAliveFailed) {
            FKeepAliveFailed = true;
            ShowMsg(E.Message(), MB_ICONERROR);
        }
    }
}
