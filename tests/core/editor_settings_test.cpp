// EDITOR, RESERVE and SHORTCUT settings.

#include <gtest/gtest.h>

#include <QAction>
#include <QColor>
#include <QFile>
#include <QKeySequence>
#include <QLockFile>
#include <QSet>
#include <QTemporaryDir>

#include <memory>

#include "core/kxmemoprop.h"
#include "core/kxreg.h"
#include "core/kxsub.h"
#include "core/kxsub_editor.h"
#include "fakemainwindow.h"
#include "platform/registry/regstore.h"

// Readable QString values in failure messages.
static void PrintTo(const QString& S, std::ostream* Os) {
    *Os << '"' << S.toStdString() << '"';
}

namespace {

// Root of the settings; the tests append a subkey that brings its own leading backslash.
const QString K = u"\\Software\\Maravel\\KXP24"_qs;

// A store in a folder of its own; Restart() reads it again as a new run would.
class EditorSettingsTest : public ::testing::Test {
protected:
    // The first store is opened the same way as every later one.
    void SetUp() override { Restart(); }
    // The globals outlive the fixture object, so values loaded by one test would otherwise leak
    // into the next.
    void TearDown() override { ResetGlobals(); }

    // Puts the globals that the load functions fill back to known values without touching the
    // store. A test can also call it between saving and loading, to prove that a value came from
    // the store.
    static void ResetGlobals() {
        GlobalReserveWords.clear();
        GlobalCodeAssistCallOfDot = true;
        GlobalCodeAssistDelayShow = true;
        GlobalCodeAssistDelayTime = 800;
        GlobalShowToolPalette = true;
    }

    void Restart() {
        // Reg works on the raw pointer of Store and is released before it. The old store is gone
        // before the new one opens the same folder, so what is read afterwards comes from disk and
        // not from memory.
        Reg.reset();
        Store.reset();
        Store = std::make_unique<TRegStore>(Temp.path());
        Reg = std::make_unique<TkxRegistry>(Store.get());
    }

    // Gives an empty list both for a missing key and for a key without values; tests that need the
    // difference ask KeyExists.
    QStringList ValueNames(const QString& Key) {
        QStringList names;
        if (Reg->OpenKey(Key, false)) Reg->GetValueNames(names);
        Reg->CloseKey();
        return names;
    }

    // Writes one value and creates the key if needed. A QString is stored as text, anything else
    // as an integer through toInt().
    void Put(const QString& Key, const QString& Name, const QVariant& Value) {
        // A failed ASSERT in this helper leaves only Put, not the test that called it.
        ASSERT_TRUE(Reg->OpenKey(Key, true));
        if (Value.typeId() == QMetaType::QString)
            Reg->WriteString(Name, Value.toString());
        else
            Reg->WriteInteger(Name, Value.toInt());
        Reg->CloseKey();
    }

