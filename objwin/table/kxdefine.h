#pragma once
// TkxDefineForm: the frame of every definition window. One window shows one object of one
// connection window (its owner): it refuses a second window on the same object, loads the object
// into change-tracking controls, and compiles the changes: validate, build the statements,
// preview, DDL history before, run in a transaction of its own through the execution dialog,
// commit, DDL history after, reload, and every object list reloads. The same class writes the
// object's script through a hidden instance that is never shown.
//
// A window class derives from this, builds its own controls and tabs in its constructor and
// overrides the steps that differ (LoadObject, BuildStatements, ...). It is opened through
// OpenWindow<T> and writes scripts through WriteScript<T>; T's constructor takes
// (TfrmObjectIntf* AOwner, TSourceMode Mode, extra arguments...), Mode smText for the hidden
// instance.
//
// Hidden instances: everything the loaders and builders read is the window's own state
// (IsHiddenInstance(), a control's own enabled setting), never whether it is on screen; a
// hidden instance gets no task-bar tab, no registration and shows no message.

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

#include "controls/kxforms.h"
#include "controls/kxstdctl.h"
#include "core/kxmainintf.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_options.h"
#include "main/fobject_open.h"
#include "platform/ui/application.h"
#include "sqlexec/rmemo.h"

class QAction;
class QLabel;
class QMenu;
class QTabWidget;
class QToolBar;
class QToolButton;
class TFDQuery;
class TfrmObject;
class TkxActionList;
class TkxComboBox;
class TkxMemo;
class TkxRegistry;
class TkxStrEdit;

// An editable combo that runs OnDropDown (under the dispatch guard) before its list opens.
class TkxDropDownComboBox : public TkxComboBox {
    Q_OBJECT
public:
    explicit TkxDropDownComboBox(QWidget* Parent = nullptr);
    std::function<void()> OnDropDown;

protected:
    void showPopup() override;
};

// One definition window class: its kinds, caption prefix (empty: the kind name and " - "),
// caption layout of GetCaptionText and its settings subkey under GUI.
struct TkxDefineClass {
    QString ClassName;
    QList<int> Kinds;
    QString Prefix;
    int Layout = 4;
    QString Key;
};
// The seventeen classes, in table order.
const QList<TkxDefineClass>& DefineClasses();
// The class of a kind code; nullptr for a kind without a definition window.
const TkxDefineClass* DefineClassOfKind(int Kind);
// The caption prefix of Class for Kind ("TABLE - ", "FUNCTION - ").
QString DefineCaptionPrefix(const TkxDefineClass& Class, int Kind);

// The object a window opens on.
struct TkxDefineTarget {
    QString Schema;
    QString ObjectName;  // empty: a new object
    QString TableName;   // windows of objects that belong to a table
    QString ParamText;   // layout 5: the argument list
    TOpenMode OpenMode = omDefine;
};

class TkxDefineForm : public TkxForm, public TkxMergedMenus {
    Q_OBJECT
public:
    // Kind: the object kind code (its row of DefineClasses gives prefix, layout and key). Mode
    // smText makes the hidden script instance.
    TkxDefineForm(TfrmObjectIntf* AOwner, int Kind, TSourceMode Mode);
    ~TkxDefineForm() override;

    // Opens a window of class T on Target: the caption from the owner's connection and Target,
    // a window of the same class, caption and owner brought to the front instead (ending in the
    // silent abort); then T is built, bound, given its tab, its targets set, its first tab
    // chosen and its object loaded, and shown. Any failure, a refused load too, leaves no
    // window, tab or registration and passes on.
    template <class T, class... TArgs>
    static T* OpenWindow(TfrmObjectIntf* AOwner, int Kind, const TkxDefineTarget& Target, TArgs&&... Args) {
        const QString Caption = DefineCaption(AOwner, Kind, Target);
        if (FindDefineWindow(&T::staticMetaObject, Caption, AOwner)) Abort();
        T* Form = CreateForm<T>(AOwner, TSourceMode::smShow, std::forward<TArgs>(Args)...);
        try {
            Form->StartWindow(Target);
        } catch (...) {
            delete Form;
            throw;
        }
        Form->ShowWindowNow();
        return Form;
    }

    // The script of one object written into R.Stream through a hidden instance of T: built
    // by the inherited construction only, its targets set from R, SourceMode smText, the
    // definition tab active, the loader run, ScriptLines with empty lines removed by the
    // script option written in the stream rule of WriteScriptLines (UTF-16LE into a QBuffer,
    // else the options' file encoding; no byte-order mark, CR LF), WriteScriptAdditions, and
    // the end in the silent abort (EAbort), the normal end.
    template <class T, class... TArgs>
    [[noreturn]] static void WriteScript(const TkxScriptRequest& R, TArgs&&... Args) {
        std::unique_ptr<T> Form(CreateForm<T>(R.Owner, TSourceMode::smText, std::forward<TArgs>(Args)...));
        Form->RunScript(R);
        Abort();
    }

