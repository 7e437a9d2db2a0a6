// The child-window base: owner, task-bar tab, close check, schema prefix, keys, and the
// queries following the owner's connection (against the sandbox).

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <memory>

#include "controls/kxCommonData.h"
#include "controls/kxforms.h"
#include "controls/kxmemo.h"
#include "core/kxsub.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_records.h"
#include "fakemainwindow.h"
#include "fakeobjectwindow.h"
#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/messages.h"
#include "platform/ui/msgbox.h"
#include "testenv.h"

namespace {

// A window with a query of its own, one inside a frame, two pages and an editor.
class TTestForm : public TkxForm {
public:
    // One query hangs directly on the form and one on a frame inside it, so a test can see whether
    // a new connection reaches nested queries too.
    explicit TTestForm(QObject* Owner, bool AbortInConstructor = false) : TkxForm(Owner) {
        Query = new TFDQuery(nullptr, this);
        auto* Frame = new QFrame(this);
        FrameQuery = new TFDQuery(nullptr, Frame);
        Pages = new QTabWidget(this);
        Memo = new TkxMemo(nullptr, this);
        Pages->addTab(Memo, u"a"_qs);
        Pages->addTab(new QWidget, u"b"_qs);
        // Stands for a script window that gives up while it is being built: Abort throws EAbort,
        // which leaves the constructor.
        if (AbortInConstructor) {
            SourceMode = TSourceMode::smText;
            Abort();
        }
    }
    // Counts the call before it can raise, so failed compiles are counted too. Only a successful
    // one clears Modified, and a form that is still modified afterwards stays open at the close
    // check.
    void Compile(QObject*) override {
        ++Compiles;
        if (CompileRaises) throw EKxException(u"compile failed"_qs);
        if (CompileSucceeds) SetModified(false);
    }
    void LoadWindowSettings() override { ++Loads; }
    void SaveWindowSettings() override { ++SavedSettings; }
    void ChangedIsNew() override { ++ChangedIsNewCalls; }
    void DBChange(QObject* Sender) override { LastDBChange = Sender; }
    void Reload(QObject* Sender) override { LastReload = Sender; }

