#pragma once
// What the core services and the framework use of the main window and of the connection
// windows. Those windows live in a higher layer and implement these interfaces.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>

class QAction;
class QComboBox;
class QMdiArea;
class QMenu;
class QMetaObject;
class QTabBar;
class QObject;
class QWidget;
class TFDConnection;
class TFDQuery;
class TImageList;
class TkxPrintdata;
struct TkxMemoProp;
class TfrmObjectIntf;

class TfrmMainIntf {
public:
    virtual ~TfrmMainIntf() = default;

    // The main window itself.
    virtual QWidget* Form() = 0;
    // The area of the child windows.
    virtual QMdiArea* mdiArea() const = 0;
    // The child windows (the forms, not their sub-windows), the active one first, then in stacking order.
    virtual QList<QWidget*> MDIChildren() = 0;
    // The open child of class AClass whose caption equals ACaption, searched from the last child;
    // brought to the front when ShowWindow is true; nullptr when there is none.
    virtual QWidget* FindWindow(const QMetaObject* AClass, const QString& ACaption, bool ShowWindow) = 0;
    // The connection window of the selected current-connection item; nullptr when none is selected.
    virtual TfrmObjectIntf* CurrentForm() = 0;
    // One item per open connection, item data = the connection window (TfrmObjectIntf*). The main
    // window reacts to `activated` only, so setting the index from code runs no handler.
    virtual QComboBox* cmbDBName() = 0;
    // The user's editor settings.
    virtual TkxMemoProp& prpEditor() = 0;
    // The shared context menu of the SQL editors.
    virtual QMenu* popEditor() = 0;
    // The main-window action of that name ("actEditFind"); nullptr when there is none.
    virtual QAction* Action(const QString& Name) = 0;
    // The task bar: one tab per open child or connection window, tab data = the window.
    virtual QTabBar* pagTaskBar() = 0;
    virtual const TImageList* imgMain() = 0;
    virtual const TImageList* imgButton() = 0;
    // The one print job that every print command draws into.
    virtual TkxPrintdata& prtData() = 0;
};

// The item data of a cmbDBName item for a connection window, and the window of an item
// (nullptr for no item).
QVariant ConnectionItemData(TfrmObjectIntf* Window);
TfrmObjectIntf* ConnectionWindowOfItem(const QComboBox* Combo, int Index);
// The text a connection combo shows for an item when it differs from the item text (which
// stays the connection text that windows look items up by).
inline constexpr int ConnectionDisplayRole = Qt::UserRole + 1;

// A child window whose top-level menus join the main window's menu bar while it is active:
// each replaces the main items of its group index (the menu action's "groupIndex" property)
// and stands among them by that index.
class TkxMergedMenus {
public:
    virtual ~TkxMergedMenus() = default;
    virtual QList<QMenu*> MergedMenus() const = 0;
};

// The tab data of a task-bar tab for Window, and the window of a tab (nullptr for none).
QVariant TaskTabData(QObject* Window);
QObject* WindowOfTaskTab(const QTabBar* Bar, int Index);

// The main window while it exists; nullptr before and after.
extern TfrmMainIntf* GlobalMainWindow;

class TfrmObjectIntf {
public:
    virtual ~TfrmObjectIntf() = default;

    // The connection window itself; it reloads its object list when it receives WM_REFRESHLIST.
    virtual QWidget* Form() = 0;
    // Its main database connection, open for the window's whole life.
    virtual TFDConnection& dbsMain() = 0;
    // The connection's session id in the connection registry (1 to 2147483646).
    virtual qint32 MYSID() const = 0;
    // The window's identity in the connection registry, drawn from the counter that the child
    // windows share (NewFormID).
    virtual qint32 FormID() const = 0;
    // Server version as major * 10000 + minor * 100 + patch; 999999 when unknown.
    virtual int DBVer() const = 0;
    // The server is of the EDB flavour.
    virtual bool g_bPostgresPlus() const = 0;
    virtual bool DBAMODE() const = 0;
    // A query on dbsMain for code completion.
    virtual TFDQuery& qryCodeAssist() = 0;
    // Runs one statement on dbsMain, in whatever transaction the connection is in; errors raise.
    virtual void ExecuteSQL(const QString& SQLText) = 0;
    // With ObjList false: the schema names of the database (pg_catalog included, other pg_ schemas not).
    virtual void GetSchemaInfo(QStringList& ListData, bool ObjList) = 0;
};
