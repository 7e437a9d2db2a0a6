#pragma once
// TkxDataTab: the data tab of the table, view and materialized-view windows. The user picks
// the columns shown, types conditions into a grid with one row per column, adds a remembered
// free condition and a row limit; the tab builds one SELECT from them and shows its rows in the
// data grid frame (fraData), or copies the statement. The window kinds differ only by
// TDataTabKind; the window that holds the tab answers TDataTabHost. The window makes the tab on
// its tabData once its owner is set, calls RebuildConditions from its loader, Run when the data
// tab is or becomes the active page (also from its Reload there), and Teardown from FormClose
// once the close goes ahead.
//
// The statement itself is built by the free functions below over a plain TDataTabState, without
// any control.

#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include "platform/ui/grid.h"
#include "sqlexec/rdata.h"

class QKeyEvent;
class QLabel;
class QPainter;
class QRect;
class QSplitter;
class QToolButton;
class TfraData;
class TfrmObjectIntf;
class TkxComboBox;
class TkxForm;
class TkxNumEdit;
class TkxStringGrid;

// ---------------------------------------------------------------------------------------------
// The statement, without controls

// One row of the condition grid: a column of the relation and what the user typed for it.
struct TDataTabCondition {
    QString Name;
    QString Comment;
    QString Type;  // as the column grid shows it; decides the automatic quoting
    QString Equal;
    QString NotEqual;
    QString Lower;  // ">="
    QString Upper;  // "<="
    QString Like;
    QString Sort;  // priority, optionally with DESC
};

// What BuildSelectSQL reads.
struct TDataTabState {
    QString Schema;
    QString Name;
    QVector<TDataTabCondition> Conditions;  // grid rows 1, 2, ...
    QStringList ShowFld;                    // the columns listed, in order
    QString Where;                          // the free condition, as typed
    QString RecordLimit;                    // the row-limit box's text; empty: no limit
    QStringList History;                    // the free conditions offered, most recent first
    bool WhereAutoQuote = true;
    bool UseLowerName = true;
};

// What BuildSelectSQL gives back.
struct TDataTabSelect {
    // The row limit is no positive integer: nothing else was built.
    bool LimitRefused = false;
    QString SQL;
    // The renumbered sort cells, one per condition row ("1", "2 DESC", "" ...).
    QStringList SortCells;
    // The history after this build; HistoryChanged when the free condition went to its top
    // (then the history is to be stored).
    QStringList History;
    bool HistoryChanged = false;
};

// The nine type names whose values are quoted automatically (compared case-sensitively).
bool IsDataTabTextType(const QString& Type);
// The row's condition cells with the automatic quoting of text columns applied (a value that
// begins with "'" stays; a LIKE pattern without "%" or "_" is wrapped in "%").
TDataTabCondition AutoQuoteCondition(const TDataTabCondition& Row);
// The condition grid rebuilt for the columns (name, comment, type from the column grid), the
// cells of Old carried over by name without regard to case; with WhereAutoQuote the text
// columns' cells quoted. ShowFld loses names that are no longer columns and, when it is then
// empty, becomes every column.
QVector<TDataTabCondition> RebuildConditions(const QVector<TDataTabCondition>& Old,
                                             const QVector<TDataTabCondition>& Columns,
                                             bool WhereAutoQuote, QStringList& ShowFld);
// A column name read from the catalog as the condition and sort parts write it: double-quoted
// with UseLowerName, else bare only when it is a plain lower-case name and no key word.
QString DataTabIdent(const QString& Name, bool UseLowerName);
// The SELECT of the state: select list, FROM, the grid's conditions, the free condition and the
// sort, in the exact text form the data frame relies on (the LIMIT is the frame's).
TDataTabSelect BuildSelectSQL(const TDataTabState& State);

// ---------------------------------------------------------------------------------------------
// The differences between the windows that hold the tab

struct TDataTabKind {
    TfraDataOwner::TKind Owner = TfraDataOwner::TKind::Table;
    // The condition grid has the comment column (column 1); without it every later column is
    // one less.
    bool CommentColumn = true;
    // Where the column grid holds name, comment and type; -1: not there.
    int NameCell = 1;
    int CommentCell = 6;
    int TypeCell = 2;
    // The column grid keeps an empty last row.
    bool EmptyLastColumnRow = true;
    // The key columns go to the frame (SetPrimary).
    bool PassPrimary = true;
    // Enter in cmbWhere: swallow the key, then run (an error goes up to the standard display);
    // else run inside a guard that shows the error, then swallow.
    bool WhereEnterUnguarded = true;
    // btnExec: hint only; else also the caption.
    bool ExecHintOnly = true;
    // The frame's Excel and copy buttons are routed through fraDatabtnExcelClick and
    // fraDatabtnCopyClick.
    bool RouteFrameButtons = true;
};

