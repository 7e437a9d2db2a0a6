// ApplyEditorSettings: what each class of control takes of the editor and grid settings.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>

#include <Qsci/qsciscintilla.h>

#include <optional>

#include "controls/kxeditorsettings.h"
#include "controls/kxgrid.h"
#include "controls/kxmemo.h"
#include "controls/kxmemo_prop.h"
#include "core/kxmacro.h"
#include "core/kxsub.h"
#include "core/kxsub_editor.h"
#include "core/kxsub_options.h"
#include "fakemainwindow.h"

using namespace Qt::StringLiterals;
using B = QsciScintillaBase;

namespace {

// The program options the grids read, at their defaults for each test.
class ApplyEditorSettingsTest : public ::testing::Test {
protected:
    // The tests rely on these values: size 10 is the expected point size, and a column width of 20
    // is checked against the width of twenty letters.
    void SetUp() override {
        FSaved = GlobalOption;
        GlobalOption.DataFontName = u"ＭＳ ゴシック"_s;
        GlobalOption.DataFontSize = 10;
        GlobalOption.DataColWidthH = 20;
    }
    void TearDown() override { GlobalOption = FSaved; }

private:
    TkxOption FSaved;
};

// A data grid as the later grids implement the settings.
class TStubDataGrid : public QWidget, public TkxDataGridSettings {
public:
    // The flag is the grid's answer to HasDefaultColumnWidth, which decides whether
    // ApplyEditorSettings hands it a width.
    explicit TStubDataGrid(bool Horizontal) : FHorizontal(Horizontal) {}
    void SetDataFont(const QFont& Font) override { setFont(Font); }
    bool HasDefaultColumnWidth() const override { return FHorizontal; }
    void SetDefaultColumnWidth(int Width) override { ColumnWidth = Width; }
    // Stays empty until the setter is called, so a grid that was never given a width differs from
    // one given zero.
    std::optional<int> ColumnWidth;

private:
    bool FHorizontal;
};

TEST_F(ApplyEditorSettingsTest, StringGridOnlyBecomesAccessMode) {
    TkxStringGrid Grid;
    // Family and size both differ from the data font, so an unchanged font proves that the data
    // font was not applied. The mode starts as geExcel to make the switch to geAccess visible.
    QFont Own(u"DejaVu Serif"_s, 15);
    Grid.setFont(Own);
    Grid.SetGridMode(TkxGridEditorMode::geExcel);
    ApplyEditorSettings(&Grid);
    EXPECT_EQ(Grid.GridMode(), TkxGridEditorMode::geAccess);
    EXPECT_EQ(Grid.font(), Own);
}

TEST_F(ApplyEditorSettingsTest, OtherControlsAreUntouched) {
    QComboBox Combo;
    Combo.addItem(u"x"_s);
    const QFont Font = Combo.font();
    const QPalette Palette = Combo.palette();
    // The child count would reveal a helper object attached to a control that should be left
    // alone. The null call below must simply return.
    const auto Children = Combo.findChildren<QObject*>().size();
    ApplyEditorSettings(&Combo);
    ApplyEditorSettings(nullptr);
    EXPECT_EQ(Combo.font(), Font);
    EXPECT_EQ(Combo.palette(), Palette);
    EXPECT_EQ(Combo.findChildren<QObject*>().size(), Children);
}

TEST_F(ApplyEditorSettingsTest, TableWidgetGetsTheFixedPitchDataFont) {
    QTableWidget Table(2, 2);
    ApplyEditorSettings(&Table);
    EXPECT_EQ(Table.font().pointSize(), 10);
    EXPECT_TRUE(Table.font().fixedPitch());
    const QFontMetrics FM(Table.font());
    // fixedPitch is just a request to the font system; equal widths for a narrow and a wide letter
    // show that the font really found is monospaced.
    EXPECT_EQ(FM.horizontalAdvance(u'i'), FM.horizontalAdvance(u'W'));
    EXPECT_EQ(Table.font().families().value(0), MapFontFamily(u"ＭＳ ゴシック"_s, true));

    // The second call must read the option again, not keep the font made by the first.
    GlobalOption.DataFontSize = 13;
    ApplyEditorSettings(&Table);
    EXPECT_EQ(Table.font().pointSize(), 13);
}

TEST_F(ApplyEditorSettingsTest, DataGridsGetTheDataFontAndTheHorizontalOneItsColumnWidth) {
    TStubDataGrid H(true), V(false);
    ApplyEditorSettings(&H);
    ApplyEditorSettings(&V);
    for (TStubDataGrid* G : {&H, &V}) {
        EXPECT_EQ(G->font().pointSize(), 10);
        EXPECT_TRUE(G->font().fixedPitch());
    }
    ASSERT_TRUE(H.ColumnWidth.has_value());
    EXPECT_EQ(*H.ColumnWidth, QFontMetrics(H.font()).horizontalAdvance(u"AAAAAAAAAAAAAAAAAAAA"_s));
    // Being wider than nineteen letters rules out a font whose letters measure zero, with which
    // the equality above would hold for any count.
    EXPECT_GT(*H.ColumnWidth, QFontMetrics(H.font()).horizontalAdvance(u"AAAAAAAAAAAAAAAAAAA"_s));
    EXPECT_FALSE(V.ColumnWidth.has_value());
}

TEST_F(ApplyEditorSettingsTest, PlainTextBoxGetsTheEditorFont) {
    kxtest::TFakeMainWindow Main;
    Main.prpEditor().Font.Size = 14;
    // The low byte of the colour is red: 0x0000FF must arrive in the palette as QColor(255, 0, 0),
    // not as blue.
    Main.prpEditor().Font.Color = 0x0000FF;
    QPlainTextEdit Edit;
    ApplyEditorSettings(&Edit);
    EXPECT_EQ(Edit.font().pointSize(), 14);
    EXPECT_EQ(Edit.font().families().value(0), MapFontFamily(u"ＭＳ ゴシック"_s, true));
    EXPECT_EQ(Edit.palette().color(QPalette::Text), QColor(255, 0, 0));
}

// A right click on the editor; true when it opened the shared menu.
bool OpensSharedMenu(QsciScintilla& E, QMenu* Shared) {
    // sendEvent returns after the handler has run, so the menu's visibility can be read at once.
    // It is read before the menu is hidden, and hiding keeps an open popup from affecting later
    // steps.
    QContextMenuEvent Event(QContextMenuEvent::Mouse, QPoint(5, 5), E.viewport()->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(E.viewport(), &Event);
    const bool SharedShown = Shared && Shared->isVisible();
    if (Shared) Shared->hide();
    return SharedShown;
}

TEST_F(ApplyEditorSettingsTest, EditorTakesTheMainWindowsSettingsAndMenuOnce) {
    kxtest::TFakeMainWindow Main;
    Main.prpEditor().ReserveWordList = {u"SELECT"_s, u"FROM"_s};
    Main.prpEditor().Font.Size = 12;
    QMenu* Shared = Main.popEditor();
    Shared->addAction(u"item"_s);

    QsciScintilla E;
    E.resize(300, 200);
    E.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&E));
    ApplyEditorSettings(&E);
    // Counted after the first call, so the second must reuse the lexer and other helpers instead
    // of adding new ones.
    const auto Children = E.findChildren<QObject*>().size();
    ApplyEditorSettings(&E);
    EXPECT_EQ(E.findChildren<QObject*>().size(), Children);
    ASSERT_NE(AssignedMemoProp(&E), nullptr);
    EXPECT_EQ(*AssignedMemoProp(&E), Main.prpEditor());
    auto* Lexer = qobject_cast<TkxSQLLexer*>(E.lexer());
    ASSERT_NE(Lexer, nullptr);
    // The words are given in capitals and reach the lexer in lower case, in the same order.
    EXPECT_EQ(Lexer->KeyWords(), (QStringList{u"select"_s, u"from"_s}));
    EXPECT_EQ(E.SendScintilla(B::SCI_STYLEGETSIZE, (unsigned long)QsciLexerSQL::Keyword), 12);

