#include "controls/fddlexec.h"

#include "controls/kxeditorsettings.h"
#include "controls/kxmemo.h"
#include "controls/kxstdctl.h"
#include "core/kxmainintf.h"
#include "core/kxmemoprop.h"
#include "core/kxreg.h"
#include "core/kxsub_env.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fderror.h"
#include "platform/db/fdwait.h"
#include "platform/ui/application.h"
#include "platform/ui/escwatch.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/msgbox.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QVBoxLayout>

#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString LogKey = u"GUI\\LOG"_s;
const QString Separator = u";"_s;

// The dialogs not yet closed, and the WaitProc loops waiting for none to be left.
QList<TfrmDDLExec*>& OpenList() {
    static QList<TfrmDDLExec*> List;
    return List;
}
QList<QEventLoop*>& Waiters() {
    static QList<QEventLoop*> List;
    return List;
}

void DropOpen(TfrmDDLExec* Form) {
    OpenList().removeAll(Form);
    if (OpenList().isEmpty())
        for (QEventLoop* Loop : Waiters()) Loop->quit();
}

QStringList SplitLines(const QString& Text) {
    static const QRegularExpression LineEnd(u"\r\n|\n|\r"_s);
    return Text.split(LineEnd);
}

// The words of Real that Display does not have: the values the display copy hides.
QStringList HiddenWords(const QString& Real, const QString& Display) {
    static const QRegularExpression Word(u"\\w+"_s, QRegularExpression::UseUnicodePropertiesOption);
    QSet<QString> Shown;
    for (auto It = Word.globalMatch(Display); It.hasNext();) Shown.insert(It.next().captured());
    QStringList Hidden;
    for (auto It = Word.globalMatch(Real); It.hasNext();) {
        const QString W = It.next().captured();
        if (!Shown.contains(W) && !Hidden.contains(W)) Hidden << W;
    }
    return Hidden;
}

// The server may quote parts of the statement in its message; with a display copy those
// parts are masked as the copy masks them.
QString MaskHidden(QString Text, const QStringList& Hidden) {
    for (const QString& W : Hidden) {
        const QRegularExpression Whole(u"(?<!\\w)"_s + QRegularExpression::escape(W) + u"(?!\\w)"_s,
                                       QRegularExpression::UseUnicodePropertiesOption);
        Text.replace(Whole, u"********"_s);
    }
    return Text;
}

// What a failure says. An error that the data layer's error filter drops is still a failure
// of the statement, so it is captured on its way through the raise routine.
struct TFailure {
    QString Text;
    std::optional<TFDServerMessage> Facts;

    static TFailure Of(const std::exception& E) {
        TFailure F;
        if (const auto* Engine = dynamic_cast<const EFDDBEngineException*>(&E)) F.Facts = Engine->Facts();
        if (const auto* Kx = dynamic_cast<const EKxException*>(&E))
            F.Text = Kx->Message();
        else
            F.Text = QString::fromUtf8(E.what());
        return F;
    }
};

// Records the first error that a request raises while it lives, whatever the installed
// routine then does with it.
class TErrorCapture {
public:
    TErrorCapture() {
        auto Holder = std::make_shared<TFDRaiseErrorProc>();
        FHolder = Holder;
        *Holder = SetRaiseFDErrorProc([this, Holder](QObject* I, const EFDException& E, TFDErrorOrigin O) {
            if (O == TFDErrorOrigin::Request && !Captured) Captured = TFailure::Of(E);
            if (*Holder)
                (*Holder)(I, E, O);
            else
                E.Raise();
        });
    }
    ~TErrorCapture() { SetRaiseFDErrorProc(*FHolder); }
    TErrorCapture(const TErrorCapture&) = delete;
    TErrorCapture& operator=(const TErrorCapture&) = delete;

    std::optional<TFailure> Captured;

private:
    std::shared_ptr<TFDRaiseErrorProc> FHolder;
};

// A wait handler of the data layer for the time of one statement.
class TWaitHandlerScope {
public:
    explicit TWaitHandlerScope(std::function<bool()> Handler) : FOld(SetFDWaitHandler(std::move(Handler))) {}
    ~TWaitHandlerScope() { SetFDWaitHandler(FOld); }
    TWaitHandlerScope(const TWaitHandlerScope&) = delete;
    TWaitHandlerScope& operator=(const TWaitHandlerScope&) = delete;

private:
    std::function<bool()> FOld;
};

}  // namespace

