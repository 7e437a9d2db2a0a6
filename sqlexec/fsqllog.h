#pragma once
// The SQL history: every text an SQL window runs after a change is kept as a numbered file
// SQLLOG<n>.SQL in the temp folder, listed newest first in GlobalSQLLogList and in the index
// file SQLLOG.IDX. The routines below store and read entries and give the previous/next rule;
// TfrmSQLLog is the list window "SQL 一覧" that previews, finds, reorders and removes entries.

#include <QDateTime>
#include <QDialog>
#include <QString>

class QListWidget;
class QSplitter;
class QToolBar;
class QToolButton;
class TkxCustomEdit;
class TkxForm;
class TkxMemo;

// The history file of number N: "SQLLOG" + N + ".SQL".
QString SQLHistoryName(int N);
// A file of the history (name as the index holds it) in GlobalOption.TempDir.
QString SQLHistoryPath(const QString& Name);

// Stores Text as the newest entry, for a window whose text changed since its last run or
// history load, when GlobalOption.SQLBuf is above 0 (false at once otherwise). The index is cut
// to SQLBuf - 1 entries, the first free number is taken, its file written (file encoding, owner
// only), and only then its name goes to the front of GlobalSQLLogList and the index is written.
// A failure shows "ファイルのアクセスに失敗しました。OSの権限を見直してください。".
// True when the text went into the history (also when only the index file failed; the list in
// memory is written at close). The window's position then becomes 0; after false it becomes -1,
// so that "previous" starts from the newest stored entry.
bool StoreSQLHistory(const QString& Text);

// The file of entry Index of GlobalSQLLogList, read with the file encoding. False, with Text
// empty, when there is no such entry or the file cannot be read.
bool LoadSQLHistoryEntry(int Index, QString& Text);

// Entry Index shown in an SQL window's editor: the text set in one update, the modified flag
// and the undo history cleared (so running it unchanged stores nothing), the caret at the start
// and the completion popup closed. A read error leaves the editor empty (false). Reading the
// text into a visible builder panel is the window's own step.
bool LoadSQLHistoryIntoEditor(TkxMemo& Memo, int Index);

// Previous (older) and next (newer) from position FLog (-1: no entry shown) in a list of Count
// entries; the new position. Previous moves only while FLog is below Count - 1 (from -1 to the
// newest). Next moves only from 0 or more; a position past the end comes back to the last
// entry. The window loads the entry at a new position of 0 or more and, when next reaches -1,
// empties its editor; an unchanged position does nothing.
int SQLHistoryPrev(int FLog, int Count);
int SQLHistoryNext(int FLog, int Count);

// An item of the list window: the file's time, four blanks, its first five lines joined by one
// blank.
QString SQLHistoryItemText(const QDateTime& Modified, const QString& Text);

class TfrmSQLLog : public QDialog {
    Q_OBJECT
public:
    // The list window, modal; the index in GlobalSQLLogList of the chosen entry, -1 when none.
    static int ShowWindow(TkxForm* AOwner);

    explicit TfrmSQLLog(QWidget* Parent = nullptr);

    // Everything ShowWindow does before the modal loop: icon, place, editor settings, items
    // and the window size.
    void Prepare(QWidget* AOwner);
    // The result once the window closed.
    int Result() const { return FResult; }
    // Writes Width and Height to GUI\SQLLOG, only in the normal window state.
    void SaveSize() const;

    // Handlers.
    void btnSelectClick();  // also a double click and Enter in the list
    void btnExitClick();
    void lstSQLClick();
    void btnDelClick();  // also Delete in the list
    void btnUpClick();
    void btnDownClick();
    void btnFindClick();  // also Enter in the find box
    void txtFindEnter();

    // An item marked by the last find.
    bool Marked(int Row) const;

    bool FIsSelect = false;
    QToolBar* tolCmd;
    QToolButton* btnSelect;
    QToolButton* btnExit;
    QToolBar* tolOption;
    QToolButton* btnUp;
    QToolButton* btnDown;
    QToolButton* btnDel;
    QToolButton* btnFind;
    QWidget* pnlFind;
    TkxCustomEdit* txtFind;
    QSplitter* spl1;
    QListWidget* lstSQL;
    TkxMemo* txtSQL;

protected:
    bool eventFilter(QObject* Watched, QEvent* E) override;
    void done(int R) override;

private:
    void LoadSize();
    void Move(int Delta);
    // The entry the choice means: the current item when selected, else the first selected one.
    int ChosenRow() const;

    int FResult = -1;
};
