/*
 * Runs a connection window from login to close. The constructor opens the database session and
 * enters the window in the connection manager, the connection combo box, the task bar and the MDI
 * area; Unlist takes the first three entries back. Closing first asks the windows that belong to
 * the connection, then saves the layout, ends the session and queues the deletion. The combo item
 * and the task tab are found by searching for the window they carry, not by a stored index.
 * Reloads of the list wait in FRefreshPending while FListChangeOff counts running walks over its
 * rows.
 */
#include "main/fobject.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRandomGenerator>
#include <QTabBar>
#include <QTimer>

#include "controls/kxCommonData.h"
#include "controls/kxforms.h"
#include "controls/kximages.h"
#include "core/kxsub_catalog.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_quote.h"
#include "core/kxsub_serverversion.h"
#include "main/fmain.h"
#include "main/fmain_windows.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/messages.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/waitcursor.h"

namespace {

// The program's name as the server lists it.
constexpr char16_t ProgramName[] = u"kxp";

void SetStatusText(const QString& Text) {
    if (frmMain) frmMain->SetStatusText(Text);
}

bool IsTimeout(const QString& Message) {
    // Recognized by the message text, and the comparison is case-sensitive: either both English
    // words in lower case or the Japanese sentence.
    return (Message.contains(u"timeout"_qs) && Message.contains(u"expired"_qs)) ||
           Message.contains(u"タイムアウト期間が過ぎました"_qs);
}

// Every child window of the main window hears that the connection list changed.
void BroadcastDBListChanged() {
    if (!GlobalMainWindow) return;
    // In child order; a window that closes itself meanwhile is skipped.
    const QList<QWidget*> Children = GlobalMainWindow->MDIChildren();
    // The QPointers are made before the first message is sent, so a window deleted by an earlier
    // handler reads as null here.
    for (const QPointer<QWidget>& W : QList<QPointer<QWidget>>(Children.cbegin(), Children.cend()))
        if (W) SendMessage(W, WM_DBLISTCHANGED);
}

}  // namespace

TfrmObject::TfrmObject(QWidget* AOwner, const QString& Host, const QString& Port, const QString& SID,
                       const QString& Schema, const QString& UserID, const QString& Password,
                       TColor i_colorIndex)
    : QWidget(nullptr),
      FConnection(std::make_unique<TFDConnection>()),
      FBG(std::make_unique<TFDConnection>()),
      FBG2(std::make_unique<TFDConnection>()),
      FFormID(NewFormID()) {
    Q_UNUSED(AOwner);  // always the main window
    setObjectName(u"frmObject"_qs);
    FObject = std::make_unique<TFDQuery>(FConnection.get());
    FObject2 = std::make_unique<TFDQuery>(FConnection.get());
    FExec = std::make_unique<TFDQuery>(FConnection.get());
    FCodeAssist = std::make_unique<TFDQuery>(FConnection.get());
    CreateControls();
    // An exception from here leaves the constructor, and the destructor then does not run; Connect
    // therefore removes its own entries before it throws.
    Connect(Host, Port, SID, Schema, UserID, Password, i_colorIndex);
}

TfrmObject::~TfrmObject() {
    // For a window deleted without having been closed. Its combo item and task tab would otherwise
    // go on referring to a destroyed object.
    if (!FClosed) Unlist();
}

