#pragma once
// TfrmObject: the connection window, one MDI child of the main window per open database
// connection. It owns the connection, decides the server's version and flavour, registers the
// connection under a random session id, opens the edit transaction when commit-on-every-edit
// is off, and runs statements for every other window.
// It shows the database's schemas and object kinds as a tree, lists the objects of a node, and
// runs the commands on the listed objects, opening their windows through the registered
// definition-window classes.

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "main/fobject_listsql.h"
#include "main/fobject_script.h"

#include "core/kxmainintf.h"
#include "core/kxmemoprop.h"
#include "core/kxsub_options.h"
#include "platform/db/fdoid.h"
#include "platform/ui/listview.h"

class QAction;
class QFile;
class QIODevice;
class QMdiSubWindow;
class QMenu;
class QSplitter;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TFDConnection;
class TFDQuery;
class TkxComboBox;
class TkxListView;
class TListItem;

// The statement that renames a listed object, and the name it gets: the typed name, folded to
// lower case when UseLowerName is off. SQL is empty when that name is the old one.
struct TRenameStatement {
    QString NewName;
    QString SQL;
};
// Kind: the row's kind code; Signature: its call signature (sub-item 12) as it stands; Table:
// the table of a trigger or constraint.
TRenameStatement RenameStatement(int Kind, const QString& Schema, const QString& OldName,
                                 const QString& Typed, const QString& Signature, const QString& Table,
                                 int DBVer, bool UseLowerName);
// Whether a row of that kind may be renamed in place.
bool CanRenameKind(int Kind, int DBVer);

class TfrmObject : public QWidget, public TfrmObjectIntf, public TkxMergedMenus {
    Q_OBJECT
public:
    // Connects as UserID to the database SID on Host:Port with the login schema Schema and
    // the connection's colour, registers and lists the connection, and shows the window. A
    // connection error is raised as it came; a timeout shows "タイムアウト時間が過ぎました。"
    // and ends in a silent abort. Any failure leaves no window, registration, combo item or
    // tab behind.
    TfrmObject(QWidget* AOwner, const QString& Host, const QString& Port, const QString& SID,
               const QString& Schema, const QString& UserID, const QString& Password, TColor i_colorIndex);
    ~TfrmObject() override;

    QWidget* Form() override { return this; }
    TFDConnection& dbsMain() override { return *FConnection; }
    // The second and third connections, closed until stored-program execution and the
    // debugger open them with copies of dbsMain's parameters.
    TFDConnection& dbsBG() { return *FBG; }
    TFDConnection& dbsBG2() { return *FBG2; }
    qint32 MYSID() const override { return FMySid; }
    qint32 FormID() const override { return FFormID; }
    int DBVer() const override { return FDBVer; }
    bool g_bPostgresPlus() const override { return FPostgresPlus; }
    bool DBAMODE() const override { return false; }
    TFDQuery& qryCodeAssist() override { return *FCodeAssist; }

    // The statement runner. Every call first closes what the last one left open on the one
    // shared query.
    //
    // One statement, run to its end with its rows dropped as they come; the SQL-wait cursor
    // meanwhile. Without ParamData, ":" is never a marker; with it, the :NAME markers are bound
    // as text in order of first use, and a count that differs raises before anything is sent.
    // Inside a transaction the statement stands under a savepoint of its own (the data
    // layer's rule), so its failure leaves the transaction's work whole. Afterwards, failed or
    // not, the transaction is restarted (RestartTransaction): a COMMIT or ROLLBACK, also one
    // that failed, is followed by one BEGIN. A failing BEGIN raises when the statement did not.
    void ExecuteSQL(const QString& SQLText) override;
    void ExecuteSQL(const QString& SQLText, const QStringList& ParamData);
    // A statement list: blocks end at lines that trim to ";", blank blocks are not sent. Stops
    // at the first error; with IgnoreError runs on and returns the number of blocks that failed.
    int ExecuteSQL(const QStringList& SQLText, bool IgnoreError);
    // Opens one statement on the runner's query and returns it open; it stays valid until the
    // next call of the runner. Errors raise.
    TFDQuery& OpenSQL(const QString& SQLText);
    TFDQuery& OpenSQL(const QString& SQLText, const QStringList& ParamData);
    // With commit-on-every-edit off, BEGIN when the connection is idle.
    void RestartTransaction();
    // S1 from server version Version on, else S2.
    QString VerStr(int Version, const QString& S1, const QString& S2) const;