    // The caption of a window of Kind on Target: the prefix and GetCaptionText of the owner's
    // connection parameters and Target in the class's layout, unshortened.
    static QString DefineCaption(TfrmObjectIntf* AOwner, int Kind, const TkxDefineTarget& Target);
    // The open window of class AClass with this caption on the connection window Owner.
    static QWidget* FindDefineWindow(const QMetaObject* AClass, const QString& Caption, TfrmObjectIntf* Owner);

    // The dialog of "名前を付けて保存"; a hook (tests) answers in its place, an empty one restores
    // the dialog.
    static void SetSaveDialogHook(TMemoSaveDialogHook Hook);
    // "schema.name.sql" in Folder (none when empty), each part a safe file name.
    static QString ProposedFileName(const QString& Folder, const QString& Schema, const QString& Name);

    const TkxDefineClass& DefineClass() const { return *FClass; }
    int Kind() const { return FKind; }
    const TkxDefineTarget& Target() const { return FTarget; }
    bool IsHiddenInstance() const { return SourceMode == TSourceMode::smText; }
    // The owner as the connection window class.
    TfrmObject* ObjectWindow() const;

    // This window's read-only state (a TOAST table): compile, delete and the tab question
    // follow it.
    bool ObjectReadOnly() const override { return FObjectReadOnly; }
    void SetObjectReadOnly(bool Value) { FObjectReadOnly = Value; }

    // TkxMergedMenus: mnuTool.
    QList<QMenu*> MergedMenus() const override;

    // ---- Steps every window has; see the .cpp for the common forms.
    void ChangedIsNew() override;
    void Compile(QObject* Sender) override;
    // actRefresh: "全ての変更を取り消しますか？" when modified, then the reload.
    void Reload(QObject* Sender) override;
    // The connection list changed: a window whose connection window is gone closes, asking
    // nothing (its owner's close asked already).
    void DBChange(QObject* Sender) override;
    void LoadWindowSettings() override;
    void SaveWindowSettings() override;

    // Loads the object (LoadObject) for the active tab.
    virtual void pagObjectChange();
    // The question of a tab change while modified; AllowChange false keeps the tab.
    virtual void pagObjectChanging(bool& AllowChange);
    // Switches tabs from code: no handler runs.
    void SetActivePage(QWidget* Page);
    // Makes a page of pagObject (after the pages made so far).
    QWidget* AddPage(const QString& Name, const QString& Caption);
    // The change handler of the edit controls: sets Modified.
    void Onchange();
    void cmbSchemaDropDown();
    void actDeleteExecute();
    void actExitExecute();
    // The delete question, DROP, "オブジェクトが削除されました。" and close.
    void DeleteObject();

    // ---- Components
    QWidget* pnlHeader;
    QWidget* pnlPersonalColor;
    QToolBar* tolCmd;
    QWidget* pnlName;
    QLabel* lblSchema;
    QLabel* lblName;
    TkxComboBox* cmbSchema;
    TkxStrEdit* txtName;
    QTabWidget* pagObject;
    QWidget* tabDefine;
    // Set by windows that have them; the open modes map to them.
    QWidget* tabSource = nullptr;
    QWidget* tabData = nullptr;
    QWidget* tabCross = nullptr;
    QWidget* tabGrant = nullptr;

    TkxActionList* actList;
    QAction* actCompile;
    QAction* actRefresh;
    QAction* actDelete;
    QAction* actExit;
    QToolButton* btnCompile;
    QToolButton* btnRefresh;
    QToolButton* btnDelete;
    QToolButton* btnExit;
    // The window's menu "<KIND>(&O)", merged into the main menu bar as group 2.
    QMenu* mnuTool;
    // The query of code assist; every other query of a window is its own.
    TFDQuery* qrySQL;

protected:
    // ---- Construction
    // Steps 6-10 of a visible window; the caller deletes the window when they raise.
    void StartWindow(const TkxDefineTarget& Target);
    // After the load: shown in the main window at its stored size.
    void ShowWindowNow();
    // Steps 2-6 of a script.
    void RunScript(const TkxScriptRequest& R);
    // Puts the target into the controls (schema and name; the rule window its table too).
    virtual void SetTargetControls(const TkxDefineTarget& Target);
    // The script request's extra arguments (a table's new schema and name, its index flag).
    virtual void SetScriptArguments(const TkxScriptRequest& R) { Q_UNUSED(R); }
    // The page an open mode starts on; tabDefine when the window lacks that tab.
    virtual QWidget* PageOfMode(TOpenMode Mode) const;
    // After the load of a new window (the table's report menu and panes).
    virtual void AfterOpen() {}
    // The caption parameters from the current controls (ChangedIsNew's rebuild).
    virtual TkxDefineTarget CaptionTarget() const;
    // A tool button for Action on tolCmd (text under the image).
    QToolButton* AddCommandButton(QAction* Action, const char* Name);
    // Print and save of the object's script, titled and named by the schema and name boxes:
    // the print window over MakeLines; the save dialog, the lines written whole (no byte-order
    // mark, an old file replaced only by a complete one), "スクリプトが出力されました。" and the
    // folder remembered. Filters: the dialog's file types, none for "SQLファイル(*.sql)" and
    // "すべてのファイル(*.*)".
    void PrintScript(const std::function<QStringList()>& MakeLines);
    void SaveScriptAs(const std::function<QStringList()>& MakeLines, const QStringList& Filters = {});

