#pragma once
// The main window: an MDI frame that holds the connection and child windows.

#include <QHash>
#include <memory>
#include <QMainWindow>

#include "core/kxmainintf.h"
#include "core/kxmemoprop.h"
#include "main/fmain_cmdline.h"

class QAction;
class QMdiArea;
class QSplitter;
class QToolBar;
class THTMLHelp;
class TfrmObject;
class TkxListView;
class TkxStatusBar;

class TfrmMain : public QMainWindow, public TfrmMainIntf {
    Q_OBJECT
public:
    // Reads the settings (the core services must have started).
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    QWidget* Form() override;
    QMdiArea* mdiArea() const override { return FMdiArea; }
    QList<QWidget*> MDIChildren() override;
    QWidget* FindWindow(const QMetaObject* AClass, const QString& ACaption, bool ShowWindow) override;
    // The same among the child windows of the connection window Owner only, so that two
    // logons on one database (whose captions agree) each get their own windows.
    QWidget* FindWindow(const QMetaObject* AClass, const QString& ACaption, bool ShowWindow,
                        const TfrmObjectIntf* Owner);
    TfrmObjectIntf* CurrentForm() override;
    // The open connection window whose connection text equals ServerName exactly: the current
    // one first, then the children from the last child index to the first; nullptr for none.
    TfrmObject* GetDBForm(const QString& ServerName);
    QComboBox* cmbDBName() override;
    TkxMemoProp& prpEditor() override;
    QMenu* popEditor() override;
    QAction* Action(const QString& Name) override;
    QTabBar* pagTaskBar() override;
    const TImageList* imgMain() override;
    const TImageList* imgButton() override;
    TkxPrintdata& prtData() override;
    // Every connection window takes the main window's object-command keys again; the options
    // dialog calls it after saving the key assignments.
    void SetShortCut();

    // Status panel 2: the object counts of the current connection window; nothing without one.
    void SetDefMessage();
    // Status panel 2: the progress of a long loop that Escape stops.
    void SetLoopMessage(int NowCount, int MaxCount);
    void SetStatusText(const QString& Text);
    // The connection list or its selection changed: the commands follow the connections, and
    // the current connection window comes to the front.
    void cmbDBNameChange();
    // The combo items' shown texts and hints and the connection windows' task tabs: a
    // connection whose text another open connection shares is told apart by the number it got
    // at logon (" (2)" and up; the first shows none).
    void ShowConnectionTexts();
    // The tool bars docked in their three rows, all shown.
    void ResetToolBars();
    // Once, after the window is first shown: the layout, then the logon of the command line
    // (the dialog when it names no user).
    void FirstShow();
    // GUI\MAIN: the window state and place, the bars, and the workspace list's visibility, view
    // style, side and size. Loading does nothing without the key.
    void LoadMainLayout();
    void SaveMainLayout();

    // Rebuilds the workspace list for the open connection windows but EraseForm. The entries
    // come with the workspace commands: until then the list stays empty.
    void ShowWorkSpace(TfrmObject* EraseForm = nullptr);
    // The workspace list's alignment commands (1 top, 2 bottom, 3 left, 4 right): the list and
    // its splitter move to that side of the child area. Nothing while the list is hidden.
    void AlignWorkSpace(int Align);
    // The View menu's "ワークスペース": shows or hides the list with its splitter; a shown list
    // takes its alignment again.
    void mnuWorkSpaceClick(bool Show);
    int WorkSpaceAlign() const { return FWorkSpaceAlign; }
    int WorkSpaceSize() const { return FWorkSpaceSize; }

    // The application's help handler, and the status bar whose panel 2 carries the texts.
    THTMLHelp* hlpMain;
    TkxStatusBar* stsMain;
    // The workspace list and the splitter that holds it beside the child area.
    TkxListView* lstWorkSpace = nullptr;
    QSplitter* splWorkSpace = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    // The combo's hint is the shown text of its selected item when the mouse enters it.
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    // A right click on the tool-bar area between the bars opens the tool-bar menu.
    void contextMenuEvent(QContextMenuEvent* Event) override;

private:
    void FormCreate();
    bool FormCloseQuery();
    void FormClose();
    void SaveSettings();
    void LoadSQLLogIndex();
    void SaveSQLLogIndex();
    void CreateActions();
    // The handlers and update handlers of the editor commands (Edit menu, popEditor).
    void CreateEditCommands();
    void CreateMenus();
    void CreateToolBars();
    void CreateWorkSpace();
    // A right click on a bar (docked or floating) opens the tool-bar menu, never Qt's own.
    void UseToolBarMenu();
    // The list's height (top, bottom) or width (left, right) becomes FWorkSpaceSize.
    void ApplyWorkSpaceSize();
    // The main window's menu items with those of the active child merged in.
    void MergeMenus(QWidget* Child);
    void ShowNewObjectButtons();
    void UpdateCommands();
    void OpenWindowOf(const QString& ActionName, const QString& ClassName);
    // COMMIT or ROLLBACK on the current connection, then BEGIN when every edit is not committed.
    void EndTransaction(bool Commit);
    // The logon dialog, or at once with the values of a command line that names a user.
    void Logon(const TkxCommandLineLogon& Values);
    void Logoff();
    void TileChildren(bool Horizontal);
    // The options dialog; a changed commit-on-every-edit reaches every connection.
    void RunOptions();
    // The editor settings onto every SQL editor of every child window, frames included.
    void ApplyEditorPropToAll();

    QMdiArea* FMdiArea;
    QComboBox* FDBName;
    QTabBar* FTaskBar;
    QMenu* FPopEditor;
    TkxMemoProp FEditor;
    std::unique_ptr<TkxPrintdata> FPrintData;
    QHash<QString, QAction*> FActions;
    QHash<QString, QAction*> FNewButtons;
    QList<QAction*> FMainMenuItems;
    QList<QToolBar*> FToolBars;
    QMenu* mnuToolbar = nullptr;
    bool FWorkSpace = true;
    int FWorkSpaceStyle = 0;
    int FWorkSpaceAlign = 2;
    int FWorkSpaceSize = 100;
    bool FClosed = false;
};

// The connection text of a connection window, from its connection's parameters: user " @ "
// database "/" server ":" port. Two connections that differ only in schema share it.
// Shorten: as a task tab shows it (a text of more than 12 characters cut to 10 and "…").
QString ConnectionTextOf(TfrmObjectIntf* Window, bool Shorten = false);

// The one main window; set while it exists.
extern TfrmMain* frmMain;