    EXPECT_TRUE(OpensSharedMenu(E, Shared));
}

TEST_F(ApplyEditorSettingsTest, EditorWithoutMainWindowKeepsItsOwnMenu) {
    // A precondition: a main window left registered by another test would supply its settings and
    // menu, and the checks below would mean nothing.
    ASSERT_EQ(GlobalMainWindow, nullptr);
    QsciScintilla E;
    ApplyEditorSettings(&E);
    ASSERT_NE(AssignedMemoProp(&E), nullptr);
    EXPECT_EQ(AssignedMemoProp(&E)->Font, TkxMemoFont());
    EXPECT_EQ(E.findChild<QObject*>(u"kxEditorMenu"_s), nullptr);
}

// Puts the editor globals back, also when a test stops early.
struct TGlobalsGuard {
    // The member initialisers take the current values when the guard is built, so it must be
    // declared before a test changes them.
    TkxMacroList* MacroList = GlobalMacroList;
    bool CallOfDot = GlobalCodeAssistCallOfDot;
    bool DelayShow = GlobalCodeAssistDelayShow;
    int DelayTime = GlobalCodeAssistDelayTime;
    ~TGlobalsGuard() {
        GlobalMacroList = MacroList;
        GlobalCodeAssistCallOfDot = CallOfDot;
        GlobalCodeAssistDelayShow = DelayShow;
        GlobalCodeAssistDelayTime = DelayTime;
    }
};