// Works in two stages. Up to the choice of the session id nothing is listed yet, so an error can
// simply leave. From the registration on, an exception goes through the last catch block, which
// removes the entries, closes the connection and throws again.
void TfrmObject::Connect(const QString& Host, const QString& Port, const QString& SID, const QString& Schema,
                         const QString& UserID, const QString& Password, TColor Color) {
    TkxWaitCursor Wait(crSQLWait);
    // Whatever happens, the status text is the main window's own again at the end.
    struct TStatusReset {
        ~TStatusReset() {
            if (frmMain) frmMain->SetDefMessage();
        }
    } StatusReset;
    SetStatusText(u"データベースに接続中です．．．"_qs);
    const TImageList* Images = GlobalMainWindow ? GlobalMainWindow->imgMain() : nullptr;
    if (Images) setWindowIcon(Images->Icon(94));

    const TRecParam Rec =
        SetRecParam(Host, SID, Schema, Port, UserID, Password, QString(), QString(), QString());
    const QString ConnectionText = GetCaptionText(Rec, 0, false);
    setWindowTitle(u"オブジェクトリスト - "_qs + ConnectionText);

    TFDConnectionParams& P = FConnection->Params();
    P.SetValue(u"Server"_qs, Host);
    P.SetValue(u"Database"_qs, SID);
    P.SetValue(u"MetaDefSchema"_qs, Schema);
    P.SetValue(u"Port"_qs, Port);
    P.SetValue(u"User_Name"_qs, UserID);
    P.SetValue(u"Password"_qs, Password);
    P.SetValue(u"ApplicationName"_qs, QString::fromUtf16(ProgramName));
    P.SetValue(u"LoginTimeout"_qs, QString::number(LoginTimeout));
    P.SetValue(u"CharacterSet"_qs, GlobalOption.CharacterSet);
    try {
        FConnection->Open();
    } catch (const EKxException& E) {
        // A timeout gets its own message; other errors reach the caller unchanged.
        if (!IsTimeout(E.Message())) throw;
        ShowMsg(u"タイムアウト時間が過ぎました。"_qs, MB_ICONWARNING);
        Abort();
    }

    DBName = SID;
    SPID = GetMySID();
    try {
        TFDQuery& Q = OpenSQL(u"SELECT version()"_qs);
        TFDQueryCloser Closer(Q);
        if (!Q.Eof()) {
            // The identity as the connection reports it (the same text, unless a test setting
            // forces another).
            const TServerIdentity Id = ServerIdentityOf(FConnection->ServerVersion());
            FDBVer = Id.DBVer;
            FPostgresPlus = Id.PostgresPlus;
            g_Linux_Ver = Id.LinuxVer;
        } else {
            // With no row the version counts as very high, so tests such as FDBVer >= 120000 below
            // succeed.
            FDBVer = 999999;
        }
    } catch (const EKxException&) {
        // Without the version text, the number the server reported at connect.
        FDBVer = DBVerOfServerVersion(FConnection->ServerVersionNumber());
    }
    // A session id no other open connection has.
    do FMySid = qint32(QRandomGenerator::global()->bounded(1, 2147483647));
    while (ConnectionManager && ConnectionManager->HasSession(FMySid));

    try {
        if (ConnectionManager) {
            ConnectionManager->AddConnection(FFormID, FMySid, UserID, DBName, Schema, Color);
            // Set after AddConnection has returned, so Unlist does not remove a registration that
            // was not made.
            FRegistered = true;
            SetConnectionColor();
        }
        // With UpdateToCommit off the session works inside a transaction opened here; FormClose
        // ends it with ROLLBACK.
        if (!GlobalOption.UpdateToCommit) ExecuteSQL(u"BEGIN"_qs);

        QStringList Schemas;
        GetSchemaInfo(Schemas, true);
        // If "sales" is asked for but the list holds "public" and "app", Login becomes "public"
        // and then, when the server reports "app" as current, "app". With an empty list the
        // requested name stays.
        QString Login = Schema;
        if (!Schemas.contains(Login) && !Schemas.isEmpty()) {
            // The server's current schema when it is listed, else the first of the list.
            Login = Schemas.first();
            try {
                TFDQuery& Q = OpenSQL(u"SELECT current_schema()"_qs);
                TFDQueryCloser Closer(Q);
                if (!Q.Eof() && Schemas.contains(Q.Fields(0).AsString())) Login = Q.Fields(0).AsString();
            } catch (const EKxException&) {
            }
            // The connection's parameters now name the substitute instead of the schema asked for.
            P.SetValue(u"MetaDefSchema"_qs, Login);
        }
        try {
            // Under a forced EDB identity the imitated EDB catalogs stay ahead of pg_catalog.
            const QString Head =
                FPostgresPlus && FConnection->ServerIdentityForced() ? u"edbsim, pg_catalog, "_qs : QString();
            // A failure here is not fatal: the session goes on with the search path it had.
            ExecuteSQL(u"set search_path to "_qs + Head + QuoteRawIdent(Login));
        } catch (const EKxException&) {
        }
        if (UserID.isEmpty()) P.SetValue(u"OSAuthent"_qs, u"Yes"_qs);
        if (FDBVer >= 120000) {
            try {
                ExecuteSQL(u"SELECT set_config('application_name',"_qs +
                           QuoteLiteral(QString::fromUtf16(ProgramName)) + u",false)"_qs);
            } catch (const EKxException&) {
            }
        }

        if (GlobalMainWindow) {
            if (QComboBox* Combo = GlobalMainWindow->cmbDBName()) {
                // The item carries this window as its data, by which Unlist and FormActivate find
                // it again.
                Combo->addItem(ConnectionText, ConnectionItemData(this));
                Combo->setCurrentIndex(Combo->count() - 1);
            }
        }
        if (frmMain) frmMain->cmbDBNameChange();
        BroadcastDBListChanged();

        if (QTabBar* Bar = GlobalMainWindow ? GlobalMainWindow->pagTaskBar() : nullptr) {
            const int Tab = Bar->addTab(GetCaptionText(Rec, 0, true));
            // TaskTabIndex recognizes the tab by this data; without it, title changes and the
            // removal would miss the tab.
            Bar->setTabData(Tab, TaskTabData(this));
            if (Images) Bar->setTabIcon(Tab, Images->Icon(94));
            Bar->setTabToolTip(Tab, windowTitle());
            Bar->setCurrentIndex(Tab);
        }

        SetUpTreeAndList();
        SetCommandList();
        SetReportList();
        SetShortCut();

        if (QMdiArea* Area = GlobalMainWindow ? GlobalMainWindow->mdiArea() : nullptr) {
            FSubWindow = Area->addSubWindow(this);
            // addSubWindow() makes a sub-window that deletes itself on close. That is switched off
            // because closeEvent queues the deletion itself.
            FSubWindow->setAttribute(Qt::WA_DeleteOnClose, false);
            // The area sends this signal for any of its sub-windows, and with null when none is
            // active, hence the comparison.
            connect(Area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* Sub) {
                if (Sub && Sub == FSubWindow) FormActivate();
            });
            LoadLayout();
            FSubWindow->show();
        }
        if (frmMain) frmMain->ShowWorkSpace();
    } catch (...) {
        // Setup may have stopped halfway. Unlist looks for each entry before removing it, so
        // entries not yet made do no harm.
        Unlist();
        FConnection->Close();
        throw;
    }
}