    // Catalog lists; each fills ListData in one assignment.
    // Login roles, then "public" when AddPublic.
    void GetUser(QStringList& ListData, bool AddPublic);
    // Roles without login.
    void GetRole(QStringList& ListData);
    void GetTBS(QStringList& ListData);
    // Database links (EDB servers only).
    void GetDBLink(QStringList& ListData);
    // The schema names; with ObjList the object tree's form (pg_toast, folded temporary schemas).
    void GetSchemaInfo(QStringList& ListData, bool ObjList) override;
    // The names of the objects of kind ObjectType in Schema (a blank schema: in every schema).
    // A kind without a list raises naming it.
    void GetObject(QStringList& ListData, const QString& Schema, const QString& ObjectType);
    // The data type names for type pickers; ObjType is not used.
    void GetDataType(QStringList& ListData, int ObjType);
    // The statement of GetObject: with BySchema, bound to :SCHEMA.
    QString ObjectListSQL(const QString& ObjectType, bool BySchema) const;
    // The server process id of the connection; 0 without a row, -1 when the query fails.
    int GetMySID();

    QString DBName;
    int SPID = 0;
    bool g_Linux_Ver = false;

    // The object list's rows and selected rows, for the status text.
    int ObjectCount() const;
    int SelectedObjectCount() const;
    // Refills the object list for the selected tree node; IsGrep ignores the find box and
    // leaves its history alone.
    void ShowObject(bool IsGrep);

    // The connect timeout in seconds (the LoginTimeout parameter); tests may shorten it.
    static inline int LoginTimeout = 15;

    // The object tree: the database, its schemas and object kinds in one of two orders. The
    // rebuild sets a selection but fills no list.
    void ShowTree();
    // The tree's schema filter: 0 all schemas, 1 the login schema, 2 the chosen schemas.
    int Disp = 0;
    // The node selected when the tree's menu last opened.
    QTreeWidgetItem* FRSelected = nullptr;
    // The list kind shown (prefix of the saved column widths) and the kind of the last fill.
    QString FViewType;
    QString g_TreeDispState;
    // The image index a tree node carries (its kind code, 1 for the root, 4 or 126 for schemas).
    static int NodeImage(const QTreeWidgetItem* Node);

    // Window placement under GUI\OBJECT.
    void LoadLayout();
    void SaveLayout();
    // The find panel and list header in the connection's background colour.
    void SetConnectionColor();
    // One of the window's own actions by name (actLogon, actNew, actUser …); nullptr if none.
    QAction* ObjectAction(const QString& Name) const;

    // The menu "オブジェクトリスト(&O)", merged into the main menu bar as group 2 and shown as
    // the list's context menu.
    QList<QMenu*> MergedMenus() const override;
    QMenu* mnuObject = nullptr;
    // Sets the object commands for the selection (the first selected row decides).
    void mnuObjectClick();
    // The object commands take the keys of the main window's actions.
    void SetShortCut();
    // The submenus of user commands and reports, from the main window's lists.
    void SetCommandList();
    void SetReportList();
    // The list style the main window's View menu chose (list or report).
    void SetListStyle(TViewStyle Style);
    // Opens the empty definition window of the Sender's kind (its "imageIndex").
    void actNewExecute(QObject* Sender);