    // Declared first and so destroyed last: the folder outlives the store and the registry object
    // that work in it.
    QTemporaryDir Temp;
    std::unique_ptr<TRegStore> Store;
    std::unique_ptr<TkxRegistry> Reg;
};

// ---------------------------------------------------------------------------------------
// RESERVE

TEST_F(EditorSettingsTest, EmptyReserveGivesTheBuiltInWordsSorted) {
    Put(K + u"\\RESERVE"_qs, u"x"_qs, 0);  // key exists ...
    ASSERT_TRUE(Reg->OpenKey(K + u"\\RESERVE"_qs, false));
    Reg->DeleteValue(u"x"_qs);  // ... but holds no value
    Reg->CloseKey();

    // A RESERVE key that exists but holds no values must count as "nothing stored", not as an
    // empty word list.
    LoadReserveWords(*Reg);
    ASSERT_EQ(GlobalReserveWords.size(), 403);
    EXPECT_EQ(GlobalReserveWords.first(), u"ABORT"_qs);
    EXPECT_EQ(GlobalReserveWords.last(), u"ZONE"_qs);
    // Checks the order in the middle of the list as well: MATC < MATE < MAXV. indexOf gives -1 for
    // an absent word, so the assertion also keeps at(m - 1) in range.
    const qsizetype m = GlobalReserveWords.indexOf(u"MATERIALIZED"_qs);
    ASSERT_GT(m, 0);
    EXPECT_EQ(GlobalReserveWords.at(m - 1), u"MATCH"_qs);
    EXPECT_EQ(GlobalReserveWords.at(m + 1), u"MAXVALUE"_qs);
}

TEST_F(EditorSettingsTest, StoredWordsReplaceTheBuiltInOnesAndSortWithoutCase) {
    // A reserved word is the name of a value; its data is not used. One stored word is enough to
    // drop the whole built-in list.
    Put(K + u"\\RESERVE"_qs, u"FOO"_qs, QString());
    LoadReserveWords(*Reg);
    EXPECT_EQ(GlobalReserveWords, QStringList{u"FOO"_qs});

    // Stored out of order and in mixed case. FOO is still in the key from above, so five words are
    // expected.
    for (const QString& w : {u"b"_qs, u"C_D"_qs, u"A"_qs, u"cd"_qs}) Put(K + u"\\RESERVE"_qs, w, QString());
    // The case folding matters for C_D and cd: in lower case "_" (0x5F) comes before "d" (0x64),
    // while in upper case it would come after "D" (0x44).
    LoadReserveWords(*Reg);
    // "_" sorts before letters once case is ignored.
    EXPECT_EQ(GlobalReserveWords, (QStringList{u"A"_qs, u"b"_qs, u"C_D"_qs, u"cd"_qs, u"FOO"_qs}));
}

TEST_F(EditorSettingsTest, SaveReserveWordsRewritesTheKeyWithEmptyData) {
    // A word that is not in the global list; it must be gone after saving, because the key is
    // rewritten and not merged.
    Put(K + u"\\RESERVE"_qs, u"OLD"_qs, QString());
    GlobalReserveWords = {u"SELECT"_qs, u"FROM"_qs};
    SaveReserveWords(*Reg);
    // Reading through a new store shows that the words reached the disk.
    Restart();
    QStringList names = ValueNames(K + u"\\RESERVE"_qs);
    // Sorted here so that the check does not depend on the order in which the store lists its
    // values.
    names.sort();
    EXPECT_EQ(names, (QStringList{u"FROM"_qs, u"SELECT"_qs}));
    ASSERT_TRUE(Reg->OpenKey(K + u"\\RESERVE"_qs, false));
    EXPECT_EQ(Reg->GetDataType(u"FROM"_qs), rdString);
    EXPECT_EQ(Reg->ReadString(u"FROM"_qs), QString());
}

TEST_F(EditorSettingsTest, RewriteReserveWordsIsOneBatchThatRaisesWhenRefused) {
    GlobalReserveWords = {u"A"_qs};
    // Takes the store itself instead of an open registry object, and reports failure by an
    // exception.
    RewriteReserveWords(Store.get());
    Restart();
    EXPECT_EQ(ValueNames(K + u"\\RESERVE"_qs), QStringList{u"A"_qs});

    // Keeps the exact bytes of the store file, to compare them after the refused write.
    QFile f(Store->FilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    // Holding the lock file next to the store file stands for another process that is writing, so
    // the rewrite below cannot get through.
    QLockFile other(Store->FilePath() + u".lock"_qs);
    ASSERT_TRUE(other.lock());
    // Differs from the stored word A, so even a partial write would change the file.
    GlobalReserveWords = {u"B"_qs};
    EXPECT_THROW(RewriteReserveWords(Store.get()), ERegistryException);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A refused batch leaves the file as it was: the old words are neither deleted nor half
    // replaced.
    EXPECT_EQ(f.readAll(), before);
    other.unlock();
}

// ---------------------------------------------------------------------------------------
// EDITOR

TEST_F(EditorSettingsTest, KeyOfAnOlderVersionIsRemovedWithItsSubkeys) {
    // EDITOR without a CodeAssistCallOfDot value is taken for the key of an older version, and
    // loading deletes it with everything below it.
    Put(K + u"\\EDITOR"_qs, u"FontSize"_qs, 20);
    Put(K + u"\\EDITOR\\SEARCH"_qs, u"0"_qs, u"needle"_qs);

    TkxMemoProp prop;
    // Neither the stored 20 nor the default 10, so the 10 below shows that loading ignored the old
    // value and also overwrote what the prop held.
    prop.Font.Size = 33;
    LoadEditorSettings(*Reg, prop);
    EXPECT_EQ(prop.Font.Size, 10);
    EXPECT_FALSE(Reg->KeyExists(K + u"\\EDITOR\\SEARCH"_qs));
    // Loading only removes the old key; the new values are not written until SaveEditorSettings.
    EXPECT_TRUE(ValueNames(K + u"\\EDITOR"_qs).isEmpty());

    SaveEditorSettings(*Reg, prop);
    const QStringList names = ValueNames(K + u"\\EDITOR"_qs);
    EXPECT_EQ(names.size(), 80);  // 29 + 12 marks + 7 * 5 highlight + 4 code-assist values
    for (const QString& n : {u"CodeAssistCallOfDot"_qs, u"FontName"_qs, u"SelectULine"_qs, u"WrapByte"_qs,
                             u"SemiSpaceVisible"_qs, u"ShowToolPalette"_qs})
        EXPECT_TRUE(names.contains(n)) << n.toStdString();
}

TEST_F(EditorSettingsTest, KeyOfThisVersionIsKept) {
    // The presence of this value marks the key as current, even when its data is 0. FontSize and
    // the SEARCH subkey then survive the load.
    Put(K + u"\\EDITOR"_qs, u"CodeAssistCallOfDot"_qs, 0);
    Put(K + u"\\EDITOR"_qs, u"FontSize"_qs, 20);
    Put(K + u"\\EDITOR\\SEARCH"_qs, u"0"_qs, u"needle"_qs);
    TkxMemoProp prop;
    LoadEditorSettings(*Reg, prop);
    EXPECT_EQ(prop.Font.Size, 20);
    EXPECT_FALSE(GlobalCodeAssistCallOfDot);
    EXPECT_TRUE(Reg->KeyExists(K + u"\\EDITOR\\SEARCH"_qs));
}

TEST_F(EditorSettingsTest, DefaultsFromAnEmptyStore) {
    // Loading also copies the global reserved words into the prop, so they have to be in place
    // before LoadEditorSettings is called.
    GlobalReserveWords = {u"SELECT"_qs};
    TkxMemoProp prop;
    // Cleared first, so the bold style checked below can only have been set by the load.
    prop.View.Colors.Reserve.Style = {};  // as designed: empty styles
    LoadEditorSettings(*Reg, prop);
    // The expected result is a default prop plus the two things that loading adds: the word list
    // and the comment bracket in the comment colours.
    TkxMemoProp expected;
    expected.ReserveWordList = {u"SELECT"_qs};
    expected.View.Brackets = {{u"/*"_qs, u"*/"_qs, {true, 0x008000, clNone, {}}}};
    EXPECT_EQ(prop, expected);
    // The comparison above takes its defaults from the same type on both sides and would not
    // notice a changed default. These lines pin some of them to literal values.
    EXPECT_EQ(prop.Font.Name, u"ＭＳ ゴシック"_qs);
    EXPECT_TRUE(prop.View.Colors.Reserve.Style.Bold);
    // Yellow, as colours are stored with blue in the high byte and red in the low one.
    EXPECT_EQ(prop.View.Colors.Hit.BkColor, 0x00FFFFu);
    EXPECT_EQ(prop.Marks.SemiSpaceMark.Color, clNone);
    EXPECT_EQ(GlobalCodeAssistDelayTime, 800);
}

TEST_F(EditorSettingsTest, StoredBoldAndUnderlineMakeTheWholeStyle) {
    // Keeps the key from being removed as one of an older version; without it the two styles below
    // would be lost before they are read.
    Put(K + u"\\EDITOR"_qs, u"CodeAssistCallOfDot"_qs, 1);
    Put(K + u"\\EDITOR"_qs, u"ReserveBold"_qs, 0);
    Put(K + u"\\EDITOR"_qs, u"CommentULine"_qs, 1);
    TkxMemoProp prop;
    // Only bold and underline are stored. Loading builds the style from these two and clears other
    // flags, so this italic and the strikeout below must disappear.
    prop.View.Colors.Reserve.Style.Italic = true;
    prop.View.Colors.Comment.Style.StrikeOut = true;
    LoadEditorSettings(*Reg, prop);
    // ReserveBold is 0 and no underline is stored, so no flag remains.
    EXPECT_EQ(prop.View.Colors.Reserve.Style, TkxFontStyle{});
    EXPECT_EQ(prop.View.Colors.Comment.Style, (TkxFontStyle{false, false, true, false}));
}

TEST_F(EditorSettingsTest, FixedSettingsAndOneCommentBracketWhateverThePropHeld) {
    TkxMemoProp prop;
    // From here on the prop gets values that differ from the fixed ones, and loading has to
    // overwrite them, since they are not user settings.
    prop.Font.FixedPitch = false;
    prop.Imagebar = {true, 5, 5, 5, 5};
    prop.Leftbar.NumberMode = TkxNumberMode::nmRow;
    prop.Leftbar.Column = 9;
    prop.ScrollBars = TkxScrollBars::ssNone;
    prop.Caret.LockScroll = true;
    prop.Caret.KeepCaret = false;
    prop.View.DoubleQuotation = u"\""_qs;
    // Two brackets go in and exactly one must come out: loading replaces the list instead of
    // adding to it.
    prop.View.Brackets = {{u"(*"_qs, u"*)"_qs, {}}, {u"{"_qs, u"}"_qs, {}}};
    Put(K + u"\\EDITOR"_qs, u"CodeAssistCallOfDot"_qs, 1);
    Put(K + u"\\EDITOR"_qs, u"CommentColor"_qs, 0x123456);
    Put(K + u"\\EDITOR"_qs, u"CommentBkColor"_qs, 0x654321);

    LoadEditorSettings(*Reg, prop);
    // A default prop is the reference for the groups that loading resets as a whole.
    const TkxMemoProp fixed;
    EXPECT_TRUE(prop.Font.FixedPitch);
    EXPECT_EQ(prop.Imagebar, fixed.Imagebar);
    EXPECT_EQ(prop.Leftbar, fixed.Leftbar);
    EXPECT_EQ(prop.ScrollBars, TkxScrollBars::ssBoth);
    EXPECT_EQ(prop.Caret, fixed.Caret);
    EXPECT_EQ(prop.View.Commenter, u"--"_qs);
    EXPECT_EQ(prop.View.DoubleQuotation, u"'"_qs);
    ASSERT_EQ(prop.View.Brackets.size(), 1);
    EXPECT_EQ(prop.View.Brackets[0].LeftBracket, u"/*"_qs);
    EXPECT_EQ(prop.View.Brackets[0].RightBracket, u"*/"_qs);
    EXPECT_EQ(prop.View.Brackets[0].ItemColor.Color, 0x123456u);
    EXPECT_EQ(prop.View.Brackets[0].ItemColor.BkColor, 0x654321u);
}

TEST_F(EditorSettingsTest, ChangedValuesSurviveARestartInTheirStoredForms) {
    TkxMemoProp prop;
    prop.Font = {u"Noto Sans Mono CJK JP"_qs, 14, 0x010203, true};
    prop.Color = 0x202020;
    prop.Margin = {5, 6, 7, 8};
    prop.Leftbar.Visible = false;
    prop.Leftbar.ZeroLead = true;
    prop.Ruler.GaugeRange = 8;
    prop.Caret.FreeCaret = true;
    prop.Caret.SoftTab = false;
    prop.Caret.TabSpaceCount = 8;
    prop.Marks.SemiSpaceMark = {0x00FF00, true};
    prop.Marks.EofMark.Visible = false;
    // The style uses bold and underline only, the two flags that are stored; italic or strikeout
    // would not come back and the comparison below would fail.
    prop.View.Colors.Select = {false, clNone, 0x111111, {true, false, true, false}};
    prop.View.Colors.Reserve.Style.Bold = false;
    prop.WordWrap = true;
    prop.WrapOption.WrapByte = 120;
    // SaveEditorSettings takes these settings from the globals, not from the prop.
    GlobalCodeAssistCallOfDot = false;
    GlobalCodeAssistDelayShow = false;
    GlobalCodeAssistDelayTime = 1500;
    GlobalShowToolPalette = false;
    SaveEditorSettings(*Reg, prop);

    ASSERT_TRUE(Reg->OpenKey(K + u"\\EDITOR"_qs, false));
    EXPECT_EQ(Reg->GetDataType(u"FontName"_qs), rdString);
    // Flags are stored as the integers 0 and 1.
    EXPECT_EQ(Reg->GetDataType(u"WordWrap"_qs), rdInteger);
    EXPECT_EQ(Reg->ReadInteger(u"WordWrap"_qs), 1);
    // clNone is written as its plain number, so "no colour" survives as a stored value and is not
    // mistaken for a missing one.
    EXPECT_EQ(Reg->ReadInteger(u"SelectColor"_qs), 0x1FFFFFFF);
    EXPECT_EQ(Reg->ReadInteger(u"SemiSpaceColor"_qs), 0x00FF00);
    Reg->CloseKey();

    Restart();
    // Without this the globals would still hold the changed values, and the checks at the end
    // would pass even if nothing had been loaded.
    ResetGlobals();
    TkxMemoProp loaded;
    LoadEditorSettings(*Reg, loaded);
    // The bracket is made by the load and was never in the saved prop, so it is taken over before
    // the two are compared.
    prop.View.Brackets = loaded.View.Brackets;
    EXPECT_EQ(loaded, prop);
    EXPECT_TRUE(loaded.WordWrap);
    EXPECT_EQ(loaded.WrapOption.WrapByte, 120);
    EXPECT_FALSE(GlobalCodeAssistCallOfDot);
    EXPECT_FALSE(GlobalCodeAssistDelayShow);
    EXPECT_EQ(GlobalCodeAssistDelayTime, 1500);
    EXPECT_FALSE(GlobalShowToolPalette);
}

TEST(EditorColor, WindowsColourValuesAndQColor) {
    EXPECT_EQ(ColorToQColor(0x00FF8000), QColor(0x00, 0x80, 0xFF));  // 0x00BBGGRR
    // Red 12, green 34 and blue 56 turn round to 0x563412.
    EXPECT_EQ(QColorToColor(QColor(0x12, 0x34, 0x56)), 0x563412u);
    // A value with bits above the lower 24 is not a plain colour and gives an invalid QColor; in
    // the other direction an invalid QColor becomes clNone.
    EXPECT_FALSE(ColorToQColor(clNone).isValid());
    EXPECT_FALSE(ColorToQColor(0x01000000).isValid());
    EXPECT_EQ(QColorToColor(QColor()), clNone);
    EXPECT_EQ(QColorToColor(ColorToQColor(0xE6E6E6)), 0xE6E6E6u);
}

// ---------------------------------------------------------------------------------------
// Shortcut texts

TEST(ShortCutText, WrittenForms) {
    // Modifiers are written in the order Shift, Ctrl, Alt. Both Return and Enter give "Enter".
    const std::pair<QKeySequence, const char*> cases[] = {
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_F5), "Shift+Ctrl+Alt+F5"},
        {QKeySequence(Qt::ALT | Qt::Key_A), "Alt+A"},
        {QKeySequence(Qt::CTRL | Qt::Key_7), "Ctrl+7"},
        {QKeySequence(Qt::Key_F12), "F12"},
        {QKeySequence(Qt::Key_F13), "F13"},
        {QKeySequence(Qt::CTRL | Qt::Key_Slash), "Ctrl+/"},  // outside the list: Qt's spelling
        {QKeySequence(Qt::Key_Delete), "Del"},
        {QKeySequence(Qt::Key_Insert), "Ins"},
        {QKeySequence(Qt::Key_Return), "Enter"},
        {QKeySequence(Qt::Key_Enter), "Enter"},
        {QKeySequence(Qt::Key_Escape), "Esc"},
        {QKeySequence(Qt::Key_Tab), "Tab"},
        {QKeySequence(Qt::CTRL | Qt::Key_Space), "Ctrl+Space"},
        {QKeySequence(Qt::Key_Backspace), "BkSp"},
        {QKeySequence(Qt::Key_Home), "Home"},
        {QKeySequence(Qt::Key_End), "End"},
        {QKeySequence(Qt::Key_PageUp), "PgUp"},
        {QKeySequence(Qt::SHIFT | Qt::Key_PageDown), "Shift+PgDn"},
        {QKeySequence(Qt::Key_Left), "Left"},
        {QKeySequence(Qt::Key_Up), "Up"},
        {QKeySequence(Qt::Key_Right), "Right"},
        {QKeySequence(Qt::Key_Down), "Down"},
        {QKeySequence(Qt::CTRL | Qt::Key_F, QKeyCombination(Qt::Key_G)), "Ctrl+F"},  // first key only
        {QKeySequence(), ""},
    };
    for (const auto& [seq, text] : cases) {
        EXPECT_EQ(ShortCutToText(seq), QString::fromUtf8(text)) << text;
        if (*text) {
            // The round trip compares texts, not key sequences, because several keys share one
            // text: "Enter" is read as Return, and "Ctrl+F" has lost the second key of its
            // sequence.
            EXPECT_EQ(ShortCutToText(TextToShortCut(QString::fromUtf8(text))), QString::fromUtf8(text))
                << text;
        }
    }
}

