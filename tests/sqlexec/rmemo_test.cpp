// The editor frame: header buttons on the main window's actions, the palette's widths and
// accordion, the font size, the EDITOR values, saving under a new name, the text width, and
// completion answered for the frame's editor.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include <memory>

#include "controls/kxcodeassist.h"
#include "controls/kxforms.h"
#include "controls/kxmemo.h"
#include "core/kxreg.h"
#include "core/kxsub.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "fakemainwindow.h"
#include "fakeobjectwindow.h"
#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/encoding/encoding.h"
#include "platform/ui/actionlist.h"
#include "platform/ui/msgbox.h"
#include "sqlexec/rmemo.h"
#include "testenv.h"

using namespace Qt::StringLiterals;

namespace {

QString EditorKey() {
    return SettingsKeyPath(u"EDITOR"_s);
}

// A child window holding the frame; with a schema and name it proposes them for saving.
class THost : public TkxForm, public TkxMemoFileNameSource {
public:
    // The frame is a child of the form and is destroyed with it. Its destructor writes the
    // palette's state, which is why resetting Host is enough to have the values saved.
    explicit THost(QObject* AOwner) : TkxForm(AOwner) {
        fraMemo = new TfraMemo(this);
        fraMemo->setGeometry(0, 0, 900, 500);
        resize(900, 500);
    }
    void MemoFileNameParts(QString& Schema, QString& Name) const override {
        Schema = FSchema;
        Name = FName;
    }
    TfraMemo* fraMemo;
    // Left empty, they make the frame propose Script.sql; s and t make it s.t.sql.
    QString FSchema, FName;
};

// Fixture without a server: a fake main window and a host form with the frame. The EDITOR key is
// removed before and after a test, so values kept earlier do not show up in the next one.
class MemoFrame : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeCoreServices();
        Main = std::make_unique<kxtest::TFakeMainWindow>();
        Main->resize(1300, 900);
        Main->show();
        GlobalRegistry->DeleteKey(EditorKey());
    }
    void TearDown() override {
        // The host goes first because the frame's destructor writes to the EDITOR key. Deleting
        // the key earlier would leave those values behind for the next test.
        Host.reset();
        TfraMemo::SetSaveDialogHook({});
        GlobalRegistry->DeleteKey(EditorKey());
        Main.reset();
        FinalizeCoreServices();
    }
    void WriteEditorValues(bool Show, int Index) {
        ASSERT_TRUE(GlobalRegistry->OpenKey(EditorKey(), true));
        GlobalRegistry->WriteBool(u"ShowToolPallete"_s, Show);
        GlobalRegistry->WriteInteger(u"ToolPalleteIndex"_s, Index);
        GlobalRegistry->CloseKey();
    }
    TfraMemo* MakeFrame(bool CallShowData = true) {
        // CreateForm runs before reset destroys a former host. A test that wants the old frame's
        // values written before the new frame reads them has to reset Host itself first.
        Host.reset(CreateForm<THost>(nullptr));
        Host->show();
        if (Host->SubWindow()) Host->SubWindow()->resize(1000, 600);
        QApplication::processEvents();
        // Passing false leaves the frame as its constructor made it, so a test can look at what
        // was read but not yet applied.
        if (CallShowData) Host->fraMemo->ShowData();
        QApplication::processEvents();
        return Host->fraMemo;
    }
    static void Wheel(QWidget* Target, int Delta, Qt::KeyboardModifiers Mods) {
        const QPointF P(10, 10);
        // Delta goes into the angle, where 120 stands for one notch of a common wheel. sendEvent
        // delivers at once, so the result can be checked on the next line.
        QWheelEvent E(P, Target->mapToGlobal(P), QPoint(), QPoint(0, Delta), Qt::NoButton, Mods,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(Target, &E);
    }

    std::unique_ptr<kxtest::TFakeMainWindow> Main;
    std::unique_ptr<THost> Host;
};

