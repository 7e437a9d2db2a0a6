#pragma once
// TfrmSQL: the SQL window. An editor frame to write SQL in, a bind-variable grid beside it,
// result tabs with data grid frames below (or, with the explain button down, the plan of the
// first statement), its own connection combo, and the commands that run the text, walk the SQL
// history and open and save SQL files. Any number of SQL windows may be open, each bound to one
// connection window at a time.

#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

#include "controls/kxforms.h"
#include "core/kxmainintf.h"
#include "sqlexec/rdata.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QSplitter;
class QTabWidget;
class QToolBar;
class QToolButton;
class TFDParams;
class TFDQuery;
class TfraExplan;
class TfraMemo;
class TkxActionList;
class TkxStringGrid;
struct TSqlStatement;

class TfrmSQL : public TkxForm, public TfraDataOwner, public TkxMergedMenus {
    Q_OBJECT
public:
    // The window on AOwner's connection (the main window's current one when there is one),
    // shown at once; nullptr without a connection window.
    static TfrmSQL* Create(TfrmObjectIntf* AOwner);
    static constexpr int HelpContext = 30100;

    // Use Create (or CreateForm<TfrmSQL>): the base's steps follow the constructor.
    explicit TfrmSQL(TfrmObjectIntf* AOwner);
    ~TfrmSQL() override;

    // TfraDataOwner: the frames of this window are the SQL window's.
    TKind DataOwnerKind() const override { return TKind::SQL; }
    TfrmObjectIntf* DataOwnerForm() const override { return OwnerForm(); }
    // The menu "SQL実行(&O)", merged into the main window's menu bar as group 2.
    QList<QMenu*> MergedMenus() const override;

    void DBChange(QObject* Sender) override;
    void LoadWindowSettings() override;
    void SaveWindowSettings() override;

    // ---- Commands
    // The run of the editor text (or of the selection with UsePartial).
    void actExecExecute();
    void actPrevExecute();
    void actNextExecute();
    void actLogExecute();
    void actOpenExecute();
    void actSaveExecute();
    void actHideResultExecute();
    // The result area follows the explain button: the plan or the data tabs.
    void btnExplanClick();
    // Printing (fsql_print.cpp): actOutput drops down popOutput; actPrint opens the print
    // dialog, whose PrintProc prints the editor lines as one untitled source.
    void actOutputExecute();
    void actPrintExecute();
    void PrintProc();
    // Whether the run command is enabled: the editor text is neither empty nor one line break.
    bool CanExecute() const;

    // The work after the file dialogs, and the drop of files. Each reads every file (file
    // encoding of the options) before the editor changes; an unreadable file raises and leaves
    // the editor as it was. The files go in one after the other, sorted by name.
    void OpenFiles(const QStringList& FileNames);
    void DropFiles(const QStringList& FileNames);
    // Writes the editor text in the file encoding without a byte-order mark; raises EFileError.
    void SaveToFile(const QString& FileName);

    // Switches the window to the connection of item Index of cmbDBName.
    void cmbDBNameSelect(int Index);
    // Refills cmbDBName from the main window's combo and selects the bound connection; false
    // when that connection is no longer listed.
    bool FillConnectionCombo();

    // ---- Layout
    void ShowResult(bool Value);
    void ShowParamGrid(bool Value);
    bool ResultShown() const;

    // ---- Run state
    // Position in the SQL history: -1 no entry shown, 0 the newest.
    int FLog = -1;
    // The frames of the statements of the current run, in order (entry 0 is fraData once a
    // statement ran); FSQLCount entries are in use.
    std::vector<TfraData*> fraDatas;
    int FSQLCount = 0;
    // Result tabs filled in the current run.
    int FTab = 0;
    // Type names offered in the bind grid's type column, built on first use.
    QStringList L_tstrTypLst;
    bool L_bTypLstBuilt = false;
    int L_nResultTabHeight = 0;
    int L_nDefaultpnlBuildHeight = 0;
    int L_nDefaultpnlDesignHeight = 0;

    // The type names of the bind grid's pick list.
    const QStringList& TypeList();

    // ---- Components
    QWidget* pnlToolbarPersonalizeHeader;
    QToolBar* tolCmd;
    QToolButton* btnExec;
    QToolButton* btnPrev;
    QToolButton* btnNext;
    QToolButton* btnLog;
    QToolButton* btnOutput;  // drops down popOutput
    QToolButton* btnExit;
    QToolBar* tolOption;
    QToolButton* btnOpen;
    QToolButton* btnExplan;
    QToolButton* btnHideResult;
    QToolButton* btnShowDesign;  // the SQL builder comes later: hidden
    QWidget* pnlName;
    QLabel* lblName;
    QComboBox* cmbDBName;
    // The builder's panels, empty and hidden until the builder is built into them.
    QWidget* pnlBuild;
    QWidget* pnlDesign;
    QSplitter* splResult;
    QSplitter* splParam;
    QWidget* pnlSQL;
    TfraMemo* fraMemo;
    TkxStringGrid* grdParam;
    QTabWidget* pagData;
    QWidget* tabData;
    TfraData* fraData;
    QTabWidget* pagExplan;
    QWidget* tabExplan;
    TfraExplan* fraExplan;
    TFDQuery* qrySQL;

    TkxActionList* actObject;
    QAction* actExec;
    QAction* actPrev;
    QAction* actNext;
    QAction* actLog;
    QAction* actOpen;
    QAction* actSave;
    QAction* actExit;
    QAction* actInsTable;  // builder: hidden
    QAction* actDelTable;  // builder: hidden
    QAction* actHideResult;
    QAction* actOutput;
    QAction* actPrint;
    QMenu* popOutput;
    QMenu* mnuTool;

protected:
    void FormCloseQuery(bool& CanClose) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void BuildControls();
    void BuildActions();
    void BuildPrintCommands();
    QToolButton* AddButton(QToolBar* Bar, QAction* Action, const char* Name);
    void SetCaptionFromOwner();
    // The editor text made of the files, read first; raises when one cannot be read.
    static QString ReadFiles(QStringList FileNames);
    void PutFilesText(const QString& Text);
    void LoadHistoryEntry(int Index);
    // The client height of the window, as the result area's rules use it.
    int ClientHeight() const;
    // The page control that shows results: the plan's with the explain button down.
    QTabWidget* ResultPages() const;
    void SetResultHeight(int Height);
    static bool FormSizeValid(const QSize& Size);

    // Run steps (fsql_exec.cpp).
    void FreeRunFrames();
    // True when the run must stop. The last statement of the run takes RunText over.
    bool ExecOneStatement(QString& RunText, const TSqlStatement& Statement, bool Last);
    TfraData* NewRunFrame(int Index);
    void PutFrameOnTab(TfraData* Frame);
    // Steps of one statement after the frame was chosen; More: collected lines follow it.
    void RunStatement(TfraData* Frame, const QString& Text, bool More, bool& IsSelect);
    void BindParams(TFDParams& Params);
    void grdParamSelectCell(int ACol, int ARow, bool& CanSelect);
    void ShowStatus(const QString& Text);
    void RestartOwnerTransaction();
    // The explain run of the first statement of Text.
    void ExplainFirstStatement(const QString& Text);

    // The per-run state of actExecExecute.
    struct TRunState {
        qint64 ElapsedMs = 0;
        bool Continue = false;
        bool Quiet = false;
    };
    TRunState FRun;
    // The size read from the settings, applied to the sub-window when it is first shown.
    QSize FLoadedSize;
    bool FRunning = false;
};