    // The form owns these through its widget tree; the pointers are valid as long as the form is.
    TFDQuery* Query;
    TFDQuery* FrameQuery;
    QTabWidget* Pages;
    TkxMemo* Memo;
    bool CompileSucceeds = false;
    bool CompileRaises = false;
    int Compiles = 0, Loads = 0, ChangedIsNewCalls = 0;
    // Counted across windows: a closed window is gone.
    static inline int SavedSettings = 0;
    QObject* LastDBChange = nullptr;
    QObject* LastReload = nullptr;
};

// Counts the page keys that reach a widget.
class TPageKeyCounter : public QObject {
public:
    int Count = 0;

protected:
    // Qt offers a key as ShortcutOverride before it sends the KeyPress, so both are counted: a
    // count of 0 means that the widget saw neither. Returning false lets the event go on, so
    // counting changes nothing.
    bool eventFilter(QObject*, QEvent* E) override {
        if (E->type() == QEvent::KeyPress || E->type() == QEvent::ShortcutOverride) {
            const int K = static_cast<QKeyEvent*>(E)->key();
            if (K == Qt::Key_PageDown || K == Qt::Key_PageUp) ++Count;
        }
        return false;
    }
};

class KxForms : public ::testing::Test {
protected:
    // Closed windows are deleted by posted events, and no event loop runs between tests. Sending
    // them here destroys the windows while Main still exists.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    kxtest::TFakeMainWindow Main;
};

TEST_F(KxForms, TaskCaptionNeedsTheTabAndIsShortened) {
    std::unique_ptr<TTestForm> F(CreateForm<TTestForm>(&Main));
    // There is no tab yet to hold a caption, so this text is dropped and does not appear once the
    // tab is made.
    F->SetTaskCaption(u"early"_qs);
    EXPECT_EQ(F->TaskCaption(), u""_qs);
    F->setWindowTitle(u"表 t1"_qs);
    F->CreateTaskButton();
    QTabBar* Bar = Main.pagTaskBar();
    ASSERT_EQ(Bar->count(), 1);
    EXPECT_EQ(WindowOfTaskTab(Bar, 0), F.get());
    // The window title goes to the tool tip and follows later changes; the tab text is set by
    // SetTaskCaption alone.
    EXPECT_EQ(Bar->tabText(0), u""_qs);
    EXPECT_EQ(Bar->tabToolTip(0), u"表 t1"_qs);
    F->setWindowTitle(u"表 t2"_qs);
    EXPECT_EQ(Bar->tabToolTip(0), u"表 t2"_qs);

    // Sixteen characters are kept whole. With seventeen, the first fourteen are kept and an
    // ellipsis is added, which makes fifteen.
    F->SetTaskCaption(u"abcdefghijklmnop"_qs);
    EXPECT_EQ(F->TaskCaption(), u"abcdefghijklmnop"_qs);
    F->SetTaskCaption(u"abcdefghijklmnopq"_qs);
    EXPECT_EQ(F->TaskCaption(), u"abcdefghijklmn…"_qs);

    F->SetObjType(45);
    EXPECT_FALSE(Bar->tabIcon(0).isNull());
    // Destroying the window directly, without Close, must remove its tab as well.
    F.reset();
    EXPECT_EQ(Bar->count(), 0);
}

TEST_F(KxForms, ConstructionStepsAndProperties) {
    GlobalOption.UseLowerName = false;
    std::unique_ptr<TTestForm> F(CreateForm<TTestForm>(&Main));
    // CreateForm has already loaded the settings, exactly once.
    EXPECT_EQ(F->Loads, 1);
    EXPECT_EQ(F->PageControl(), F->Pages);
    EXPECT_EQ(F->SourceMode, TSourceMode::smShow);
    EXPECT_EQ(F->OwnerForm(), nullptr);
    // The hook runs on each call, even when the value stays the same.
    F->SetIsNew(false);
    F->SetIsNew(false);
    EXPECT_EQ(F->ChangedIsNewCalls, 2);

    // The two messages reach the window's operations, with the window as sender.
    TkxMessageEvent DbList(WM_DBLISTCHANGED, 0, 0), Refresh(WM_REFRESHLIST, 0, 0);
    // sendEvent delivers at once, so the recorded senders can be checked right after it.
    QCoreApplication::sendEvent(F.get(), &DbList);
    QCoreApplication::sendEvent(F.get(), &Refresh);
    EXPECT_EQ(F->LastDBChange, F.get());
    EXPECT_EQ(F->LastReload, F.get());

    // Identities are never given twice.
    std::unique_ptr<TTestForm> G(CreateForm<TTestForm>(&Main));
    EXPECT_NE(F->FormID(), G->FormID());
}

TEST_F(KxForms, CloseQueryAsksForAModifiedWindow) {
    // Compiles is compared only when the window stays open, because a closed form is already
    // deleted. Answer has no effect in the unmodified case, where no question is asked.
    struct Case {
        const char* Name;
        bool Modified;
        int Answer;
        bool CompileSucceeds;
        bool Closes;
        int Compiles;
    };
    for (const Case& C :
         {Case{"unmodified", false, IDYES, false, true, 0}, Case{"No", true, IDNO, false, true, 0},
          Case{"Cancel", true, IDCANCEL, false, false, 0},
          Case{"Yes, compile fails", true, IDYES, false, false, 1},
          Case{"Yes, compile succeeds", true, IDYES, true, true, 1}}) {
        SCOPED_TRACE(C.Name);
        auto* F = CreateForm<TTestForm>(&Main);
        F->show();
        // Turns null when the sub-window is destroyed, which is how the test sees that the window
        // has closed.
        QPointer<QMdiSubWindow> Sub = F->SubWindow();
        ASSERT_TRUE(Sub);
        F->SetModified(C.Modified);
        F->CompileSucceeds = C.CompileSucceeds;
        TkxMsgAnswer Answer;
        Answer.Button = C.Answer;
        // The scope is made anew for each case, so Requests starts empty and the count covers this
        // close alone.
        TkxMsgAnswerScope Msg(Answer);
        TTestForm::SavedSettings = 0;
        F->Close();
        // Carries out the deletion that Close only posted; without it Sub would still be set for a
        // closed window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Msg.Requests.size(), C.Modified ? 1 : 0);
        if (C.Modified) {
            // value(0) gives an empty request if none was made, so a failed count above does not
            // lead to an access outside the list.
            EXPECT_EQ(Msg.Requests.value(0).Text, u"情報が変更されています。コンパイルしますか？"_qs);
        }
        EXPECT_EQ(Sub.isNull(), C.Closes);
        EXPECT_EQ(TTestForm::SavedSettings, C.Closes ? 1 : 0);
        if (!C.Closes) {
            EXPECT_EQ(F->Compiles, C.Compiles);
            // Ends a window that stayed open: unmodified, it closes without a question and cannot
            // disturb the next case.
            F->SetModified(false);
            F->Close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(Sub.isNull());
        }
    }
}

TEST_F(KxForms, ACompileThatRaisesKeepsTheWindowItsChangesAndItsTab) {
    QStringList Shown;
    // An exception raised during a close ends up in this routine, which here collects its text.
    SetShowExceptionRoutine([&](std::exception_ptr E) { Shown << ExceptionText(E); });
    // Restores the routine even when an ASSERT leaves the test early. It is declared after Shown
    // and so is destroyed before the list that the routine writes to.
    struct TRestore {
        ~TRestore() { SetShowExceptionRoutine({}); }
    } Restore;
    auto* F = CreateForm<TTestForm>(&Main);
    F->setWindowTitle(u"表 t1"_qs);
    F->CreateTaskButton();
    F->show();
    QPointer<TTestForm> Form = F;
    QPointer<QMdiSubWindow> Sub = F->SubWindow();
    ASSERT_TRUE(Sub);
    ASSERT_EQ(Main.pagTaskBar()->count(), 1);
    F->SetModified(true);
    F->CompileRaises = true;
    TkxMsgAnswer Yes;
    Yes.Button = IDYES;
    TkxMsgAnswerScope Msg(Yes);
    TTestForm::SavedSettings = 0;
    // The two ways to close, through the form and through the sub-window as its title bar does,
    // must give the same result.
    for (const bool TitleBar : {false, true}) {
        SCOPED_TRACE(TitleBar ? "sub-window close" : "Close");
        if (TitleBar)
            Sub->close();
        else
            F->Close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // F is used again below, so the test stops here if either object was deleted.
        ASSERT_TRUE(Form && Sub);
        EXPECT_FALSE(F->isHidden());
        EXPECT_FALSE(Sub->isHidden());
        EXPECT_TRUE(F->Modified());
        EXPECT_EQ(Main.pagTaskBar()->count(), 1);
        EXPECT_EQ(WindowOfTaskTab(Main.pagTaskBar(), 0), F);
    }
    // One text for each attempt: the exception is shown once and not reported again on its way
    // out.
    EXPECT_EQ(Shown, QStringList({u"compile failed"_qs, u"compile failed"_qs}));
    EXPECT_EQ(F->Compiles, 2);
    EXPECT_EQ(TTestForm::SavedSettings, 0);
    // Once the compile succeeds the window goes, with its tab.
    F->CompileRaises = false;
    F->CompileSucceeds = true;
    // The answer is still Yes, so this close compiles once more, and now the cleared Modified lets
    // the window go.
    F->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Sub.isNull());
    EXPECT_TRUE(Form.isNull());
    EXPECT_EQ(Main.pagTaskBar()->count(), 0);
}