TEST_F(MemoFrame, HeaderButtonsRunTheMainWindowsActions) {
    // The fake main window gets these actions before the frame is made. btnOpenSqlTemplate has no
    // action behind it here, which is why it has to stay hidden while btnFind shows.
    QAction* Undo = Main->AddAction(u"actEditUndo"_s);
    Main->AddAction(u"actEditFind"_s);
    int Undone = 0;
    QObject::connect(Undo, &QAction::triggered, [&] { ++Undone; });
    TfraMemo* F = MakeFrame();
    auto* Button = F->tlbHeader->findChild<QToolButton*>(u"btnUndo"_s);
    ASSERT_NE(Button, nullptr);
    EXPECT_TRUE(Button->isVisible());
    QTest::mouseClick(Button, Qt::LeftButton);
    EXPECT_EQ(Undone, 1);
    // A command the main window lacks is not shown.
    EXPECT_FALSE(F->tlbHeader->findChild<QToolButton*>(u"btnOpenSqlTemplate"_s)->isVisible());
    EXPECT_TRUE(F->tlbHeader->findChild<QToolButton*>(u"btnFind"_s)->isVisible());

    // Save needs text; the option button runs the main window's editor options.
    int Options = 0;
    QObject::connect(Main->AddAction(u"actToolEditorOption"_s), &QAction::triggered, [&] { ++Options; });
    // Asks for the enabled states at once, so the check does not depend on when the frame would
    // next refresh them.
    F->actEditor->UpdateActions();
    EXPECT_FALSE(F->actSaveNewFile->isEnabled());
    F->txtSQL->Lines.SetText(u"x"_s);
    F->actEditor->UpdateActions();
    EXPECT_TRUE(F->actSaveNewFile->isEnabled());
    QTest::mouseClick(F->btnOpenEditOption, Qt::LeftButton);
    EXPECT_EQ(Options, 1);
}