    // The definition window of one object, with this window as owner; nullptr when none opened
    // (a code without a window, a window already open, any failure). Never raises. An empty
    // ObjectName asks for a new object; p_intOID picks a routine's overload (none: by name);
    // p_strTblNm is the table of a trigger, constraint or rule. ShowRefObject is not used.
    QWidget* OpenObject(int ObjectType, const QString& Schema, const QString& ObjectName, TOpenMode OpenMode,
                        bool ShowRefObject, int DefTopRecord, TOid p_intOID, const QString& p_strTblNm);
    // Runs Act on each selected row from the first on, deselecting each, until Escape; the
    // progress in the status bar, the list's change notice off meanwhile. Exceptions of Act end
    // the walk and go on to the caller, the rows not reached staying selected.
    void SelectionWalk(const std::function<void(TListItem* Item)>& Act, bool ScrollIntoView = false);
    // The opening commands' walk: each selected row on the tab OpenMode.
    void OpenSelected(TOpenMode OpenMode, int DefTopRecord);
    // Appends the script of one object to Stream through the writer of its kind, which never
    // shows a window. NewSchema and NewObjectName (empty: unchanged) rename a table, view or
    // materialized view; p_intOID picks a routine's overload, p_strTblNm is the table of a
    // trigger, constraint, rule or policy. Never raises.
    TScriptOutcome OutputScript(int ObjectType, const QString& Schema, const QString& ObjectName,
                                QIODevice* Stream, const QString& NewSchema, const QString& NewObjectName,
                                TOid p_intOID, const QString& p_strTblNm);
    // "スクリプト出力(&S)": the selected objects' scripts into files by the script options.
    void actScriptExecute();
    // "印刷(&P)": the print dialog for the selected objects' scripts.
    void actPrintExecute();
    // The print routine of that dialog: each selected object's script as a source of its own.
    void PrintSelectedObjects();
    // Appends GRANT statements to Stream, all at the end: intMode 1 for one object (Schema,
    // ObjectName, its kind name strObjCls and a routine's OID text strOid), 2 for every object
    // the role Schema owns or holds a privilege on, any other for the tablespace ObjectName.
    // Catalog errors and an OID that is not a number raise with nothing written.
    void OutputGrant(const QString& Schema, const QString& ObjectName, QIODevice* Stream, int intMode,
                     const QString& strObjCls, const QString& strOid);
    // The DDL history: the object's script saved before a compile and after its commit, by the
    // history options. p_intOID is a routine's OID (-1 none), p_strTblNm the table of a
    // trigger, constraint, rule or policy. Cancel in the save dialog writes nothing; a file
    // error, a name-table error and a failing script raise, leaving no file.
    void SaveBeforeSource(const QString& Schema, const QString& ObjectName, int ObjectType, qint64 p_intOID,
                          const QString& p_strTblNm);
    void SaveAfterSource(const QString& Schema, const QString& ObjectName, int ObjectType, qint64 p_intOID,
                         const QString& p_strTblNm);