// ---- statement lists

QStringList DDLTakeStatement(QStringList& Lines) {
    QStringList Statement;
    while (!Lines.isEmpty()) {
        QString Line = Lines.takeFirst();
        if (Line == Separator) break;
        Statement << std::move(Line);
    }
    return Statement;
}

bool DDLStatementIsEmpty(const QStringList& Statement) {
    for (const QString& Line : Statement)
        if (!Line.trimmed().isEmpty()) return false;
    return true;
}

QStringList DDLSplitStatements(QStringList Lines) {
    QStringList Result;
    while (!Lines.isEmpty()) {
        const QStringList Statement = DDLTakeStatement(Lines);
        if (!DDLStatementIsEmpty(Statement)) Result << Statement.join(u'\n');
    }
    return Result;
}

// ---- the dialog

TfrmDDLExec::TfrmDDLExec(QWidget* Owner)
    : QDialog(Owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      FMain(Owner) {
    setObjectName(u"frmDDLExec"_s);
    setWindowTitle(u"スクリプト実行"_s);
    setProperty("HelpContext", 50700);
    resize(640, 480);
    setCursor(Qt::ArrowCursor);

    txtLog = new TkxMemo(this, this);
    txtLog->setObjectName(u"txtLog"_s);
    txtLog->SetReadOnly(true);
    txtLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    chkErrorStop = new TkxCheckBox(this);
    chkErrorStop->setObjectName(u"chkErrorStop"_s);
    chkErrorStop->setText(u"エラー発生時に処理を中断する"_s);
    chkErrorStop->setChecked(true);
    btnOK = new QPushButton(u"継続(&U)"_s, this);
    btnOK->setObjectName(u"btnOK"_s);
    btnOK->setEnabled(false);
    btnCancel = new QPushButton(u"中止(&A)"_s, this);
    btnCancel->setObjectName(u"btnCancel"_s);
    for (QPushButton* B : {btnOK, btnCancel}) B->setAutoDefault(false);

    auto* Bottom = new QHBoxLayout;
    Bottom->setContentsMargins(0, 0, 0, 0);
    Bottom->addWidget(chkErrorStop);
    Bottom->addStretch(1);
    Bottom->addWidget(btnOK);
    Bottom->addWidget(btnCancel);

    auto* Main = new QVBoxLayout(this);
    Main->setContentsMargins(5, 5, 5, 5);
    Main->setSpacing(5);
    Main->addWidget(txtLog, 1);
    Main->addLayout(Bottom);

    connect(btnOK, &QPushButton::clicked, this, [this] { ContinueClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
    OpenList().append(this);
}

TfrmDDLExec::~TfrmDDLExec() {
    if (!FClosed && FMain) FMain->unsetCursor();
    DropOpen(this);
}

QList<TfrmDDLExec*> TfrmDDLExec::OpenDialogs() {
    return OpenList();
}

void TfrmDDLExec::Start(TfrmObjectIntf* AOwner, QStringList* ASQL, QStringList* ADisplay) {
    if (GlobalMainWindow && GlobalMainWindow->imgMain()) setWindowIcon(GlobalMainWindow->imgMain()->Icon(10));
    // The main window and its children take no input while the dialog is open; the dialog does
    // (a disabled parent would disable it too).
    setWindowModality(Qt::WindowModal);
    if (FMain) FMain->setCursor(Qt::WaitCursor);

    // A plain-text log: the user's editor settings with every text colour the font colour.
    ApplyEditorSettings(txtLog);
    TkxMemoProp Prop = GlobalMainWindow ? GlobalMainWindow->prpEditor() : TkxMemoProp();
    TkxMemoColors& C = Prop.View.Colors;
    for (TkxFountainColor* Element : {&C.Comment, &C.Str, &C.Symbol, &C.Int, &C.Reserve})
        Element->Color = Prop.Font.Color;
    Prop.View.Brackets.clear();
    txtLog->Assign(Prop);

    FOwner = AOwner;
    FSQL = ASQL;
    FDisplay = ADisplay;
    FErrorCount = 0;
    FBlock = 0;
    LoadPlacement();
    show();
}

void TfrmDDLExec::LoadPlacement() {
    LoadFormPlacement(this, LogKey);
}

void TfrmDDLExec::SavePlacement() const {
    SaveFormPlacement(this, LogKey);
}

void TfrmDDLExec::FlushLog() {
    if (FPending.isEmpty()) return;
    const bool ReadOnly = txtLog->ReadOnly();
    txtLog->SetReadOnly(false);
    txtLog->append(FPending);
    txtLog->SetReadOnly(ReadOnly);
    FPending.clear();
}

void TfrmDDLExec::ProcessEvents() {
    FlushLog();
    txtLog->setFocus();
    txtLog->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    {
        TkxInputAllowed Input;
        QCoreApplication::processEvents();
    }
    FPoll.restart();
}

void TfrmDDLExec::AddLog(const QString& Line) {
    // Lines gather until events are processed next: one change of the editor for all of them.
    if (!FLogEmpty) FPending += u"\r\n"_s;
    FPending += Line.contains(u'\n') || Line.contains(u'\r') ? ToCrLf(Line) : Line;
    FLogEmpty = false;
    if (!FPoll.isValid() || FPoll.elapsed() >= TkxEscWatcher::PollIntervalMs) ProcessEvents();
}

void TfrmDDLExec::AddLogLines(const QStringList& Lines) {
    for (const QString& Line : Lines) AddLog(Line);
}

void TfrmDDLExec::AddError(const QStringList& Lines) {
    AddLog(u"《エラー》"_s);
    AddLogLines(Lines);
    AddLog(QString());
    ++FErrorCount;
}

bool TfrmDDLExec::RunStatement(const QString& SQL, const QString& DisplaySQL, QStringList& ErrorLines) {
    // Inside a transaction the data layer runs the statement under a savepoint of its own, and
    // a listed COMMIT or ROLLBACK bare: what the statement did decides, not the state after it.
    std::optional<TFailure> Failure;
    {
        TErrorCapture Capture;
        TWaitHandlerScope Wait([this] {
            TkxInputAllowed Input;
            QCoreApplication::processEvents();
            return FStopRequested;
        });
        FInStatement = true;
        try {
            FOwner->ExecuteSQL(SQL);
        } catch (const std::exception& E) {
            Failure = TFailure::Of(E);
        }
        FInStatement = false;
        if (!Failure && Capture.Captured) Failure = Capture.Captured;
    }
    if (!Failure) return true;

    if (!FDisplay) {
        ErrorLines = SplitLines(Failure->Text);
        return false;
    }
    // With a display copy: message, detail and hint only, masked as the copy masks them.
    QString Text = Failure->Facts ? Failure->Facts->Text() : Failure->Text;
    ErrorLines = SplitLines(MaskHidden(Text, HiddenWords(SQL, DisplaySQL)));
    return false;
}

TfrmDDLExec::TRunEnd TfrmDDLExec::Run() {
    FRunning = true;
    btnOK->setEnabled(false);
    ProcessEvents();  // the dialog shows before the first statement
    struct TRunning {
        bool& Flag;
        ~TRunning() { Flag = false; }
    } Running{FRunning};

    while (FSQL && !FSQL->isEmpty()) {
        if (FClosed) return TRunEnd::Aborted;
        const int Block = FBlock++;
        const QStringList Statement = DDLTakeStatement(*FSQL);
        const QStringList Shown = FDisplay ? DDLTakeStatement(*FDisplay) : Statement;
        if (DDLStatementIsEmpty(Statement)) continue;
        AddLogLines(Shown);
        QStringList ErrorLines;
        const bool Ok = RunStatement(Statement.join(u'\n'), Shown.join(u'\n'), ErrorLines);
        if (Ok) {
            AddLog(u"《正常終了》"_s);
            AddLog(QString());
        } else {
            AddError(ErrorLines);
            if (FFailed) FFailed->append(Block);
        }
        if (FClosed) {
            ProcessEvents();
            return TRunEnd::Aborted;
        }
        if (!Ok && chkErrorStop->isChecked()) {
            ProcessEvents();
            btnOK->setEnabled(true);
            btnOK->setFocus();
            return TRunEnd::Stopped;
        }
    }
    if (FClosed) return TRunEnd::Aborted;
    AddLog(u"スクリプト実行が完了しました。"_s);
    AddLog(FormatMsg(u"エラー: %.d 件"_s, {FErrorCount}));
    ProcessEvents();
    btnCancel->setText(u"終了(&X)"_s);
    btnCancel->setFocus();
    FEndProc = true;
    if (FErrorCount == 0 && GlobalOption.CloseDDL) close();
    return TRunEnd::Finished;
}

void TfrmDDLExec::ContinueClick() {
    if (FRunning || !FStopLoop || FClosed) return;
    btnOK->setEnabled(false);
    FStopLoop->quit();
}

void TfrmDDLExec::reject() {
    close();  // Escape: the same question as the close box
}

void TfrmDDLExec::closeEvent(QCloseEvent* E) {
    if (FClosed) {
        E->accept();
        return;
    }
    if (!FEndProc) {
        if (ShowMsg(u"処理を中断しますか？"_s, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
            E->ignore();
            return;
        }
        FEndProc = true;
    }
    FClosed = true;
    if (FInStatement) FStopRequested = true;
    if (FMain) FMain->unsetCursor();
    SavePlacement();
    if (FStopLoop) FStopLoop->quit();
    E->accept();
    DropOpen(this);
    // While ShowWindow still runs, it deletes the dialog when it leaves.
    if (!FInShowWindow) deleteLater();
}

// Marks the dialog as inside ShowWindow and deletes it on the way out once it is closed.
struct TDDLRunScope {
    TfrmDDLExec* Form;
    int* ErrorCount;
    TDDLRunScope(TfrmDDLExec* F, int* Count, QList<int>* Failed) : Form(F), ErrorCount(Count) {
        Form->FInShowWindow = true;
        Form->FFailed = Failed;
    }
    ~TDDLRunScope() {
        if (ErrorCount) *ErrorCount = Form->FErrorCount;
        Form->FInShowWindow = false;
        Form->FSQL = nullptr;  // the caller's lists are never used after the return
        Form->FDisplay = nullptr;
        Form->FFailed = nullptr;
        if (Form->FClosed) Form->deleteLater();
    }
    TDDLRunScope(const TDDLRunScope&) = delete;
    TDDLRunScope& operator=(const TDDLRunScope&) = delete;
};

void TfrmDDLExec::ShowWindow(TfrmObjectIntf* AOwner, QStringList& ASQL, QStringList* ADisplay,
                             int* AErrorCount, QList<int>* AFailedBlocks) {
    auto* Form = new TfrmDDLExec(GlobalMainWindow ? GlobalMainWindow->Form() : nullptr);
    if (AFailedBlocks) AFailedBlocks->clear();
    TDDLRunScope Scope(Form, AErrorCount, AFailedBlocks);
    Form->Start(AOwner, &ASQL, ADisplay);
    for (;;) {
        const TRunEnd End = Form->Run();
        Form->FlushLog();
        if (End == TRunEnd::Finished) return;
        if (End == TRunEnd::Aborted) Abort();
        // Stopped at an error: the caller's transaction stays open until the user decides.
        QEventLoop Loop;
        Form->FStopLoop = &Loop;
        {
            TkxInputAllowed Input;
            Loop.exec();
        }
        Form->FStopLoop = nullptr;
        if (Form->FClosed) Abort();
    }
}

void TfrmDDLExec::WaitProc() {
    if (OpenList().isEmpty()) return;
    QEventLoop Loop;
    Waiters().append(&Loop);
    {
        TkxInputAllowed Input;
        Loop.exec();
    }
    Waiters().removeAll(&Loop);
}

void TfrmDDLExec::CommitRun(TfrmObjectIntf* AOwner) {
    std::optional<TFailure> Failure;
    {
        TErrorCapture Capture;
        try {
            AOwner->dbsMain().Commit();
        } catch (const std::exception& E) {
            Failure = TFailure::Of(E);
        }
        if (!Failure && Capture.Captured) Failure = Capture.Captured;
    }
    if (!Failure) return;
    if (TfrmDDLExec* Log = DialogOf(AOwner)) {
        Log->AddError(SplitLines(Failure->Text));
        Log->ProcessEvents();
    }
    ShowMsg(Failure->Text, MB_OK | MB_ICONERROR);
    Abort();
}

void TfrmDDLExec::ReportError(TfrmObjectIntf* AOwner, const QString& Text) {
    if (TfrmDDLExec* Log = DialogOf(AOwner)) {
        Log->AddLog(u"《エラー》"_s);
        Log->AddLogLines(SplitLines(Text));
        Log->ProcessEvents();
    }
    ShowMsg(Text, MB_OK | MB_ICONERROR);
}

TfrmDDLExec* TfrmDDLExec::DialogOf(TfrmObjectIntf* AOwner) {
    TfrmDDLExec* Log = nullptr;
    for (TfrmDDLExec* Form : OpenList())
        if (Form->FOwner == AOwner) Log = Form;
    return Log;
}