// May run more than once for a window: FRegistered is reset, and the searches find nothing the
// second time.
void TfrmObject::Unlist() {
    if (FRegistered && ConnectionManager) ConnectionManager->RemoveConnection(FFormID, FMySid);
    FRegistered = false;
    if (!GlobalMainWindow) return;
    if (QComboBox* Combo = GlobalMainWindow->cmbDBName()) {
        for (int I = Combo->count() - 1; I >= 0; --I)
            if (ConnectionWindowOfItem(Combo, I) == this) {
                Combo->removeItem(I);
                // The last remaining connection becomes the current one: with A, B and C listed,
                // removing B selects C at index 1.
                if (Combo->count() > 0)
                    Combo->setCurrentIndex(Combo->count() - 1);
                else
                    Combo->clear();
                if (frmMain) frmMain->cmbDBNameChange();
                break;
            }
    }
    if (QTabBar* Bar = GlobalMainWindow->pagTaskBar()) {
        const int Tab = TaskTabIndex();
        if (Tab >= 0) Bar->removeTab(Tab);
    }
}

int TfrmObject::TaskTabIndex() const {
    QTabBar* Bar = GlobalMainWindow ? GlobalMainWindow->pagTaskBar() : nullptr;
    if (!Bar) return -1;
    for (int I = Bar->count() - 1; I >= 0; --I)
        if (WindowOfTaskTab(Bar, I) == this) return I;
    return -1;
}

// Gives the server process id of this session, 0 when the query returns no row and -1 when it
// fails.
int TfrmObject::GetMySID() {
    try {
        TFDQuery& Q = OpenSQL(u"SELECT pg_backend_pid()"_qs);
        TFDQueryCloser Closer(Q);
        return Q.Eof() ? 0 : Q.Fields(0).AsInteger();
    } catch (const EKxException&) {
        return -1;
    }
}

// Called when the sub-window becomes active. Moves the combo box and the task bar to this window,
// then brings the main window's commands in line with it.
void TfrmObject::FormActivate() {
    if (!GlobalMainWindow) return;
    if (QComboBox* Combo = GlobalMainWindow->cmbDBName())
        for (int I = 0; I < Combo->count(); ++I)
            if (ConnectionWindowOfItem(Combo, I) == this) {
                Combo->setCurrentIndex(I);
                break;
            }
    if (frmMain) frmMain->cmbDBNameChange();
    if (QTabBar* Bar = GlobalMainWindow->pagTaskBar()) {
        for (int I = 0; I < Bar->count(); ++I)
            if (WindowOfTaskTab(Bar, I) == this) {
                Bar->setCurrentIndex(I);
                break;
            }
        Bar->update();
    }
    // The object commands and the server's buttons, the main window not painted meanwhile.
    QWidget* Main = GlobalMainWindow->Form();
    const bool Was = Main->updatesEnabled();
    Main->setUpdatesEnabled(false);
    // Puts back the earlier state rather than simply switching painting on, so a caller that had
    // already switched it off keeps it off. Being a destructor, it also works when an exception
    // leaves the method.
    struct TRelease {
        QWidget* W;
        bool Was;
        ~TRelease() { W->setUpdatesEnabled(Was); }
    } Release{Main, Was};
    mnuObjectClick();
    ShowNewObjectKinds(Main);
}