TEST(ShortCutText, ReadingTakesAnyOrderAndCaseAndRefusesUnknownNames) {
    // A text is refused as a whole if any part is unknown, so "Hyper+Q" does not become Q.
    // Modifiers alone are no shortcut. In "Ctrl++" the last plus is the key itself. Function keys
    // take no leading zero, and F36 is already out of range.
    const std::pair<const char*, QKeySequence> cases[] = {
        {"shift+ctrl+f5", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F5)},
        {"ALT+ctrl+SHIFT+x", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::Key_X)},
        {"ctrl+pgdn", QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
        {"del", QKeySequence(Qt::Key_Delete)},
        {" Ctrl + Enter ", QKeySequence(Qt::CTRL | Qt::Key_Return)},
        {"Ctrl++", QKeySequence(Qt::CTRL | Qt::Key_Plus)},
        {"Hyper+Q", QKeySequence()},
        {"Ctrl+", QKeySequence()},
        {"Ctrl", QKeySequence()},
        {"Ctrl+Shift", QKeySequence()},
        {"Ctrl+Nothing", QKeySequence()},
        {"F0", QKeySequence()},
        {"F01", QKeySequence()},
        {"F36", QKeySequence()},
        {"", QKeySequence()},
    };
    for (const auto& [text, seq] : cases) EXPECT_EQ(TextToShortCut(QString::fromUtf8(text)), seq) << text;
}