TEST_F(MemoFrame, PaletteWidthsWhenHiddenAndShownAgain) {
    TfraMemo* F = MakeFrame();
    ASSERT_TRUE(F->ShowToolPallete());
    // maximumWidth reads the width limit set on the panel, which does not depend on a layout pass
    // having run.
    EXPECT_EQ(F->pnlToolPalette->maximumWidth(), TfraMemo::DefaultPaletteWidth);
    EXPECT_EQ(F->splPalette->maximumWidth(), 5);
    EXPECT_EQ(F->pnlPaletteOpen->maximumWidth(), 0);

    QTest::mouseClick(F->btnToolPaletteClose, Qt::LeftButton);
    EXPECT_FALSE(F->ShowToolPallete());
    EXPECT_EQ(F->pnlToolPalette->maximumWidth(), 0);
    EXPECT_EQ(F->splPalette->maximumWidth(), 0);
    EXPECT_EQ(F->pnlPaletteOpen->maximumWidth(), 26);
    QApplication::processEvents();
    // The strip reopens it.
    QTest::mouseClick(F->pnlPaletteOpen, Qt::LeftButton);
    EXPECT_TRUE(F->ShowToolPallete());
    EXPECT_EQ(F->pnlPaletteOpen->maximumWidth(), 0);

    // Dragging the splitter to the left widens the palette; hiding keeps that width.
    const auto Mouse = [&](QEvent::Type Type, int X, Qt::MouseButton Button, Qt::MouseButtons Buttons) {
        const QPointF P(X, 2);
        QMouseEvent E(Type, P, F->splPalette->mapToGlobal(P), Button, Buttons, Qt::NoModifier);
        QApplication::sendEvent(F->splPalette, &E);
    };
    // Press at 2 and release at -48 make a move of 50 pixels to the left, so a palette of 300 ends
    // at 350.
    Mouse(QEvent::MouseButtonPress, 2, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, -48, Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, -48, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(F->pnlToolPalette->maximumWidth(), 350);
    F->actHidePalette->trigger();
    F->actShowPalette->trigger();
    EXPECT_EQ(F->pnlToolPalette->maximumWidth(), 350);

    struct TCase {
        const char* name;
        int widthWhenHidden;
        int shownAgain;
    } Cases[] = {
        {"a width kept", 250, 250},
        {"below 100", 99, 300},
        {"exactly 100", 100, 100},
        {"wider than the frame", 901, 300},
    };
    // Hiding remembers a width even if it is unusable; the choice is made on showing. 99 is
    // remembered and then replaced by 300, 100 is kept, and 901 is replaced because the frame is
    // 900 wide.
    for (const auto& C : Cases) {
        F->pnlToolPalette->setFixedWidth(C.widthWhenHidden);
        F->actHidePalette->trigger();
        EXPECT_EQ(F->RememberedPaletteWidth(), C.widthWhenHidden) << C.name;
        F->actShowPalette->trigger();
        EXPECT_EQ(F->pnlToolPalette->maximumWidth(), C.shownAgain) << C.name;
    }
}

TEST_F(MemoFrame, CategoriesBehaveAsAnAccordion) {
    // The kept index differs from 0, so the 0 found after ShowData cannot have come from the
    // registry.
    WriteEditorValues(true, 3);
    TfraMemo* F = MakeFrame();
    // The frame opens with the tree category, whatever was kept; the shortcut category is hidden.
    EXPECT_EQ(F->ToolPalleteIndex(), 0);
    EXPECT_TRUE(F->cpnlObjTree->Expanded());
    EXPECT_FALSE(F->cpnlEditFunc->isVisible());
    EXPECT_EQ(F->cpnlRefSearch->Caption(), u"逆引き検索"_s);

    QTest::mouseClick(F->cpnlRefSearch->Header(), Qt::LeftButton);
    EXPECT_EQ(F->ToolPalleteIndex(), 2);
    EXPECT_TRUE(F->cpnlRefSearch->Expanded());
    EXPECT_FALSE(F->cpnlObjTree->Expanded());
    EXPECT_FALSE(F->cpnlConvert->Expanded());
    // Clicking the open category's header leaves it open.
    QTest::mouseClick(F->cpnlRefSearch->Header(), Qt::LeftButton);
    EXPECT_TRUE(F->cpnlRefSearch->Expanded());
    EXPECT_EQ(F->ToolPalleteIndex(), 2);

    // The open one fills the group but for two headers and 8 pixels, also after a resize.
    QApplication::processEvents();
    // The two closed categories that are shown keep their headers of 18 pixels. In a group 400
    // high the open one would be 400 - 36 - 8 = 356.
    EXPECT_EQ(F->cpnlRefSearch->height(), F->ctgToolPalette->height() - 2 * 18 - 8);
    Host->resize(900, 700);
    F->resize(900, 700);
    QApplication::processEvents();
    EXPECT_EQ(F->cpnlRefSearch->height(), F->ctgToolPalette->height() - 2 * 18 - 8);
    EXPECT_EQ(F->cpnlConvert->height(), 18);
}

TEST_F(MemoFrame, CtrlWheelStepsTheFontSizeWithinItsRange) {
    TfraMemo* F = MakeFrame();
    F->spnFontSize->setValue(10);
    ASSERT_EQ(F->EditorFontSize(), 10);
    QWidget* Viewport = F->txtSQL->viewport();
    Wheel(Viewport, 120, Qt::ControlModifier);
    EXPECT_EQ(F->spnFontSize->value(), 11);
    EXPECT_EQ(F->EditorFontSize(), 11);
    // What the editor draws with.
    EXPECT_EQ(F->txtSQL->SendScintilla(QsciScintillaBase::SCI_STYLEGETSIZE, 0UL), 11);
    // Two notches in one event must count as two steps: 11 becomes 9.
    Wheel(Viewport, -240, Qt::ControlModifier);
    EXPECT_EQ(F->spnFontSize->value(), 9);
    // Elsewhere over the frame too (what its children leave reaches the frame).
    Wheel(F, 120, Qt::ControlModifier);
    EXPECT_EQ(F->spnFontSize->value(), 10);
    // The spin edit itself steps by 1 too.
    Wheel(F->spnFontSize, -120, Qt::ControlModifier);
    // A stock Qt spin box steps by ten while Ctrl is held, which would take 10 down to the minimum
    // of 6. The 9 shows that the frame's own step of one applies here too.
    EXPECT_EQ(F->spnFontSize->value(), 9);
    Wheel(F->spnFontSize, 120, Qt::ControlModifier);
    EXPECT_EQ(F->spnFontSize->value(), 10);
    // Without Ctrl the editor scrolls and the size stays.
    Wheel(Viewport, 120, Qt::NoModifier);
    EXPECT_EQ(F->spnFontSize->value(), 10);
    // Sixty notches from 10 would reach 70, so the value has to stop at 50; sixty back from there
    // would pass below 6.
    for (int I = 0; I < 60; ++I) Wheel(Viewport, 120, Qt::ControlModifier);
    EXPECT_EQ(F->spnFontSize->value(), 50);
    EXPECT_EQ(F->EditorFontSize(), 50);
    for (int I = 0; I < 60; ++I) Wheel(Viewport, -120, Qt::ControlModifier);
    EXPECT_EQ(F->spnFontSize->value(), 6);
    EXPECT_EQ(F->EditorFontSize(), 6);
}

TEST_F(MemoFrame, EditorValuesAtTheirMoments) {
    WriteEditorValues(false, 2);
    TfraMemo* F = MakeFrame(false);
    // Read at creation; applied by ShowData.
    EXPECT_FALSE(F->ShowToolPallete());
    EXPECT_EQ(F->ToolPalleteIndex(), 2);
    F->ShowData();
    EXPECT_EQ(F->pnlToolPalette->maximumWidth(), 0);
    EXPECT_EQ(F->pnlPaletteOpen->maximumWidth(), 26);
    EXPECT_EQ(F->cmbTree->currentIndex(), 1);  // SchemaDisp's default

    F->actShowPalette->trigger();
    QTest::mouseClick(F->cpnlConvert->Header(), Qt::LeftButton);
    // Choosing a scope writes SchemaDisp at once; ShowData reads it.
    F->cmbTree->activated(2);
    // The signal is emitted directly, as a user's choice would do, but emitting it does not move
    // the combo's current index. The 2 therefore comes from the signal's argument.
    EXPECT_EQ(F->SchemaDisp(), 2);
    ASSERT_TRUE(GlobalRegistry->OpenKey(EditorKey(), false));
    EXPECT_EQ(GlobalRegistry->GetInteger(u"SchemaDisp"_s, -1), 2);
    // Destruction writes the palette's state.
    EXPECT_FALSE(GlobalRegistry->GetBool(u"ShowToolPallete"_s, true));
    // Closed before the host goes, because the frame's destructor works on the same
    // GlobalRegistry.
    GlobalRegistry->CloseKey();
    Host.reset();
    ASSERT_TRUE(GlobalRegistry->OpenKey(EditorKey(), false));
    // The defaults passed here, false and -1, differ from the expected values, so a value that was
    // not written fails the test.
    EXPECT_TRUE(GlobalRegistry->GetBool(u"ShowToolPallete"_s, false));
    EXPECT_EQ(GlobalRegistry->GetInteger(u"ToolPalleteIndex"_s, -1), 3);
    GlobalRegistry->CloseKey();

    F = MakeFrame();
    EXPECT_EQ(F->cmbTree->currentIndex(), 2);
    EXPECT_EQ(F->SchemaDisp(), 2);

    // A scope chosen while the key is gone creates nothing.
    GlobalRegistry->DeleteKey(EditorKey());
    F->cmbTree->activated(0);
    EXPECT_EQ(F->SchemaDisp(), 0);
    EXPECT_FALSE(GlobalRegistry->KeyExists(EditorKey()));
}

TEST_F(MemoFrame, ShowDataNeedsAHostWindow) {
    QWidget Plain;
    auto* F = new TfraMemo(&Plain);
    F->ShowData();  // no TkxForm: nothing initialised
    // isVisibleTo is used because Plain itself is not shown. With a proper host ShowData hides
    // this category, so finding it visible proves that ShowData stopped early.
    EXPECT_TRUE(F->cpnlEditFunc->isVisibleTo(&Plain));
    EXPECT_EQ(F->OwnerForm(), nullptr);
    // There is no window to follow here either; that the call returns is the check.
    F->DBChanged();
}

TEST_F(MemoFrame, SaveAsNamesTheFileByFilterAndKnownExtensions) {
    // filter is the position in the dialog's list: 0 for sql, 1 for text, 2 for all files. An
    // unknown extension is kept and a new one added after it, while a known one wins over the
    // filter, whatever its case.
    struct TCase {
        const char* name;
        QString typed;
        int filter;
        QString written;
    } Cases[] = {
        {"no extension, sql filter", u"query"_s, 0, u"query.sql"_s},
        {"no extension, text filter", u"query"_s, 1, u"query.txt"_s},
        {"no extension, all files", u"query"_s, 2, u"query.sql"_s},
        {"unknown extension", u"query.bak"_s, 0, u"query.bak.sql"_s},
        {"known extension kept", u"query.log"_s, 1, u"query.log"_s},
        {"sql kept under the text filter", u"query.SQL"_s, 1, u"query.SQL"_s},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(TfraMemo::FileNameWithExtension(C.typed, C.filter), C.written) << C.name;

    EXPECT_EQ(TfraMemo::ProposedFileName(QString(), QString()), u"Script.sql"_s);
    EXPECT_EQ(TfraMemo::ProposedFileName(u"s"_s, QString()), u"Script.sql"_s);
    EXPECT_EQ(TfraMemo::ProposedFileName(QString(), u"role1"_s), u"role1.sql"_s);
    EXPECT_EQ(TfraMemo::ProposedFileName(u"s"_s, u"t"_s), u"s.t.sql"_s);
    // Slashes and backslashes are taken out, so the parts cannot lead into another folder: "ab",
    // the joining dot, "..t" and ".sql" give ab...t.sql.
    EXPECT_EQ(TfraMemo::ProposedFileName(u"a/b"_s, u"..\\t"_s), u"ab...t.sql"_s);
}

TEST_F(MemoFrame, SaveAsWritesTheOptionEncodingWithoutMark) {
    QTemporaryDir Dir;
    TfraMemo* F = MakeFrame();
    Host->FSchema = u"s"_s;
    Host->FName = u"t"_s;
    const int SavedEncoding = GlobalOption.Encoding;
    GlobalOption.Encoding = 3;  // UTF-16LE
    TMemoSaveDialogRequest Asked;
    TfraMemo::SetSaveDialogHook([&](QWidget*, const TMemoSaveDialogRequest& R) {
        Asked = R;
        return TMemoSaveDialogAnswer{Dir.filePath(u"out"_s), 1};
    });
    F->txtSQL->Lines.SetText(u"select 'あ'\r\nfrom t"_s);
    F->txtSQL->SetModified(true);
    {
        // Message boxes raised within this scope are recorded and answered by it, so the test does
        // not wait for a user.
        TkxMsgAnswerScope Answers;
        F->actSaveNewFile->trigger();
        ASSERT_EQ(Answers.Requests.size(), 1);
        EXPECT_EQ(Answers.Requests[0].Text, u"ファイルに出力しました。"_s);
    }
    GlobalOption.Encoding = SavedEncoding;
    EXPECT_EQ(Asked.FileName, u"s.t.sql"_s);
    EXPECT_EQ(Asked.Title, u"名前を付けて保存"_s);
    EXPECT_EQ(Asked.Filters.size(), 3);
    // The dialog's answer had no extension and chose filter 1, so the file on disk is out.txt.
    QFile Out(Dir.filePath(u"out.txt"_s));
    ASSERT_TRUE(Out.open(QIODevice::ReadOnly));
    const QByteArray Bytes = Out.readAll();
    // GetBytes returns the encoded text without a preamble, so a file with a byte order mark would
    // be two bytes longer and fail here. The CR LF must also come through as it was set.
    EXPECT_EQ(Bytes, TEncoding::Unicode()->GetBytes(u"select 'あ'\r\nfrom t"_s));  // no mark
    EXPECT_FALSE(F->txtSQL->Modified());
}

TEST_F(MemoFrame, SaveAsFailureOrRefusalKeepsTheText) {
    QTemporaryDir Dir;
    TfraMemo* F = MakeFrame();
    F->txtSQL->Lines.SetText(u"select 1"_s);
    F->txtSQL->SetModified(true);

    // A folder that does not exist: the error reaches the caller, the flag stays.
    TfraMemo::SetSaveDialogHook([&](QWidget*, const TMemoSaveDialogRequest&) {
        return TMemoSaveDialogAnswer{Dir.filePath(u"missing/x.sql"_s), 0};
    });
    {
        TkxMsgAnswerScope Answers;
        EXPECT_ANY_THROW(F->SaveNewFile());
        EXPECT_TRUE(Answers.Requests.isEmpty());
    }
    EXPECT_TRUE(F->txtSQL->Modified());

    // The name with ".sql" added exists: it is only replaced when the user agrees.
    const QString Existing = Dir.filePath(u"q.sql"_s);
    {
        // The block closes the file, so its content is on disk before the frame looks at it.
        QFile E(Existing);
        ASSERT_TRUE(E.open(QIODevice::WriteOnly));
        E.write("keep");
    }
    TfraMemo::SetSaveDialogHook([&](QWidget*, const TMemoSaveDialogRequest&) {
        // The dialog returns q, which does not exist; the clash appears once .sql is added. The
        // frame has to ask by itself then, because a question from the dialog would have been
        // about the other name.
        return TMemoSaveDialogAnswer{Dir.filePath(u"q"_s), 0};
    });
    {
        TkxMsgAnswerScope Answers({IDNO, {}, {}});
        EXPECT_FALSE(F->SaveNewFile());
        ASSERT_EQ(Answers.Requests.size(), 1);
        EXPECT_TRUE(Answers.Requests[0].Text.contains(u"上書きしますか？"_s));
    }
    QFile E(Existing);
    ASSERT_TRUE(E.open(QIODevice::ReadOnly));
    EXPECT_EQ(E.readAll(), "keep");
    EXPECT_TRUE(F->txtSQL->Modified());

    // Cancelled: nothing written, nothing said.
    TfraMemo::SetSaveDialogHook(
        [](QWidget*, const TMemoSaveDialogRequest&) { return TMemoSaveDialogAnswer{}; });
    TkxMsgAnswerScope Answers;
    EXPECT_FALSE(F->SaveNewFile());
    EXPECT_TRUE(Answers.Requests.isEmpty());
}

TEST_F(MemoFrame, StrByteLengthCountsEditorColumns) {
    TfraMemo* F = MakeFrame();
    // With a width of 4, "a\tb\t" counts 1 + 4 + 1 + 4 = 10, though on screen the second tab would
    // end at column 8.
    F->txtSQL->setTabWidth(4);
    struct TCase {
        const char* name;
        QString text;
        int width;
    } Cases[] = {
        {"empty", QString(), 0},
        {"ascii", u"abc;"_s, 4},
        {"tab counts the tab width wherever it stands", u"a\tb\t"_s, 10},
        {"control characters are one byte", u"\r\n"_s, 2},
        {"full-width", u"あい"_s, 4},
        {"half-width katakana is one byte only in CP932", u"ｱ"_s, 2},
        {"a pair of surrogates counts each unit", u"𠮷"_s, 4},
    };
    // The characters outside ASCII tested here count 2 for each UTF-16 unit, so a surrogate pair
    // gives 4.
    for (const auto& C : Cases) EXPECT_EQ(F->StrByteLength(C.text), C.width) << C.name;
}

// Fixture with a real database: memo_t is the table that completion has to find, and the fake
// object windows take the place of connection windows. The two globals changed here are saved and
// put back.
class MemoFrameServer : public kxtest::PgDatabaseTest {
protected:
    void SetUp() override {
        KX_REQUIRE_SERVER();
        PgDatabaseTest::SetUp();
        InitializeCoreServices();
        Main = std::make_unique<kxtest::TFakeMainWindow>();
        Conn().ExecSQL(u"CREATE TABLE memo_t (a int)"_s);
        Owner = std::make_unique<kxtest::TFakeObjectWindow>(Database());
        Main->AddConnection(Owner.get(), u"c1"_s);
        SavedOption = GlobalOption.CodeAssist;
        SavedWords = GlobalReserveWords;
        GlobalOption.CodeAssist = true;
        // With SELECT as the one reserved word, no keyword competes with memo_t for the prefix
        // memo_, which keeps the completion result predictable.
        GlobalReserveWords = {u"SELECT"_s};
    }
    void TearDown() override {
        // The host goes before the connection windows its frame points to. Deferred deletions are
        // then carried out while those windows still exist, and the main window outlives them.
        Host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Owner2.reset();
        Owner.reset();
        Main.reset();
        GlobalOption.CodeAssist = SavedOption;
        GlobalReserveWords = SavedWords;
        FinalizeCoreServices();
        PgDatabaseTest::TearDown();
    }
    std::unique_ptr<kxtest::TFakeMainWindow> Main;
    std::unique_ptr<kxtest::TFakeObjectWindow> Owner, Owner2;
    std::unique_ptr<THost> Host;
    bool SavedOption = false;
    QStringList SavedWords;
};

TEST_F(MemoFrameServer, BindsToTheHostsConnectionAndAnswersCompletion) {
    Host.reset(CreateForm<THost>(Owner->Form()));
    Host->show();
    TfraMemo* F = Host->fraMemo;
    // Before ShowData the editor's request finds no connection and opens nothing.
    F->txtSQL->setText(u"SELECT * FROM memo_"_s);
    // Column 19 is the end of the text, right after memo_, the part to be completed.
    F->txtSQL->setCursorPosition(0, 19);
    F->txtSQL->SendCodeAssistRequest();
    EXPECT_EQ(F->txtSQL->text(), u"SELECT * FROM memo_"_s);

    F->ShowData();
    EXPECT_EQ(F->OwnerForm(), Owner.get());
    EXPECT_EQ(F->qryObjTree->Connection(), &Owner->dbsMain());
    EXPECT_EQ(F->qryObjList->Connection(), &Owner->dbsMain());
    // The only match goes into the editor at once.
    F->txtSQL->SendCodeAssistRequest();
    EXPECT_EQ(F->txtSQL->text(), u"SELECT * FROM memo_t"_s);
    // With one match there is nothing to choose, so no completion list may stay open.
    EXPECT_EQ(ActiveCodeAssist(F->txtSQL), nullptr);

    // The host moves to another connection window: DBChanged follows it.
    Owner2 = std::make_unique<kxtest::TFakeObjectWindow>(Database());
    // The move takes both calls: SetOwnerForm changes the host, and DBChanged makes the frame look
    // up its connection window again and point its queries there.
    Host->SetOwnerForm(Owner2.get());
    F->DBChanged();
    EXPECT_EQ(F->OwnerForm(), Owner2.get());
    EXPECT_EQ(F->qryObjTree->Connection(), &Owner2->dbsMain());
    // Once that window is gone the frame holds no connection window.
    Owner2.reset();
    EXPECT_EQ(F->OwnerForm(), nullptr);
    // Must return without using the deleted window. No result is compared; that the call goes
    // through is the point.
    F->txtSQL->SendCodeAssistRequest();
}

}  // namespace