bool TfrmObject::FormCloseQuery() {
    if (!GlobalMainWindow) return true;
    // The windows of this connection, from the last child to the first; the first refusal refuses.
    const QList<QWidget*> Children = GlobalMainWindow->MDIChildren();
    for (auto It = Children.crbegin(); It != Children.crend(); ++It) {
        auto* Form = qobject_cast<TkxForm*>(*It);
        // Windows owned by other connections are not asked.
        if (Form && Form->OwnerForm() == this && !Form->CloseQuery()) return false;
    }
    return true;
}

void TfrmObject::FormClose() {
    // A pending tree change or queued reload reloads nothing any more.
    if (FTreeChange) FTreeChange->stop();
    // ReloadLater queues its work as a MetaCall event; dropping these keeps it from running on a
    // closed connection. The flags are cleared as well, so that the end of a row walk does not
    // queue a new reload.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    FRefreshPending = FRefillPending = false;
    SetStatusText(QString());
    if (frmMain) frmMain->ShowWorkSpace(this);
    SaveLayout();
    SaveColumnWidths();
    SaveTreeState();
    // Ends the transaction that Connect began. An error is ignored, since the connection is closed
    // right afterwards.
    if (!GlobalOption.UpdateToCommit && FConnection->Connected()) {
        try {
            FObject->Close();
            FObject->SetParamCreate(false);
            FObject->SetSQL(u"ROLLBACK"_qs);
            FObject->ExecSQL();
        } catch (const EKxException&) {
        }
    }
    FConnection->Close();
    FBG->Close();
    Unlist();
    // From here on closeEvent accepts at once and the destructor skips Unlist. The broadcast
    // follows last, so the windows that hear it find this connection already gone from the lists.
    FClosed = true;
    BroadcastDBListChanged();
}

// The deletion is queued with deleteLater() because this object is still handling its own event.
// When there is a sub-window, that is what gets deleted, and this widget goes with it as its
// child.
void TfrmObject::closeEvent(QCloseEvent* Event) {
    if (FClosed) {
        Event->accept();
        return;
    }
    if (!FormCloseQuery()) {
        Event->ignore();
        return;
    }
    FormClose();
    Event->accept();
    (FSubWindow ? static_cast<QWidget*>(FSubWindow) : this)->deleteLater();
}

void TfrmObject::EndListChangeOff() {
    // Walks can be nested: with two running, the first end lowers the count to 1 and does nothing,
    // the second reaches 0 and starts one reload, however many were asked for meanwhile.
    if (--FListChangeOff == 0 && FRefreshPending) {
        FRefreshPending = false;
        ReloadLater();
    }
}

// The reload runs from the event loop, after the code that asked for it has returned. The counter
// is therefore tested when the call runs, not when it is queued.
void TfrmObject::ReloadLater() {
    // FormClose drops what is still queued.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A walk over the rows began meanwhile: the reload waits for its end.
            if (FListChangeOff > 0)
                FRefreshPending = true;
            else
                RunGuarded([this] { ShowObject(false); });
        },
        Qt::QueuedConnection);
}

bool TfrmObject::event(QEvent* Event) {
    if (Event->type() == MessageEventType(WM_REFRESHLIST)) {
        // A walk over the rows is going on: the reload waits for its end.
        if (FListChangeOff > 0)
            FRefreshPending = true;
        else
            RunGuarded([this] { ShowObject(false); });
        // The message counts as handled even when the reload was put off; EndListChangeOff picks
        // it up later.
        return true;
    }
    return QWidget::event(Event);
}

void TfrmObject::changeEvent(QEvent* Event) {
    if (Event->type() == QEvent::WindowTitleChange) {
        // Connect sets the title before the tab exists; the index is then -1 and nothing is
        // changed. An index from 0 up also proves that the main window and its task bar are there,
        // so the next lines use them without a test.
        const int Tab = TaskTabIndex();
        if (Tab >= 0) {
            QTabBar* Bar = GlobalMainWindow->pagTaskBar();
            Bar->setTabText(Tab, windowTitle());
            Bar->setTabToolTip(Tab, windowTitle());
        }
    }
    QWidget::changeEvent(Event);
}
