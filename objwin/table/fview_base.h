#pragma once
// TkxViewForm: what the view and materialized view windows have in common. The comment box over
// the column grid (name, type, size, comment; only comments are edited), the source, data,
// privilege and dependency tabs around one tab of the window's own, the output menu with print
// and save of the full script, the data tab's host, the new names of a script written under
// another schema and name, and the tabs a new object hides.

#include <QString>
#include <QStringList>

#include <initializer_list>

#include "objwin/table/kxdatatab.h"
#include "objwin/table/kxdefine.h"
#include "sqlexec/rmemo.h"

class QAction;
class QLabel;
class QMenu;
class QVBoxLayout;
class TfraCross;
class TfraGrant;
class TfraMemo;
class TkxStringGrid;

// The data tab of a view-like window: name and type in cells 0 and 1 of the column grid,
// comments in CommentCell (-1: none), no key columns.
TDataTabKind ViewFamilyDataTabKind(TfraDataOwner::TKind Owner, int CommentCell);

class TkxViewForm : public TkxDefineForm, public TDataTabHost, public TkxMemoFileNameSource {
    Q_OBJECT
public:
    TkxViewForm(TfrmObjectIntf* AOwner, int Kind, TSourceMode Mode);
    ~TkxViewForm() override;

    void actPrintExecute();
    void actSaveExecute();
    // Only the comment column (3) is edited; leaving it closes the in-place editor.
    void grdColumnSelectCell(int ACol, int ARow, bool& CanSelect);
    // The comment cell's text in the memo window; a changed text counts as an edit of the cell.
    void grdColumnEditButtonClick();
    // The comment column takes the grid's free width.
    virtual void FormResize();
    void ChangedIsNew() override;

    // TDataTabHost.
    TkxForm* DataTabForm() const override { return const_cast<TkxViewForm*>(this); }
    QString DataTabSchema() const override;
    QString DataTabName() const override;
    QString DataTabColumnCell(int Col, int Row) const override;
    void DataTabLoad() override;

    // TkxMemoFileNameSource.
    void MemoFileNameParts(QString& Schema, QString& Name) const override;

    // ---- Components
    QWidget* pnlFieldTop = nullptr;
    QLabel* lblComment = nullptr;
    TkxStrEdit* txtComment = nullptr;
    TkxStringGrid* grdColumn = nullptr;
    TfraMemo* fraMemo = nullptr;
    TkxDataTab* fraDataTab = nullptr;
    TfraGrant* fraGrant = nullptr;
    TfraCross* fraCross = nullptr;
    QAction* actOutput = nullptr;
    QAction* actPrint = nullptr;
    QAction* actSave = nullptr;
    QMenu* popOutput = nullptr;

    // A script written under another schema and name (GetScript's new names).
    QString CopySchema, CopyView;

protected:
    // The registered constructor's body for window class T of Kind.
    template <class T>
    static QWidget* OpenView(TfrmObjectIntf* AOwner, int Kind, const QString& Schema,
                             const QString& ObjectName, TOpenMode OpenMode, int DefTopRecord) {
        TkxDefineTarget Target;
        Target.Schema = Schema;
        Target.ObjectName = ObjectName;
        Target.OpenMode = OpenMode;
        return OpenWindow<T>(AOwner, Kind, Target, DefTopRecord);
    }

    // The full script as print and save write it (SourceMode smText while it is built).
    virtual void GetFullSource(QStringList& Lines) = 0;

    // ---- Construction, each called once by the window's constructor
    // The layout of the definition tab and the comment row's panel, label and box.
    QVBoxLayout* BuildCommentRow();
    // The column grid, below the comment row.
    void BuildColumnGrid(QVBoxLayout* Layout);
    // The tabs after the definition tab: source, data, the window's own page (returned, empty),
    // privileges and dependencies, each filled by its frame.
    QWidget* BuildTabs(const QString& OwnName, const QString& OwnCaption, const TDataTabKind& Kind,
                       int DefTopRecord);
    // actOutput with its drop-down of actPrint and actSave, enabled while unmodified and not new.
    void BuildOutputActions(const QString& OutputHint, const QString& SaveHint);
    // A command of the window: image from the object image list.
    QAction* MakeAction(const char* Name, const QString& Text, const QString& Hint, int Image);
    // Fills Page with Child alone.
    static void FillPage(QWidget* Page, QWidget* Child);

    // The column grid's rows from 1: name, type, size and comment each; row 1, column 3 current.
    void ShowColumnRows(const QList<QStringList>& Rows);
    // The source editor's text, undo history cleared, caret at the start.
    void ShowSourceText(const QStringList& Lines);
    // The source editor's lines; none when it is empty.
    QStringList EditorLines() const;
    QString MetaDefSchema() const;
    bool OutputEnabled() const;

    // ---- TkxDefineForm
    QWidget* PageOfMode(TOpenMode Mode) const override;
    void SetTargetControls(const TkxDefineTarget& Target) override;
    void SetScriptArguments(const TkxScriptRequest& R) override;
    void AfterDelete() override;
    QStringList ScriptLines() const override { return FScript; }
    void FormClose(TCloseAction& Action) override;
    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

    // The hidden instance's script (the editor's text in a window).
    QStringList FScript;

private:
    QStringList TextScript();

    // The window's own tab, hidden with the others while new.
    QWidget* FOwnPage = nullptr;
};