TEST_F(ApplyEditorSettingsTest, MemoTakesTheMacroListAndCodeAssistValuesAndForgetsAlt) {
    kxtest::TFakeMainWindow Main;
    Main.prpEditor().ReserveWordList = {u"SELECT"_s};
    Main.prpEditor().Caret.FreeCaret = true;
    Main.prpEditor().Leftbar.ZeroBase = true;
    TkxMacroList List;
    // Declared after List and so destroyed before it: the global pointer is put back while List
    // still exists.
    const TGlobalsGuard Guard;
    GlobalMacroList = &List;
    GlobalCodeAssistCallOfDot = false;
    GlobalCodeAssistDelayShow = true;
    GlobalCodeAssistDelayTime = 1234;

    TkxMemo Memo(nullptr, nullptr);
    // Set beforehand so that the check below can see it cleared.
    Memo.KeyDownAltKey = true;
    ApplyEditorSettings(&Memo);
    const auto Children = Memo.findChildren<QObject*>().size();
    ApplyEditorSettings(&Memo);
    EXPECT_EQ(Memo.findChildren<QObject*>().size(), Children);

    EXPECT_EQ(Memo.MacroList, &List);
    EXPECT_FALSE(Memo.CodeAssistCallOfDot);
    EXPECT_TRUE(Memo.CodeAssistDelayShow);
    EXPECT_EQ(Memo.CodeAssistDelayTime, 1234);
    EXPECT_FALSE(Memo.KeyDownAltKey);
    // The one FreeCaret setting feeds both the current caret state and the default the memo keeps
    // beside it.
    EXPECT_TRUE(Memo.FreeCaret());
    EXPECT_TRUE(Memo.DefaultCaretFreeCaret);
    EXPECT_TRUE(Memo.Leftbar.ZeroBase);
    auto* Lexer = qobject_cast<TkxSQLLexer*>(Memo.lexer());
    ASSERT_NE(Lexer, nullptr);
    EXPECT_EQ(Lexer->KeyWords(), QStringList{u"select"_s});
    Memo.resize(300, 200);
    Memo.show();
    // The right click needs a window that is really on screen, as its position is mapped to global
    // coordinates.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Memo));
    EXPECT_TRUE(OpensSharedMenu(Memo, Main.popEditor()));
}

}  // namespace