TEST_F(KxForms, SchemaPrefix) {
    std::unique_ptr<TTestForm> F(CreateForm<TTestForm>(nullptr));
    // The option is shared by the whole program; it is put back at the end so that later tests see
    // the old value.
    const TScriptOption Saved = GlobalScriptOption;
    // The form is still in smShow mode here, where a name is quoted and followed by a dot, and a
    // blank or empty one gives no prefix at all.
    EXPECT_EQ(F->GetSchemaPrefixEx(u"public"_qs, u"x"_qs), u"\"public\"."_qs);
    EXPECT_EQ(F->GetSchemaPrefix(u"  "_qs), u""_qs);
    EXPECT_EQ(F->GetSchemaPrefix(u""_qs), u""_qs);
    EXPECT_EQ(F->GetSchemaPrefix(u"My Schema"_qs), u"\"My Schema\"."_qs);
    F->SourceMode = TSourceMode::smText;
    // In smText mode Owner decides. With 1 the prefix is left out when both names agree, apart
    // from spaces at the end ("app" and "app "), and written when they differ.
    GlobalScriptOption.Owner = 1;
    EXPECT_EQ(F->GetSchemaPrefixEx(u"app"_qs, u"app "_qs), u""_qs);
    EXPECT_EQ(F->GetSchemaPrefixEx(u"app"_qs, u"public"_qs), u"\"app\"."_qs);
    EXPECT_EQ(F->GetSchemaPrefix(u"app"_qs), u""_qs);
    // With 0 the prefix is written even though both names are equal.
    GlobalScriptOption.Owner = 0;
    // The schema is a catalog name: always quoted, its own quotes kept.
    EXPECT_EQ(F->GetSchemaPrefixEx(u"app"_qs, u"app"_qs), u"\"app\"."_qs);
    // A quote inside the name is doubled: the three characters "s" become """s""" with a dot after
    // it.
    EXPECT_EQ(F->GetSchemaPrefix(u"\"s\""_qs), u"\"\"\"s\"\"\"."_qs);
    // With 2 the prefix is left out although the names differ.
    GlobalScriptOption.Owner = 2;
    EXPECT_EQ(F->GetSchemaPrefixEx(u"app"_qs, u"public"_qs), u""_qs);
    GlobalScriptOption = Saved;
}