TEST(ShortCutText, ValueNamesAndTheirActions) {
    const QStringList& names = ShortCutValueNames();
    EXPECT_EQ(names.size(), 72);
    // A set drops duplicates, so an equal size proves that each name occurs once.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 72);
    // The action name is "act" plus the value name, but a leading "Object" is dropped: ObjectNew
    // gives actNew, while EditFind stays whole in actEditFind.
    EXPECT_EQ(ShortCutActionName(u"ObjectNew"_qs), u"actNew"_qs);
    EXPECT_EQ(ShortCutActionName(u"ObjectOpenDefine"_qs), u"actOpenDefine"_qs);
    EXPECT_EQ(ShortCutActionName(u"EditFind"_qs), u"actEditFind"_qs);
    // ViewComp and ToolIndexAdviser come before ToolOption.
    EXPECT_LT(names.indexOf(u"ToolIndexAdviser"_qs), names.indexOf(u"ToolOption"_qs));
    EXPECT_LT(names.indexOf(u"ViewComp"_qs), names.indexOf(u"ToolIndexAdviser"_qs));
}

// ---------------------------------------------------------------------------------------
// SHORTCUT on the main window's actions

class ShortCutSettingsTest : public EditorSettingsTest {
protected:
    // The action is used directly, so the name must be one that the fake window has.
    QKeySequence Key(const char* Action) { return Main->Action(QString::fromUtf8(Action))->shortcut(); }
    // Creating the window sets GlobalMainWindow and destroying it clears it; that is how the
    // shortcut functions, which get only the registry, find the actions.
    std::unique_ptr<kxtest::TFakeMainWindow> Main = std::make_unique<kxtest::TFakeMainWindow>();
};