// The table window's tab.
TDataTabKind TableDataTabKind();

// What the tab reads from its window.
class TDataTabHost {
public:
    virtual ~TDataTabHost() = default;
    // The window itself (its connection window runs the data; its Reload serves btnExec).
    virtual TkxForm* DataTabForm() const = 0;
    // The object's schema and name as the header shows them.
    virtual QString DataTabSchema() const = 0;
    virtual QString DataTabName() const = 0;
    // The column grid: rows count from 1; the cells as TDataTabKind places them.
    virtual int DataTabColumnRowCount() const = 0;
    virtual QString DataTabColumnCell(int Col, int Row) const = 0;
    // The primary key's columns (FPrimary); read only with TDataTabKind::PassPrimary.
    virtual QStringList DataTabPrimary() const { return {}; }
    // Runs the window's loader (which calls RebuildConditions of the tab) and clears Modified.
    virtual void DataTabLoad() = 0;
};

class TkxDataTab : public QWidget, public TfraDataOwner {
    Q_OBJECT
public:
    // Made inside Host's window once its owner (the connection window) is set. DefTopRecord
    // above 0 goes into txtRecord. The free condition history is loaded when the host has a name.
    TkxDataTab(QWidget* Parent, TDataTabHost* Host, const TDataTabKind& Kind = TableDataTabKind(),
               int DefTopRecord = 0);
    ~TkxDataTab() override;

    const TDataTabKind& Kind() const { return FKind; }
    TDataTabHost* Host() const { return FHost; }

    // The columns the SELECT lists (FShowFld).
    const QStringList& ShowFld() const { return FShowFld; }
    void SetShowFld(const QStringList& Value) { FShowFld = Value; }

    // Loads the free condition history of the host's object into cmbWhere's list.
    void LoadHistory();
    // The loader's part: rebuilds the condition grid from the host's column grid.
    void RebuildConditions();
    // The whole run (the window's page change onto the data tab, Enter, the column choice):
    // ends the grid's editing, lets the host load, then OpenData.
    void Run();
    // Hands the statement to fraData and opens it (table name, key columns, SetSQL, Prepare,
    // Open), then puts the grid's current cell back.
    void OpenData();
    // The statement of the controls as they stand (the history and the sort cells updated);
    // a refused row limit says so, focuses txtRecord and ends in EAbort.
    QString BuildSelectSQL();
    // The controls' state as BuildSelectSQL reads it.
    TDataTabState State() const;
    // The window closes: the frame's query closed and its grids detached. Once, when the close
    // goes ahead.
    void Teardown();

    // Handlers.
    void btnExecClick();
    void btnFieldClick();
    void btnWhereClick();
    void btnGrdWhereClearClick();
    void btnExecSQLClick();
    void cmbWhereKeyPress(QChar& Key);
    void txtRecordKeyDown(int& Key, Qt::KeyboardModifiers Shift);
    void grdWhereSelectCell(int ACol, int ARow, bool& CanSelect);
    void grdWhereDrawCell(int ACol, int ARow, const QRect& Rect, TGridDrawState State, QPainter* Painter);
    void fraDatabtnExcelClick();
    void fraDatabtnCopyClick();
    // The layout of the condition line (part of the window's FormResize).
    void FormResize();

    // TfraDataOwner.
    TKind DataOwnerKind() const override { return FKind.Owner; }
    TfrmObjectIntf* DataOwnerForm() const override;
    QString DataRecordLimit() const override;
    int DataColumnRowCount() const override;
    QString DataColumnCell(int Col, int Row) const override;

    // Grid columns of the kind: the first condition column (=) and the sort column.
    int EqualCol() const { return FKind.CommentColumn ? 2 : 1; }
    int SortCol() const { return EqualCol() + 5; }

    // Components.
    QWidget* pnlWhere;
    QWidget* tolField;
    QToolButton* btnExec;
    QToolButton* btnField;
    QToolButton* btnWhere;
    QToolButton* btnGrdWhereClear;
    QToolButton* btnExecSQL;
    QWidget* pnlWhere3;
    QLabel* lblWhere3;
    TkxComboBox* cmbWhere;
    QLabel* lblRecord;
    TkxNumEdit* txtRecord;
    TkxStringGrid* grdWhere;
    QSplitter* splWhere;
    TfraData* fraData;

protected:
    bool event(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void BuildControls();
    void LayoutWhere();
    void SetCurrentCell();
    void EndGridEdit();
    QVector<TDataTabCondition> GridConditions() const;

    TDataTabHost* FHost;
    TDataTabKind FKind;
    QStringList FShowFld;
    bool FTornDown = false;
};