TEST_F(KxForms, CtrlPageKeysMoveWithoutWrapAndAreSwallowed) {
    auto* F = CreateForm<TTestForm>(&Main);
    // The window has to be shown and active for the focus, and with it the keys, to reach the
    // memo.
    Main.show();
    F->show();
    QApplication::setActiveWindow(&Main);
    F->Memo->setFocus();
    TPageKeyCounter Seen;
    F->Memo->installEventFilter(&Seen);
    QTest::keyClick(F->Memo, Qt::Key_PageDown, Qt::ControlModifier);
    // The page changed and yet the memo saw no key, so the form took it before the memo's own
    // handling.
    EXPECT_EQ(Seen.Count, 0);
    EXPECT_EQ(F->Pages->currentIndex(), 1);
    // The memo's page is now hidden and the focus has moved, so the key goes to whichever widget
    // holds it. Index 1 is the last page and must stay current instead of wrapping to 0.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(F->Pages->currentIndex(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(F->Pages->currentIndex(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(F->Pages->currentIndex(), 0);
    // The Ctrl keys must not leave the memo's Alt mark set; the press below shows that a real Alt
    // key does set it.
    EXPECT_FALSE(F->Memo->KeyDownAltKey);
    F->Memo->setFocus();
    QTest::keyPress(F->Memo, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_TRUE(F->Memo->KeyDownAltKey);
    QTest::keyRelease(F->Memo, Qt::Key_Alt);
    F->Close();
}

TEST_F(KxForms, DestructionWithoutRegistryAndAbortedScriptWindows) {
    // The exception comes through CreateForm to the caller, and the half-built window leaves
    // neither a tab nor a sub-window behind.
    EXPECT_THROW(CreateForm<TTestForm>(&Main, true), EAbort);
    EXPECT_EQ(Main.pagTaskBar()->count(), 0);
    EXPECT_TRUE(Main.mdiArea()->subWindowList().isEmpty());

    // A window in script mode is never shown.
    std::unique_ptr<TTestForm> Script(CreateForm<TTestForm>(&Main));
    Script->SourceMode = TSourceMode::smText;
    // In smText mode show has no effect, so no sub-window is made either.
    Script->show();
    EXPECT_FALSE(Script->isVisible());
    EXPECT_EQ(Script->SubWindow(), nullptr);

    auto* F = CreateForm<TTestForm>(&Main);
    F->CreateTaskButton();
    F->show();
    // Closing must also work when the connection manager is gone. The pointer is global, so it is
    // kept and put back for the tests that follow.
    TkxConnectionManager* Saved = std::exchange(ConnectionManager, nullptr);
    F->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Main.pagTaskBar()->count(), 0);
    ConnectionManager = Saved;
}

// ---- with connections

