#pragma once
// TfrmDDLExec: runs a list of statements on a connection window's connection, one after the
// other, and shows a log of each statement and how it ended.
//
// Inside a transaction block every statement runs under a savepoint of its own (the data
// layer's rule), so a failure never aborts the caller's transaction; the dialog itself begins
// and ends no transaction.

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class QEventLoop;
class QPushButton;
class TfrmObjectIntf;
class TkxCheckBox;
class TkxMemo;

// Statement lists: a line that is exactly ";" ends a statement; nothing is trimmed.
// Takes the first statement off the front of Lines (its ";" line too) and returns its lines;
// an empty result when Lines starts with ";" or is empty.
QStringList DDLTakeStatement(QStringList& Lines);
// True when the statement's text holds nothing but blanks; such statements are skipped.
bool DDLStatementIsEmpty(const QStringList& Statement);
// The statements of Lines as they are sent: lines joined with LF, empty ones left out.
QStringList DDLSplitStatements(QStringList Lines);

class TfrmDDLExec : public QDialog {
    Q_OBJECT
public:
    // Opens the dialog on the main window and runs ASQL on AOwner's connection; the list is
    // consumed as the run goes. Returns normally when the run reached the end of the list,
    // whatever the number of errors. With the error stop checked, a failure makes it wait:
    // "継続(&U)" runs the rest and it then returns normally; closing the dialog ends it with the
    // silent abort (EAbort), the rest left in ASQL. A close during a statement cancels it and
    // also ends with the silent abort. ADisplay, when given, has the same ";" lines and is what
    // the log shows, consumed in step with ASQL. AErrorCount, when given, receives the dialog's
    // count of failed statements however the call ends; AFailedBlocks the indexes of the failed
    // statements, counting every statement of ASQL from 0 (blank ones too).
    static void ShowWindow(TfrmObjectIntf* AOwner, QStringList& ASQL, QStringList* ADisplay = nullptr,
                           int* AErrorCount = nullptr, QList<int>* AFailedBlocks = nullptr);
    // Returns when no execution dialog is open any more; events are processed meanwhile.
    static void WaitProc();
    // Commits AOwner's transaction level (dbsMain().Commit()). A failure, also a COMMIT that the
    // server answered with ROLLBACK, is logged in AOwner's open dialog and counted, shown with
    // the error icon, and ends with the silent abort.
    static void CommitRun(TfrmObjectIntf* AOwner);
    // Logs Text as an error line in AOwner's open dialog (not counted) and shows it with the
    // error icon.
    static void ReportError(TfrmObjectIntf* AOwner, const QString& Text);
    // The dialogs not yet closed, oldest first.
    static QList<TfrmDDLExec*> OpenDialogs();

    ~TfrmDDLExec() override;

    int ErrorCount() const { return FErrorCount; }
    // A run is going on (a statement may be on the server).
    bool Running() const { return FRunning; }

    TkxMemo* txtLog;
    TkxCheckBox* chkErrorStop;
    QPushButton* btnOK;
    QPushButton* btnCancel;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* E) override;

private:
    enum class TRunEnd { Finished, Stopped, Aborted };

    explicit TfrmDDLExec(QWidget* Owner);

    void Start(TfrmObjectIntf* AOwner, QStringList* ASQL, QStringList* ADisplay);
    TRunEnd Run();
    // Runs one statement; on failure returns false with the log lines of the error.
    bool RunStatement(const QString& SQL, const QString& DisplaySQL, QStringList& ErrorLines);
    void AddLog(const QString& Line);
    void AddLogLines(const QStringList& Lines);
    void AddError(const QStringList& Lines);
    // Puts the gathered lines into the log.
    void FlushLog();
    // Processes pending events (the log shows its lines and repaints, the dialog takes input).
    void ProcessEvents();
    void LoadPlacement();
    void SavePlacement() const;
    void ContinueClick();
    // AOwner's newest open dialog, nullptr for none.
    static TfrmDDLExec* DialogOf(TfrmObjectIntf* AOwner);

    TfrmObjectIntf* FOwner = nullptr;
    QStringList* FSQL = nullptr;
    QStringList* FDisplay = nullptr;
    QList<int>* FFailed = nullptr;
    QPointer<QWidget> FMain;
    QEventLoop* FStopLoop = nullptr;
    QElapsedTimer FPoll;
    int FErrorCount = 0;
    int FBlock = 0;  // the index of the next statement taken
    bool FEndProc = false;
    bool FClosed = false;
    bool FRunning = false;
    bool FInShowWindow = false;
    bool FInStatement = false;
    bool FStopRequested = false;
    bool FLogEmpty = true;
    QString FPending;  // log lines not yet in the editor

    friend struct TDDLRunScope;
};