    // ---- Loading
    // Reads the object when not new, fills and saves the controls, ends with Modified false.
    // A hidden instance shows no message.
    virtual void LoadObject() {}

    // ---- Compile steps
    // Step 2: the required fields; a failure shows its warning, focuses the control and aborts.
    virtual void ValidateInput();
    // Step 3: the statement list, each statement followed by a line ";".
    virtual void BuildStatements(QStringList& SQL) { Q_UNUSED(SQL); }
    // What the preview and the execution dialog's log show of SQL (same ";" lines, a typed
    // password masked); SQL itself by default.
    virtual QStringList DisplayStatements(const QStringList& SQL) const { return SQL; }
    // Step 4's icon of "変更箇所が見つかりませんでした。".
    virtual unsigned EmptyChangeIcon() const;
    // The DDL history's object id (-1 none) and table name (the target's, for windows of
    // objects that belong to a table).
    virtual qint64 HistoryOID() const { return -1; }
    virtual QString HistoryTableName() const { return FTarget.TableName; }
    // After the run returned, before the commit: false rolls the transaction back (the edits
    // stay). FailedBlocks: the indexes of the statements that failed.
    virtual bool CommitAfterRun(const QList<int>& FailedBlocks) {
        Q_UNUSED(FailedBlocks);
        return true;
    }
    // Step 11: follow-up statements after the commit.
    virtual void AfterCommit() {}
    // Step 13: the reload and the object lists' reload (WM_REFRESHLIST to every connection
    // window).
    virtual void ReloadAfterCompile();
    // Step 14: whether a rolled-back compile still waits for the execution dialog to close.
    virtual bool WaitAfterRollback() const { return true; }

    // ---- Delete steps
    virtual bool CanDelete() const { return !IsNew() && !ObjectReadOnly(); }
    // Whether the question offers "CASCADE オプション".
    virtual bool DeleteAsksCascade() const { return true; }
    // "DROP <KIND> "schema"."name"" with " CASCADE".
    virtual QString DropStatement(bool Cascade) const;
    // After the message, before the close (the rule and sequence windows reload the lists).
    virtual void AfterDelete() {}

    // ---- Action enabling (the idle update)
    virtual bool CompileEnabled() const;
    virtual bool DeleteEnabled() const { return !IsNew() && !ObjectReadOnly(); }
    bool SourceTabActive() const;

    // ---- Window settings: GUI\<key>; Width and Height only in the normal state.
    virtual void LoadMoreSettings(TkxRegistry& Reg) { Q_UNUSED(Reg); }
    virtual void SaveMoreSettings(TkxRegistry& Reg) { Q_UNUSED(Reg); }

    // ---- Script steps
    // Step 3's result: the generated lines (the source editor's lines).
    virtual QStringList ScriptLines() const { return QStringList(); }
    // Step 6: further text for the stream (a table's rows and indexes).
    virtual void WriteScriptAdditions(const TkxScriptRequest& R) { Q_UNUSED(R); }

    // ---- Code assist: the editor that completes for a request of Asking; nullptr for none.
    virtual TkxMemo* CodeAssistEditor(TkxMemo* Asking) const { return Asking; }

    // Runs once when first shown: the command buttons 78 wide.
    virtual void FormShow();

    bool event(QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    void BuildFrame();
    void BuildActions();
    // SetIsNew with its tab changes counted as made by code.
    void SetIsNewFromCode(bool Value);
    void TabChanged(int Index);
    void UpdateCaption();
    void SetColourStrip();

    const TkxDefineClass* FClass;
    int FKind;
    TkxDefineTarget FTarget;
    bool FObjectReadOnly = false;
    bool FShown = false;
    int FCodeTabChange = 0;
    int FCurrentPage = 0;
    QSize FLoadedSize;
};