class KxFormsServer : public kxtest::PgDatabaseTest {
protected:
    void SetUp() override {
        KX_REQUIRE_SERVER();
        PgDatabaseTest::SetUp();
        // Both windows use the same database, so the tests have to tell them apart by session and
        // not by connection settings.
        A = std::make_unique<kxtest::TFakeObjectWindow>(Database());
        B = std::make_unique<kxtest::TFakeObjectWindow>(Database());
        Main.AddConnection(A.get(), u"a"_qs);
        Main.AddConnection(B.get(), u"b"_qs);
        // The manager knows a window by its form and session identities. The last argument is the
        // connection's colour, here white.
        for (auto* W : {A.get(), B.get()})
            ConnectionManager->AddConnection(W->FormID(), W->MYSID(), u"u"_qs, u"d"_qs, u"s"_qs, 0xFFFFFF);
    }
    void TearDown() override {
        // Closed forms are deleted while their owner windows still exist; then the combo is
        // emptied, and only then do the two windows go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Main.cmbDBName()->clear();
        A.reset();
        B.reset();
        PgDatabaseTest::TearDown();
    }
    // pg_backend_pid() names the server process that serves a session, so equal numbers mean the
    // same connection. The query is closed again and can be reused by the caller.
    static int BackendPid(TFDQuery* Q) {
        Q->Open(u"SELECT pg_backend_pid()"_qs);
        const int Pid = Q->Fields(0).AsInteger();
        Q->Close();
        return Pid;
    }
    static int BackendPid(TFDConnection& C) {
        TFDQuery Q(&C);
        return BackendPid(&Q);
    }

    kxtest::TFakeMainWindow Main;
    std::unique_ptr<kxtest::TFakeObjectWindow> A, B;
};

TEST_F(KxFormsServer, OwnerIsResolvedFromWhatCreatedTheWindow) {
    // A connection window is itself the owner, and both queries get its connection, the one inside
    // the frame included.
    std::unique_ptr<TTestForm> Direct(CreateForm<TTestForm>(B.get()));
    EXPECT_EQ(Direct->OwnerForm(), B.get());
    EXPECT_EQ(Direct->Query->Connection(), &B->dbsMain());
    EXPECT_EQ(Direct->FrameQuery->Connection(), &B->dbsMain());

    // When the main window creates the form, the item selected in its connection combo decides:
    // index 0 is A.
    Main.cmbDBName()->setCurrentIndex(0);
    std::unique_ptr<TTestForm> FromMain(CreateForm<TTestForm>(&Main));
    EXPECT_EQ(FromMain->OwnerForm(), A.get());

    // With nothing selected the form has no owner and its query no connection.
    Main.cmbDBName()->setCurrentIndex(-1);
    std::unique_ptr<TTestForm> None(CreateForm<TTestForm>(&Main));
    EXPECT_EQ(None->OwnerForm(), nullptr);
    EXPECT_EQ(None->Query->Connection(), nullptr);

    // A form made by another form takes over that form's owner, B, even though the combo still has
    // no selection.
    std::unique_ptr<TTestForm> FromForm(CreateForm<TTestForm>(Direct.get()));
    EXPECT_EQ(FromForm->OwnerForm(), B.get());
}

TEST_F(KxFormsServer, QueriesFollowTheOwnerIntoFrames) {
    std::unique_ptr<TTestForm> F(CreateForm<TTestForm>(A.get()));
    EXPECT_EQ(BackendPid(F->Query), BackendPid(A->dbsMain()));
    // Changing the owner moves the queries of a finished form; equal process numbers prove that
    // they really run on B's session.
    F->SetOwnerForm(B.get());
    const int PidB = BackendPid(B->dbsMain());
    EXPECT_EQ(BackendPid(F->Query), PidB);
    EXPECT_EQ(BackendPid(F->FrameQuery), PidB);
    // Braces and "&" reach the server as they stand.
    F->Query->Open(u"SELECT '{fn x} &a !b'::text"_qs);
    EXPECT_EQ(F->Query->Fields(0).AsString(), u"{fn x} &a !b"_qs);
    F->Query->Close();

    F->CreateTaskButton();
    // Assigns the form to its owner's session in the manager and selects the owner's item in the
    // combo, here index 1 for B.
    F->SwitchConnectionDisplay();
    EXPECT_EQ(ConnectionManager->GetSessionID(F->FormID()), B->MYSID());
    EXPECT_EQ(Main.cmbDBName()->currentIndex(), 1);
}