    QWidget* pnlTree = nullptr;
    QWidget* pnlObject = nullptr;
    QWidget* pnlFind = nullptr;
    QWidget* pnlListHeader = nullptr;
    QSplitter* spl1 = nullptr;
    QTreeWidget* lstTree = nullptr;
    QToolButton* btnTree1 = nullptr;
    QToolButton* btnTree2 = nullptr;
    QToolButton* btnLevel0 = nullptr;
    QToolButton* btnLevel1 = nullptr;
    QToolButton* btnWhere = nullptr;
    QToolButton* btnGrep = nullptr;
    TkxComboBox* cmbTree = nullptr;
    TkxComboBox* cmbFind = nullptr;
    TkxListView* lstObject = nullptr;
    QMenu* popTree = nullptr;
    QTimer* tmrKeepAlive = nullptr;

signals:
    // The tree's selection settled (50 ms after the last change).
    void TreeNodeChanged();

protected:
    bool event(QEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    void Run(const QString& SQLText, const QStringList* ParamData);
    // A catalog list on the shared query, read whole without a cursor; the result holds its rows.
    TFDQuery& OpenCatalogList(const QString& SQLText, const QStringList* ParamData = nullptr);
    void CreateControls();
    // The object menu, its actions and the list's handlers.
    void CreateObjectCommands();
    QAction* AddObjectAction(const QString& Name, const QString& Caption, int Image);
    void actRenameExecute();
    void lstObjectEdited(TListItem* Item, QString& S);
    void actIndexFragmentExecute();
    void actOpenDataTopExecute();
    void actExecExecute();
    void actCrossExecute();
    void actSynonymExecute();
    // The script command's privileges of one entry, placed by GrantMode; false when they failed.
    bool WriteGrants(QFile& Script, bool First, const QString& Schema, const QString& Name,
                     const QString& KindName, const QString& Oid, const QString& FileName, bool SchemaFirst);
    void actAnalyzeExecute();
    void actExportExecute(bool Load);
    void lstObjectChange();
    void lstObjectContextPopup();
    void cmbFindEnter();
    void lstObjectEnter();
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    // Creates through the registered class of Kind; nullptr when the class is not registered
    // (and says so, once per kind during a walk). Exceptions of the constructor raise.
    QWidget* CreateDefinition(int Kind, const QString& Schema, const QString& ObjectName, TOpenMode OpenMode,
                              int DefTopRecord, TOid OID, const QString& TableName);
    void NoDefinitionWindow(int Kind);
    void SaveSource(bool Before, const QString& Schema, const QString& ObjectName, int ObjectType,
                    qint64 p_intOID, const QString& p_strTblNm);
    // The running script command's flag of its shared data file (TkxScriptRequest::RowFileStarted).
    bool* FScriptRowFileStarted = nullptr;
    // Ends an in-place edit of a caption, taking the typed text.
    void EndListEdit();
    // Creation steps after the connection is listed: tree settings, layout, list style.
    void SetUpTreeAndList();
    void btnTreeClick();
    void cmbTreeChange(int Index);
    void lstTreeChange();
    void popTreePopup();
    void tmrKeepAliveTimer();
    void SaveTreeState();
    void SaveColumnWidths();
    TTypeMap ReadTypeMap();
    std::optional<QStringList> SequenceValues(const QString& Schema, const QString& Name);
    // Opens SQLText on the runner's query with Values bound to $1, $2 ….
    TFDQuery& OpenBound(const QString& SQLText, const QStringList& Values);
    void Connect(const QString& Host, const QString& Port, const QString& SID, const QString& Schema,
                 const QString& UserID, const QString& Password, TColor Color);
    void Unlist();
    bool FormCloseQuery();
    void FormClose();
    void FormActivate();
    // The new-object kinds of this server: this window's actions and, with Main, the main
    // window's buttons, which the actions then follow.
    void ShowNewObjectKinds(QWidget* Main);
    int TaskTabIndex() const;

    std::unique_ptr<TFDConnection> FConnection, FBG, FBG2;
    std::unique_ptr<TFDQuery> FObject, FObject2, FExec, FCodeAssist;
    // The value names the list's column widths were read from.
    QStringList FColumnWidthNames;
    qint32 FMySid = 0;
    qint32 FFormID;
    int FDBVer = 0;
    bool FPostgresPlus = false;
    bool FRegistered = false;
    bool FClosed = false;
    QMdiSubWindow* FSubWindow = nullptr;
    QTimer* FTreeChange = nullptr;
    std::unique_ptr<TFDQuery> FKeepAlive;
    bool FKeepAliveFailed = false;
    // Ends one walk over the list's rows; the last to end runs the reload asked for meanwhile.
    void EndListChangeOff();
    // Reloads the list once the current event is done; nothing after the window closed.
    void ReloadLater();
    // The list's change notice is detached while this is above 0.
    int FListChangeOff = 0;
    // A reload asked for while the list's rows were being walked.
    bool FRefreshPending = false;
    // A fill is running; another was asked for meanwhile.
    bool FFilling = false;
    bool FRefillPending = false;
    // During a walk: the kinds already told that they have no window.
    QList<int>* FNoWindowShown = nullptr;
    class TObjectListDelegate* FListDelegate = nullptr;
};