TEST_F(ShortCutSettingsTest, MissingValuesKeepTheBuiltInKeys) {
    LoadShortcutSettings(*Reg);  // no SHORTCUT key at all
    EXPECT_EQ(Key("actEditFind"), QKeySequence(Qt::CTRL | Qt::Key_F));
    // One stored value changes one action and leaves the others alone, even though the SHORTCUT
    // key now exists.
    Put(K + u"\\SHORTCUT"_qs, u"ViewSQL"_qs, u"F9"_qs);
    LoadShortcutSettings(*Reg);
    EXPECT_EQ(Key("actEditFind"), QKeySequence(Qt::CTRL | Qt::Key_F));
    EXPECT_EQ(Key("actViewSQL"), QKeySequence(Qt::Key_F9));
}

TEST_F(ShortCutSettingsTest, StoredTextsSetTheKeys) {
    Put(K + u"\\SHORTCUT"_qs, u"EditFind"_qs, u"shift+ctrl+f5"_qs);
    Put(K + u"\\SHORTCUT"_qs, u"ObjectNew"_qs, u"Alt+N"_qs);
    Put(K + u"\\SHORTCUT"_qs, u"EditDelete"_qs, u""_qs);
    // A text that cannot be read removes the key from the action, unlike a missing or non-text
    // value, which keeps the built-in one.
    Put(K + u"\\SHORTCUT"_qs, u"EditFindNext"_qs, u"Hyper+Q"_qs);
    Put(K + u"\\SHORTCUT"_qs, u"ViewSQL"_qs, 5);  // not a text: the built-in key stays
    LoadShortcutSettings(*Reg);
    EXPECT_EQ(Key("actEditFind"), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F5));
    EXPECT_EQ(Key("actNew"), QKeySequence(Qt::ALT | Qt::Key_N));
    EXPECT_TRUE(Key("actEditDelete").isEmpty());
    EXPECT_TRUE(Key("actEditFindNext").isEmpty());
    EXPECT_EQ(Key("actViewSQL"), QKeySequence(Qt::CTRL | Qt::Key_S));
}