TEST_F(KxFormsServer, ActivationSelectsTheOwnersOwnItemAmongEqualTexts) {
    // Both connections have the same connection text; the items carry it.
    QComboBox* Combo = Main.cmbDBName();
    const auto& P = A->dbsMain().Params();
    const QString Text = GetCaptionText(
        SetRecParam(P.Value(u"Server"_qs), P.Value(u"Database"_qs), P.Value(u"MetaDefSchema"_qs),
                    P.Value(u"Port"_qs), P.Value(u"User_Name"_qs), P.Value(u"Password"_qs), QString(),
                    QString(), QString()),
        0, false);
    // With equal texts a search by text would stop at index 0 for both windows, so reaching index
    // 1 proves that the item is found by its session.
    Combo->setItemText(0, Text);
    Combo->setItemText(1, Text);
    Combo->setCurrentIndex(0);
    // QComboBox emits activated only when the user picks an item.
    QSignalSpy Activated(Combo, &QComboBox::activated);

    Main.show();
    auto* First = CreateForm<TTestForm>(A.get());
    auto* Second = CreateForm<TTestForm>(B.get());
    First->CreateTaskButton();
    Second->CreateTaskButton();
    First->show();
    Second->show();
    // Making a sub-window active must bring both the combo and the current task tab into line with
    // it.
    Main.mdiArea()->setActiveSubWindow(Second->SubWindow());
    EXPECT_EQ(Combo->currentIndex(), 1);
    EXPECT_EQ(WindowOfTaskTab(Main.pagTaskBar(), Main.pagTaskBar()->currentIndex()), Second);
    Main.mdiArea()->setActiveSubWindow(First->SubWindow());
    EXPECT_EQ(Combo->currentIndex(), 0);
    // The combo was moved twice by the program, and neither move may look like a choice made by
    // the user.
    EXPECT_EQ(Activated.count(), 0);
    EXPECT_EQ(TkxForm::GetItemIndexHasSessionID(Combo, B->MYSID()), 1);
    QComboBox Empty;
    EXPECT_EQ(TkxForm::GetItemIndexHasSessionID(&Empty, B->MYSID()), -1);
    First->Close();
    Second->Close();
}

TEST_F(KxFormsServer, ConnectionCombosDrawEveryItemInItsConnectionsColours) {
    // Registers B again with another colour, so that its items can be told from those of A, which
    // stays white.
    ConnectionManager->RemoveConnection(B->FormID(), B->MYSID());
    ConnectionManager->AddConnection(B->FormID(), B->MYSID(), u"u"_qs, u"d"_qs, u"s"_qs, 0x0000C0);
    QComboBox Combo;
    Combo.addItem(u"a"_qs, ConnectionItemData(A.get()));
    Combo.addItem(u"b"_qs, ConnectionItemData(B.get()));
    TkxForm::UseConnectionComboBoxDrawing(&Combo);
    Combo.resize(200, 30);
    Combo.setCurrentIndex(1);
    QStyleOptionComboBox Option;
    Option.initFrom(&Combo);
    const QRect Edit =
        Combo.style()->subControlRect(QStyle::CC_ComboBox, &Option, QStyle::SC_ComboBoxEditField, &Combo);
    // A point two pixels from the right end of the edit field, clear of the one-letter text, so
    // the pixel shows the background.
    const QPoint Blank(Edit.right() - 2, Edit.center().y());
    // The colour number has red in its lowest byte: 0x0000C0 is red 192, not blue 192.
    EXPECT_EQ(Combo.grab().toImage().pixelColor(Blank), QColor(0xC0, 0, 0));
    Combo.setCurrentIndex(0);
    EXPECT_EQ(Combo.grab().toImage().pixelColor(Blank), QColor(255, 255, 255));

    // A popup item of B, even when selected, shows B's colour.
    QImage Item(100, 20, QImage::Format_RGB32);
    QPainter Painter(&Item);
    QStyleOptionViewItem ItemOption;
    ItemOption.rect = Item.rect();
    // A selected item would normally get the highlight colour; the connection's colour has to win
    // over it.
    ItemOption.state |= QStyle::State_Selected;
    Combo.itemDelegate()->paint(&Painter, ItemOption, Combo.model()->index(1, 0));
    // The painter must finish before the image is read.
    Painter.end();
    EXPECT_EQ(Item.pixelColor(95, 10), QColor(0xC0, 0, 0));
}

}  // namespace
