// Help: pages chosen by help context and opened through the URL opener, the pop-up texts of
// cshelp.txt at the stored position, the missing-page message, a help file that is no .html
// page, and F1 and What's This clicks routed to the handler.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>
#include <QWhatsThis>

#include <memory>

#include "controls/kxhhelp.h"
#include "core/kxsub_msg.h"
#include "platform/ui/help.h"
#include "platform/ui/msgbox.h"

namespace {

// Sends help commands to a THTMLHelp handler and checks what comes out of it: opened URLs collect
// in Opened, pop-up texts with their position in Popups, and message boxes in Msgs. The fixture
// fills a temporary help folder, names its index.html as the help file and installs both recorders
// before it creates the handler. The handler tests pass commands straight in through Request,
// while the routing fixture adds a small widget tree and lets key presses and What's This clicks
// find their way there. A parameterised suite hands topic texts to the static PopupText and needs
// none of that setup.
struct TPopup {
    QPoint Pos;
    QString Text;
};

// A help folder with index.html, 50800.html and cshelp.txt, the help handler, and recorders in
// place of the browser and the pop-up.
class HelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(QDir(Dir.path()).mkpath(u"help"_qs));
        Write(u"help/index.html"_qs, "<html></html>");
        Write(u"help/50800.html"_qs, "<html></html>");
        // Topic 4711 has blank lines around its text and a neighbour on both sides, so a wrong
        // start, a wrong end or an untrimmed blank line would show in the expected text.
        Write(u"help/cshelp.txt"_qs,
              ".topic 4710\r\nother text\r\n"
              ".topic 4711\r\n\r\nfirst line\r\nsecond line\r\n\r\n"
              ".topic 4712\r\nnext topic\r\n");
        HelpFile = Dir.filePath(u"help/index.html"_qs);
        SetApplicationHelpFile(HelpFile);
        // Both recorders capture this, so they must not stay installed after the fixture is gone;
        // TearDown takes them out again.
        SetUrlOpener([this](const QUrl& Url) {
            Opened << Url;
            return true;
        });
        SetTextPopup([this](const QPoint& Pos, const QString& Text, QWidget*) {
            Popups.append({Pos, Text});
        });
        Help = std::make_unique<THTMLHelp>();
    }
    void TearDown() override {
        // The handler goes first, while the help file and the recorders it works with are still
        // set.
        Help.reset();
        SetApplicationHelpFile(QString());
        SetUrlOpener(nullptr);
        SetTextPopup(nullptr);
    }
    // Name is relative to the temporary folder, and its directory must already exist because QFile
    // creates none. The file closes when the function ends, so the bytes are on disk for the next
    // request.
    void Write(const QString& Name, const QByteArray& Bytes) {
        QFile file(Dir.filePath(Name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
    }
    QUrl Page(const QString& Name) const { return QUrl::fromLocalFile(Dir.filePath(u"help/"_qs + Name)); }
    // Sends one request as the application does; CallHelp as the handler left it.
    bool Request(quint16 Command, qintptr Data) {
        // Starts as true, so a false result proves that the handler took the request, and true
        // that it left it alone. The return value of OnApplicationHelp is expected to be false in
        // both cases.
        bool callHelp = true;
        EXPECT_FALSE(Help->OnApplicationHelp(Command, Data, callHelp));
        return callHelp;
    }

    QTemporaryDir Dir;
    QString HelpFile;
    std::unique_ptr<THTMLHelp> Help;
    QList<QUrl> Opened;
    QList<TPopup> Popups;
    // Collects the message requests in Requests, so a test can count and read them.
    TkxMsgAnswerScope Msgs;
};

TEST_F(HelpTest, ContextAndContentsOpenTheirPages) {
    // Context 50800 becomes 50800.html in the folder of the help file; contents and finder both
    // open the help file itself.
    EXPECT_FALSE(Request(HELP_CONTEXT, 50800));
    EXPECT_FALSE(Request(HELP_CONTENTS, 0));
    EXPECT_FALSE(Request(HELP_FINDER, 0));
    // A context pop-up whose page exists opens the page instead.
    EXPECT_FALSE(Request(HELP_CONTEXTPOPUP, 50800));
    // The whole list is compared, so each request must open exactly one page, in the order sent.
    EXPECT_EQ(Opened, (QList<QUrl>{Page(u"50800.html"_qs), Page(u"index.html"_qs), Page(u"index.html"_qs),
                                   Page(u"50800.html"_qs)}));
    EXPECT_TRUE(Msgs.Requests.isEmpty());
    EXPECT_TRUE(Popups.isEmpty());
}

TEST_F(HelpTest, MissingPageShowsTheMessageWithItsPathAndOpensNothing) {
    // The folder has no 999.html, so this request fails on the context page; the next one fails on
    // the help file itself, which is deleted while its name stays set.
    Request(HELP_CONTEXT, 999);
    ASSERT_TRUE(QFile::remove(HelpFile));
    Request(HELP_CONTENTS, 0);
    EXPECT_TRUE(Opened.isEmpty());
    ASSERT_EQ(Msgs.Requests.size(), 2);
    const QString paths[] = {Dir.filePath(u"help/999.html"_qs), HelpFile};
    for (int i = 0; i < 2; ++i) {
        const TkxMsgRequest& m = Msgs.Requests[i];
        EXPECT_EQ(m.Text, u"ヘルプファイルを読込めませんでした。\n"_qs + QDir::toNativeSeparators(paths[i]));
        // The flags can hold more than the icon, so only the icon bits are compared.
        EXPECT_EQ(m.Flags & MB_ICONMASK, MB_ICONERROR);
        EXPECT_EQ(m.Caption, QApplication::applicationDisplayName());
    }
}

TEST_F(HelpTest, BrowserThatFailsToStartIsReportedLikeAMissingPage) {
    // Takes the place of the recorder. The page 50800.html does exist, so the message can only
    // come from the opener returning false.
    SetUrlOpener([](const QUrl&) { return false; });
    Request(HELP_CONTEXT, 50800);
    ASSERT_EQ(Msgs.Requests.size(), 1);
    EXPECT_TRUE(
        Msgs.Requests[0].Text.endsWith(QDir::toNativeSeparators(Dir.filePath(u"help/50800.html"_qs))));
}

TEST_F(HelpTest, PopupWithoutPageShowsTheTopicTextAtTheStoredPosition) {
    // The position is packed into one number, x in the low 16 bits and y in the high 16: 100 + 200
    // * 65536 = 13107300 gives (100, 200).
    Request(HELP_SETPOPUP_POS, 100 | (200 << 16));
    EXPECT_FALSE(Request(HELP_CONTEXTPOPUP, 4711));
    ASSERT_EQ(Popups.size(), 1);
    EXPECT_EQ(Popups[0].Pos, QPoint(100, 200));
    // The file has CRLF line ends and blank lines around the topic; the pop-up gets plain line
    // feeds and no blank line at either end.
    EXPECT_EQ(Popups[0].Text, u"first line\nsecond line"_qs);
    EXPECT_TRUE(Opened.isEmpty());
    EXPECT_TRUE(Msgs.Requests.isEmpty());

    // Both halves are unsigned 16-bit numbers.
    Request(HELP_SETPOPUP_POS, static_cast<qintptr>(0xFFFFu | (0x8001u << 16)));
    // Expected is (65535, 32769). Read as signed 16-bit numbers, the halves would give (-1,
    // -32767).
    EXPECT_EQ(Help->PopupPos(), QPoint(0xFFFF, 0x8001));
}

TEST_F(HelpTest, PopupWithNeitherPageNorTopicSaysNothing) {
    // 4713 has no page and no topic in cshelp.txt. The second request names a topic that was
    // there, but the text file is gone. Both stay silent, unlike HELP_CONTEXT, which reports a
    // missing page.
    Request(HELP_CONTEXTPOPUP, 4713);
    ASSERT_TRUE(QFile::remove(Dir.filePath(u"help/cshelp.txt"_qs)));
    Request(HELP_CONTEXTPOPUP, 4711);
    EXPECT_TRUE(Popups.isEmpty());
    EXPECT_TRUE(Opened.isEmpty());
    EXPECT_TRUE(Msgs.Requests.isEmpty());
}

TEST_F(HelpTest, HelpFileThatIsNoHtmlPageLeavesTheRequestAlone) {
    // The .chm name lies in the folder that also holds 50800.html, so the extension of the help
    // file alone decides that the request is left alone.
    for (const QString& file : {Dir.filePath(u"x.hlp"_qs), Dir.filePath(u"help/index.chm"_qs)}) {
        SetApplicationHelpFile(file);
        for (quint16 command : {HELP_CONTEXT, HELP_CONTENTS, HELP_SETPOPUP_POS, HELP_CONTEXTPOPUP})
            EXPECT_TRUE(Request(command, 50800)) << file.toStdString() << " command " << command;
    }
    // Had HELP_SETPOPUP_POS been taken, the data 50800 would have been stored as (50800, 0).
    EXPECT_EQ(Help->PopupPos(), QPoint());
    EXPECT_TRUE(Opened.isEmpty());
    EXPECT_TRUE(Msgs.Requests.isEmpty());
}

TEST_F(HelpTest, DefaultHelpFileIsIndexBesideTheProgram) {
    // An empty name selects the default, which is worked out from the program's own folder.
    SetApplicationHelpFile(QString());
    EXPECT_EQ(THTMLHelp::HelpFile(),
              QDir(QCoreApplication::applicationDirPath()).filePath(u"help/index.html"_qs));
    // ContextPage only builds a path, so the manual need not exist: the file name is replaced by
    // the context number with a lower-case .html, and the folder is kept.
    SetApplicationHelpFile(u"/opt/kxp/doc/Manual.HTML"_qs);
    EXPECT_EQ(THTMLHelp::ContextPage(THTMLHelp::HelpFile(), 200), u"/opt/kxp/doc/200.html"_qs);
    bool callHelp = true;
    Help->OnApplicationHelp(HELP_CONTENTS, 0, callHelp);
    EXPECT_FALSE(callHelp);  // the extension is compared without regard to case
}

TEST_F(HelpTest, RequestsReachOnlyTheLiveHandler) {
    EXPECT_TRUE(HasApplicationHelpHandler());
    ApplicationHelpContext(50800);
    // A newly built handler takes over from the one before it.
    auto second = std::make_unique<THTMLHelp>();
    Help.reset();  // the older one leaves the newer in place
    // Must still reach the second handler: had the older one cleared the registration as it went,
    // index.html would be missing from Opened.
    ApplicationHelpCommand(HELP_CONTENTS, 0);
    second.reset();
    EXPECT_FALSE(HasApplicationHelpHandler());
    // With no handler left the call returns false and opens nothing, so Opened keeps its two
    // entries.
    EXPECT_FALSE(ApplicationHelpContext(50800));
    EXPECT_EQ(Opened, (QList<QUrl>{Page(u"50800.html"_qs), Page(u"index.html"_qs)}));
}

// File is the content of a topic file, not a path, and Text the expected result. Name becomes part
// of the test name, so it must be unique and made of letters and digits.
struct TPopupTextCase {
    const char* Name;
    const char* File;
    qintptr Context;
    const char* Text;
};

// GoogleTest finds this by argument type and prints the case name in place of the raw bytes of the
// struct.
void PrintTo(const TPopupTextCase& Case, std::ostream* os) {
    *os << Case.Name;
}

class PopupTextTest : public ::testing::TestWithParam<TPopupTextCase> {};

TEST_P(PopupTextTest, ReadsTheTopic) {
    const TPopupTextCase& c = GetParam();
    EXPECT_EQ(THTMLHelp::PopupText(QString::fromUtf8(c.File), c.Context), QString::fromUtf8(c.Text));
}

INSTANTIATE_TEST_SUITE_P(
    Topics, PopupTextTest,
    ::testing::Values(TPopupTextCase{"TextEndsAtTheNextTopic", ".topic 1\na\n.topic 2\nb\n", 1, "a"},
                      TPopupTextCase{"LastTopicRunsToTheEnd", ".topic 1\na\n.topic 2\nb\nc", 2, "b\nc"},
                      TPopupTextCase{"KeywordInAnyCaseAndIndented", "  .TOPIC   7 \nJapanese 日本語\n", 7,
                                     "Japanese 日本語"},
                      TPopupTextCase{"LongerWordIsNoTopicLine", ".topics 1\nx\n.topic 1\ny\n", 1, "y"},
                      TPopupTextCase{"NamedTopicIsNoNumber", ".topic IDH_1\nx\n.topic 1\ny\n", 1, "y"},
                      TPopupTextCase{"FirstOfTwoEntriesCounts", ".topic 1\nfirst\n.topic 1\nsecond\n", 1,
                                     "first"},
                      TPopupTextCase{"UnknownTopicIsEmpty", ".topic 1\na\n", 3, ""},
                      TPopupTextCase{"TextBeforeAnyTopicBelongsToNone", "loose\n.topic 1\na\n", 0, ""}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A window whose panel carries a help context and holds a line edit without one.
class HelpRoutingTest : public HelpTest {
protected:
    // Edit gets no context of its own, so a request made on it has to climb to Panel to find
    // 50800.
    void SetUp() override {
        HelpTest::SetUp();
        Window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(Window.get());
        Panel = new QWidget(Window.get());
        layout->addWidget(Panel);
        Edit = new QLineEdit(Panel);
        (new QVBoxLayout(Panel))->addWidget(Edit);
        SetHelpContext(Panel, 50800);
    }
    void TearDown() override {
        // The widgets go while the handler and the recorders are still in place.
        Window.reset();
        HelpTest::TearDown();
    }
    std::unique_ptr<QWidget> Window;
    // Panel and Edit belong to the widget tree of Window and are valid until TearDown resets it.
    QWidget* Panel = nullptr;
    QLineEdit* Edit = nullptr;
};

TEST_F(HelpRoutingTest, F1OpensThePageOfTheNearestContext) {
    QTest::keyClick(Edit, Qt::Key_F1);
    EXPECT_EQ(Opened, QList<QUrl>{Page(u"50800.html"_qs)});

    // Shift+F1 is no help key here, and without any context F1 does nothing.
    QTest::keyClick(Edit, Qt::Key_F1, Qt::ShiftModifier);
    SetHelpContext(Panel, 0);
    QTest::keyClick(Edit, Qt::Key_F1);
    // Still the one page from the first key press, so neither later press opened anything.
    EXPECT_EQ(Opened.size(), 1);
    EXPECT_TRUE(Msgs.Requests.isEmpty());
}

TEST_F(HelpRoutingTest, ContextSearchStopsAtTheWindow) {
    // Three levels carry a context. Clearing them from the inside out gives 300, then 50800, then
    // 100, since 0 means "none here" and sends the search on to the parent.
    SetHelpContext(Window.get(), 100);
    SetHelpContext(Edit, 300);
    EXPECT_EQ(FindHelpContext(Edit), 300);
    SetHelpContext(Edit, 0);
    EXPECT_EQ(FindHelpContext(Edit), 50800);
    SetHelpContext(Panel, 0);
    EXPECT_EQ(FindHelpContext(Edit), 100);

    // An MDI child's form is a window of its own: the frame's context is not its context.
    QMainWindow frame;
    SetHelpContext(&frame, 10);
    auto* area = new QMdiArea(&frame);
    frame.setCentralWidget(area);
    auto* form = new QWidget;
    auto* child = new QLineEdit(form);
    // The sub-window puts the form inside the frame's widget tree, so a search that simply
    // followed the parents would reach the frame's 10; 0 shows that it ends at the form.
    area->addSubWindow(form);
    EXPECT_EQ(FindHelpContext(child), 0);
    SetHelpContext(form, 30100);
    EXPECT_EQ(FindHelpContext(child), 30100);
}

TEST_F(HelpRoutingTest, WhatsThisClickGivesThePositionThenThePopup) {
    SetHelpContext(Panel, 4711);  // no page, a cshelp.txt topic
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    // In this mode the next click asks for help instead of reaching the edit as usual, and it ends
    // the mode.
    QWhatsThis::enterWhatsThisMode();
    const QPoint click(5, 5);
    QTest::mouseClick(Edit, Qt::LeftButton, {}, click);
    EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
    ASSERT_EQ(Popups.size(), 1);
    // Matches only if the click position, in screen coordinates, was stored before the pop-up was
    // asked for; otherwise the pop-up would have the older position.
    EXPECT_EQ(Popups[0].Pos, Edit->mapToGlobal(click));
    EXPECT_EQ(Popups[0].Text, u"first line\nsecond line"_qs);

    // A control with a page opens it.
    SetHelpContext(Panel, 50800);
    QWhatsThis::enterWhatsThisMode();
    QTest::mouseClick(Edit, Qt::LeftButton, {}, click);
    EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
    // Exactly one entry: the first click found no page and gave only the pop-up.
    EXPECT_EQ(Opened, QList<QUrl>{Page(u"50800.html"_qs)});
}

}  // namespace