TEST_F(ShortCutSettingsTest, SavedTextsAndARemovedKeyAfterARestart) {
    Put(K + u"\\SHORTCUT"_qs, u"EditFind"_qs, u"shift+ctrl+f5"_qs);
    LoadShortcutSettings(*Reg);
    // Removes a built-in key, as a user would, to see that the removal is remembered.
    Main->Action(u"actNew"_qs)->setShortcut(QKeySequence());
    SaveShortcutSettings(*Reg);

    ASSERT_TRUE(Reg->OpenKey(K + u"\\SHORTCUT"_qs, false));
    // Saving writes the standard spelling and order, not the text that was read.
    EXPECT_EQ(Reg->ReadString(u"EditFind"_qs), u"Shift+Ctrl+F5"_qs);
    // Two actions may hold the same key; saving does not drop either of them.
    EXPECT_EQ(Reg->ReadString(u"EditDelete"_qs), u"Del"_qs);
    EXPECT_EQ(Reg->ReadString(u"ObjectDelete"_qs), u"Del"_qs);
    EXPECT_EQ(Reg->ReadString(u"ObjectOpenDataTop"_qs), u"PgDn"_qs);
    // A removed key is stored as a string value of its own. If it were left out, the next load
    // would take it as missing and the built-in key would return.
    EXPECT_EQ(Reg->GetDataType(u"ObjectNew"_qs), rdString);
    EXPECT_EQ(Reg->ReadString(u"ObjectNew"_qs), QString());
    // Values whose action the window lacks are not written.
    EXPECT_FALSE(Reg->ValueExists(u"DBCommit"_qs));
    Reg->CloseKey();
    // Of the 72 value names, the ones whose actions exist in the fake window.
    EXPECT_EQ(ValueNames(K + u"\\SHORTCUT"_qs).size(), 8);

    Restart();
    // The old window goes first, because its end clears GlobalMainWindow; a plain assignment would
    // build the new one before destroying the old one. The new window starts with its built-in
    // keys, so the changes found below come from the store.
    Main.reset();
    Main = std::make_unique<kxtest::TFakeMainWindow>();
    LoadShortcutSettings(*Reg);
    EXPECT_TRUE(Key("actNew").isEmpty());
    EXPECT_EQ(Key("actEditFind"), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F5));
}

TEST_F(ShortCutSettingsTest, NoMainWindowTouchesNothing) {
    Main.reset();
    ASSERT_EQ(GlobalMainWindow, nullptr);
    // Without a window there are no actions to read, so saving must not even create an empty
    // SHORTCUT key.
    SaveShortcutSettings(*Reg);
    LoadShortcutSettings(*Reg);
    EXPECT_FALSE(Reg->KeyExists(K + u"\\SHORTCUT"_qs));
}

}  // namespace
