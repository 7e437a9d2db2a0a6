// The editor property set on a QScintilla editor: highlighting, left bar, marks, ruler, fonts.

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QTest>

#include <Qsci/qsciscintilla.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "controls/kxmemo_prop.h"

using namespace Qt::StringLiterals;
using B = QsciScintillaBase;

namespace {

// Scintilla's colour value (0x00BBGGRR) as RGB.
QColor SciColor(long V) {
    // The lowest byte is red and the third is blue, so 0x800000 becomes (0, 0, 128), a dark blue.
    return QColor(int(V & 0xFF), int((V >> 8) & 0xFF), int((V >> 16) & 0xFF));
}

// The default set plus three key words in mixed case, which the highlighting tests expect back in
// lower case.
TkxMemoProp SampleProp() {
    TkxMemoProp P;
    P.ReserveWordList = {u"SELECT"_s, u"FROM"_s, u"where"_s};
    return P;
}

QString MarginText(QsciScintilla& E, int Line) {
    // Asked twice: with a null pointer Scintilla only returns the length in bytes, then the text
    // is written to a buffer of that size. The casts choose the SendScintilla overload that takes
    // a pointer to write to.
    const long N = E.SendScintilla(B::SCI_MARGINGETTEXT, (unsigned long)Line, (void*)nullptr);
    // One byte more than the text, as room for a terminating zero; truncate takes it off again.
    QByteArray Bytes(N + 1, '\0');
    E.SendScintilla(B::SCI_MARGINGETTEXT, (unsigned long)Line, (void*)Bytes.data());
    Bytes.truncate(N);
    return QString::fromUtf8(Bytes);
}

// QScintilla sends Qt's font weights as negative Scintilla weights.
bool StyleBold(QsciScintilla& E, int Style) {
    // The sign is dropped before comparing. Qt's normal weight is 400 and its bold 700, so 600 and
    // up counts as bold.
    return std::abs(E.SendScintilla(B::SCI_STYLEGETWEIGHT, (unsigned long)Style)) >= 600;
}

// Style of the first byte of Needle in the text, after colourising.
int StyleOf(QsciScintilla& E, const QByteArray& Needle) {
    // Scintilla styles text when it is needed for drawing. These editors are mostly not shown, so
    // styling is forced from 0 to the end (-1) before a style is read.
    E.SendScintilla(B::SCI_COLOURISE, 0UL, -1L);
    // Scintilla positions are byte offsets, so the search runs over UTF-8 bytes, not QChars. The
    // first match counts: a Needle must not occur earlier in the text in another role.
    const qsizetype At = E.text().toUtf8().indexOf(Needle);
    EXPECT_GE(At, 0) << Needle.constData();
    return int(E.SendScintilla(B::SCI_GETSTYLEAT, (unsigned long)At));
}

// Colour and weight together, so that one comparison covers both; the defaulted operator compares
// the two fields.
struct TDrawn {
    QColor Fore;
    bool Bold;
    bool operator==(const TDrawn&) const = default;
};

// Reads the colours set for the style, not pixels, so the editor need not be visible.
TDrawn DrawnAs(QsciScintilla& E, const QByteArray& Needle) {
    const int S = StyleOf(E, Needle);
    return {SciColor(E.SendScintilla(B::SCI_STYLEGETFORE, (unsigned long)S)), StyleBold(E, S)};
}

TEST(MemoPropHighlight, DefaultsDrawKeyWordsStringsAndQuotedNames) {
    QsciScintilla E;
    AssignMemoProp(&E, SampleProp());
    E.setText(u"SeLeCt 'str' \"Quoted\" 12 + x -- note\r\n/* block */ from t"_s);

    // Quoted names and identifiers are compared with this default style, so they must look like
    // ordinary text and not merely be black.
    const QColor Plain = SciColor(E.SendScintilla(B::SCI_STYLEGETFORE, (unsigned long)B::STYLE_DEFAULT));
    EXPECT_EQ(Plain, QColor(0, 0, 0));
    const std::vector<std::pair<QByteArray, TDrawn>> Cases = {
        {"SeLeCt", {QColor(0, 0, 128), true}},  // key words compare without case
        {"from", {QColor(0, 0, 128), true}},
        {"'str'", {QColor(255, 0, 0), false}},
        {"\"Quoted\"", {Plain, false}},  // a quoted name is plain text
        {"12", {QColor(0, 0, 255), false}},
        {"+", {QColor(0xC6, 0x63, 0x00), false}},
        {"-- note", {QColor(0, 128, 0), false}},
        {"/* block", {QColor(0, 128, 0), false}},
        {"x ", {Plain, false}},
    };
    for (const auto& [Needle, Want] : Cases) EXPECT_EQ(DrawnAs(E, Needle), Want) << Needle.constData();

    auto* Lexer = qobject_cast<TkxSQLLexer*>(E.lexer());
    ASSERT_NE(Lexer, nullptr);
    // The words are kept in lower case, SELECT as "select", because Scintilla's SQL lexer lowers a
    // word of the text before looking it up; an upper-case entry would never match.
    EXPECT_EQ(Lexer->KeyWords(), (QStringList{u"select"_s, u"from"_s, u"where"_s}));
    EXPECT_STREQ(Lexer->keywords(1), "select from where");
    // The second set is empty, so no key words beyond the configured list are highlighted through
    // it.
    EXPECT_STREQ(Lexer->keywords(2), "");
    EXPECT_EQ(Lexer->color(QsciLexerSQL::DoubleQuotedString), Plain);
}

TEST(MemoPropHighlight, BackslashDoesNotEscapeAndHashIsNoComment) {
    QsciScintilla E;
    AssignMemoProp(&E, SampleProp());
    // The editor sees 'a\' 7 # 8. If the backslash escaped the quote, the string would run on over
    // the 7; if # opened a comment, the 8 would not be a number.
    E.setText(u"'a\\' 7 # 8"_s);
    EXPECT_EQ(StyleOf(E, "7"), QsciLexerSQL::Number);  // the string ended at the second quote
    EXPECT_EQ(StyleOf(E, "8"), QsciLexerSQL::Number);
}

TEST(MemoPropHighlight, ElementSettingsReachTheStyles) {
    TkxMemoProp P = SampleProp();
    P.View.Colors.Reserve = {
        true, 0x0000FF, 0x00FFFF, {false, false, true, false}};  // red on yellow, underlined
    P.View.Colors.Str.Visible = false;
    P.Font.Color = 0x404040;
    P.Color = 0xF0F0F0;
    QsciScintilla E;
    AssignMemoProp(&E, P);
    E.setText(u"select 'x'"_s);
    const int K = StyleOf(E, "select");
    EXPECT_EQ(SciColor(E.SendScintilla(B::SCI_STYLEGETFORE, (unsigned long)K)), QColor(255, 0, 0));
    EXPECT_EQ(SciColor(E.SendScintilla(B::SCI_STYLEGETBACK, (unsigned long)K)), QColor(255, 255, 0));
    // Key words are bold by default, so this shows that the given style replaces the default one
    // and is not added to it.
    EXPECT_FALSE(StyleBold(E, K));
    EXPECT_TRUE(E.SendScintilla(B::SCI_STYLEGETUNDERLINE, (unsigned long)K));
    // An element switched off is drawn as the text around it, on the editor's background.
    const int S = StyleOf(E, "'x'");
    EXPECT_EQ(SciColor(E.SendScintilla(B::SCI_STYLEGETFORE, (unsigned long)S)), QColor(0x40, 0x40, 0x40));
    EXPECT_EQ(SciColor(E.SendScintilla(B::SCI_STYLEGETBACK, (unsigned long)S)), QColor(0xF0, 0xF0, 0xF0));
}

// What AssignMemoProp sets, read back from the editor.
std::map<QString, QString> Snapshot(QsciScintilla& E) {
    // Two editors with the same text and the same property set must give equal maps. A setting not
    // read here can leak from one set into the next unnoticed by the test below, so extend this
    // when AssignMemoProp sets something new.
    std::map<QString, QString> R;
    // QuotedOperator has the highest number among the SQL lexer's styles, so the loop covers them
    // all.
    for (int S = 0; S <= QsciLexerSQL::QuotedOperator; ++S) {
        const unsigned long U = S;
        R[u"style%1"_s.arg(S)] = u"%1 %2 %3 %4 %5"_s.arg(E.SendScintilla(B::SCI_STYLEGETFORE, U))
                                     .arg(E.SendScintilla(B::SCI_STYLEGETBACK, U))
                                     .arg(E.SendScintilla(B::SCI_STYLEGETWEIGHT, U))
                                     .arg(E.SendScintilla(B::SCI_STYLEGETUNDERLINE, U))
                                     .arg(E.SendScintilla(B::SCI_STYLEGETSIZE, U));
    }
    R[u"linenumber"_s] =
        u"%1 %2"_s.arg(E.SendScintilla(B::SCI_STYLEGETFORE, (unsigned long)B::STYLE_LINENUMBER))
            .arg(E.SendScintilla(B::SCI_STYLEGETBACK, (unsigned long)B::STYLE_LINENUMBER));
    auto* Lexer = qobject_cast<TkxSQLLexer*>(E.lexer());
    // The dash keeps a missing lexer apart from one with an empty word list.
    R[u"words"_s] = Lexer ? Lexer->KeyWords().join(u' ') : u"-"_s;
    for (unsigned long M = 0; M < 3; ++M)
        R[u"margin%1"_s.arg(M)] = u"%1 %2"_s.arg(E.SendScintilla(B::SCI_GETMARGINTYPEN, M))
                                      .arg(E.SendScintilla(B::SCI_GETMARGINWIDTHN, M));
    R[u"margintext0"_s] = MarginText(E, 0);
    R[u"caret"_s] = u"%1 %2 %3 %4 %5 %6"_s.arg(E.autoIndent())
                        .arg(E.backspaceUnindents())
                        .arg(E.tabIndents())
                        .arg(E.indentationsUseTabs())
                        .arg(E.tabWidth())
                        .arg(E.SendScintilla(B::SCI_GETVIRTUALSPACEOPTIONS));
    R[u"marks"_s] = u"%1 %2"_s.arg(int(E.whitespaceVisibility())).arg(E.eolVisibility());
    R[u"wrap"_s] = QString::number(int(E.wrapMode()));
    for (int I : {MemoHitIndicator, MemoHitTextIndicator, MemoFullWidthSpaceIndicator})
        R[u"indicator%1"_s.arg(I)] = u"%1 %2"_s.arg(E.SendScintilla(B::SCI_INDICGETSTYLE, (unsigned long)I))
                                         .arg(E.SendScintilla(B::SCI_INDICGETFORE, (unsigned long)I));
    // Counts the direct child objects. If each assignment created its helpers again instead of
    // reusing them, the number would grow and the maps would differ.
    R[u"helpers"_s] = QString::number(E.findChildren<QObject*>(Qt::FindDirectChildrenOnly).size());
    R[u"ruler"_s] = MemoRuler(&E) ? QString::number(MemoRuler(&E)->BarHeight()) : u"-"_s;
    return R;
}

// Chosen to lie far from SampleProp: tabs of 8 instead of 4, marks and ruler off, wrapping on.
// Whatever one set leaves behind under the other then shows in Snapshot. A new setting should get
// a different value here too.
TkxMemoProp OtherProp() {
    TkxMemoProp P;
    P.ReserveWordList = {u"INSERT"_s};
    P.Font.Size = 14;
    P.Leftbar.ZeroLead = true;
    P.Leftbar.Color = 0x0000FF;
    P.Caret = {};
    P.Caret.FreeCaret = true;
    P.Caret.SoftTab = false;
    P.Caret.TabIndent = true;
    P.Caret.TabSpaceCount = 8;
    P.Marks.SpaceMark.Visible = false;
    P.Marks.TabMark.Visible = false;
    P.Marks.RetMark.Visible = false;
    P.View.Colors.Comment.Style.Bold = true;
    P.WordWrap = true;
    P.Ruler.Visible = false;
    return P;
}

TEST(MemoPropAssign, ApplyingTwiceOrOverAnotherSetEqualsOnce) {
    QsciScintilla Once, Twice, Over;
    // The same text in all three, because the left bar depends on the rows it numbers.
    for (QsciScintilla* E : {&Once, &Twice, &Over}) E->setText(u"select 1\r\nfrom t\r\n"_s);
    AssignMemoProp(&Once, OtherProp());
    AssignMemoProp(&Twice, OtherProp());
    AssignMemoProp(&Twice, OtherProp());
    AssignMemoProp(&Over, SampleProp());
    AssignMemoProp(&Over, OtherProp());
    const auto Want = Snapshot(Once);
    EXPECT_EQ(Snapshot(Twice), Want);
    EXPECT_EQ(Snapshot(Over), Want);
    ASSERT_NE(AssignedMemoProp(&Over), nullptr);
    // The stored set must be the last one assigned, not a mixture of the two.
    EXPECT_EQ(*AssignedMemoProp(&Over), OtherProp());

    // And back: the first set over the second gives the first.
    QsciScintilla Fresh;
    Fresh.setText(u"select 1\r\nfrom t\r\n"_s);
    AssignMemoProp(&Fresh, SampleProp());
    // The other direction finds what OtherProp turns on and the first set has to turn off again,
    // such as word wrap and the free caret.
    AssignMemoProp(&Over, SampleProp());
    EXPECT_EQ(Snapshot(Over), Snapshot(Fresh));
}

TEST(MemoPropAssign, CaretAndMarkOptions) {
    QsciScintilla E;
    AssignMemoProp(&E, SampleProp());  // defaults
    EXPECT_TRUE(E.autoIndent());
    EXPECT_TRUE(E.backspaceUnindents());
    EXPECT_FALSE(E.tabIndents());
    EXPECT_FALSE(E.indentationsUseTabs());
    EXPECT_EQ(E.tabWidth(), 4);
    // Virtual space is there for rectangular selections even by default; FreeCaret below adds the
    // flag that lets the caret itself go past the end of a line.
    EXPECT_EQ(E.SendScintilla(B::SCI_GETVIRTUALSPACEOPTIONS), long(B::SCVS_RECTANGULARSELECTION));
    EXPECT_EQ(E.whitespaceVisibility(), QsciScintilla::WsVisible);
    EXPECT_TRUE(E.eolVisibility());
    EXPECT_EQ(E.wrapMode(), QsciScintilla::WrapNone);

    AssignMemoProp(&E, OtherProp());
    EXPECT_TRUE(E.tabIndents());
    // SoftTab is off in this set, so indentation uses real tabs.
    EXPECT_TRUE(E.indentationsUseTabs());
    EXPECT_EQ(E.tabWidth(), 8);
    EXPECT_EQ(E.SendScintilla(B::SCI_GETVIRTUALSPACEOPTIONS),
              long(B::SCVS_RECTANGULARSELECTION | B::SCVS_USERACCESSIBLE));
    EXPECT_EQ(E.whitespaceVisibility(), QsciScintilla::WsInvisible);
    EXPECT_FALSE(E.eolVisibility());
    EXPECT_EQ(E.wrapMode(), QsciScintilla::WrapWord);
}

TEST(MemoPropLeftbar, RowTexts) {
    struct TCase {
        bool ZeroBase, ZeroLead;
        int Row, Digits;
        const char* Want;
    };
    // Row counts from 0 and is shown as Row + 1 unless ZeroBase is set. With ZeroLead the number
    // is padded to Digits places: row 0 gives "0001" with four. Digits is a minimum, so row 99999
    // gives "100000" in a field of five and is not cut.
    const TCase Cases[] = {
        {false, false, 0, 4, "1"},  {true, false, 0, 4, "0"},         {false, true, 0, 4, "0001"},
        {true, true, 9, 4, "0009"}, {false, true, 12344, 5, "12345"}, {false, true, 99999, 5, "100000"},
    };
    for (const TCase& C : Cases) {
        TkxMemoLeftbar L;
        L.ZeroBase = C.ZeroBase;
        L.ZeroLead = C.ZeroLead;
        EXPECT_EQ(LeftbarText(C.Row, L, C.Digits), QString::fromLatin1(C.Want)) << C.Row;
    }
}

TEST(MemoPropLeftbar, NumbersOrOwnTextMargin) {
    QsciScintilla E;
    E.setText(u"a\r\nb\r\nc"_s);
    TkxMemoProp P = SampleProp();
    AssignMemoProp(&E, P);
    // Scintilla's own number margin is enough while rows count from 1.
    EXPECT_EQ(E.SendScintilla(B::SCI_GETMARGINTYPEN, 0UL), long(B::SC_MARGIN_NUMBER));
    // Measured in the font of the line number style. Three rows still get room for four digits.
    const long Four = E.SendScintilla(B::SCI_TEXTWIDTH, uintptr_t(B::STYLE_LINENUMBER), "9999");
    EXPECT_GE(E.SendScintilla(B::SCI_GETMARGINWIDTHN, 0UL), Four);
    EXPECT_EQ(E.SendScintilla(B::SCI_GETMARGINWIDTHN, 2UL), 0);  // image bar hidden
    EXPECT_EQ(SciColor(E.SendScintilla(B::SCI_STYLEGETBACK, (unsigned long)B::STYLE_LINENUMBER)),
              QColor(0xE6, 0xE6, 0xE6));

    P.Leftbar.ZeroBase = true;
    AssignMemoProp(&E, P);
    // The built-in margin starts at 1, so counting from 0 needs a text margin with a text set for
    // each row.
    EXPECT_EQ(E.SendScintilla(B::SCI_GETMARGINTYPEN, 0UL), long(B::SC_MARGIN_RTEXT));
    // Trimmed, so that padding around the number does not matter.
    EXPECT_EQ(MarginText(E, 0).trimmed(), u"0"_s);
    EXPECT_EQ(MarginText(E, 2).trimmed(), u"2"_s);
    // Rows added later get their numbers, and rows after them move on.
    E.setCursorPosition(0, 0);
    // Three rows become four, and "c" moves from row 2 to row 3, where it must read "3".
    E.insert(u"new\r\n"_s);
    EXPECT_EQ(MarginText(E, 3).trimmed(), u"3"_s);
    // From the start of row 1 to the start of row 3: rows "a" and "b" go, "new" and "c" stay. Row
    // 1 must then read "1", not the "3" that "c" had before.
    E.setSelection(1, 0, 3, 0);  // two rows out of the middle
    E.removeSelectedText();
    ASSERT_EQ(E.lines(), 2);
    EXPECT_EQ(MarginText(E, 1).trimmed(), u"1"_s);

    P.Leftbar.ZeroBase = false;
    AssignMemoProp(&E, P);
    EXPECT_EQ(E.SendScintilla(B::SCI_GETMARGINTYPEN, 0UL), long(B::SC_MARGIN_NUMBER));
    // The row texts must go when the number margin takes over again, or they would remain in the
    // document.
    EXPECT_TRUE(MarginText(E, 0).isEmpty());

    // More rows than four digits hold widen the bar.
    QString Many;
    for (int I = 0; I < 12000; ++I) Many += u"x\r\n"_s;
    // 12000 line breaks need five digits. No property set is assigned after this, so the bar has
    // to widen because of the text change alone.
    E.setText(Many);
    const long Five = E.SendScintilla(B::SCI_TEXTWIDTH, uintptr_t(B::STYLE_LINENUMBER), "99999");
    EXPECT_GE(E.SendScintilla(B::SCI_GETMARGINWIDTHN, 0UL), Five);

    P.Leftbar.Visible = false;
    AssignMemoProp(&E, P);
    EXPECT_EQ(E.SendScintilla(B::SCI_GETMARGINWIDTHN, 0UL), 0);
}

// Pos is a byte position. The indicator's value there is 0 where no mark is set.
bool MarkedAt(QsciScintilla& E, long Pos) {
    return E.SendScintilla(B::SCI_INDICATORVALUEAT, (unsigned long)MemoFullWidthSpaceIndicator, Pos) != 0;
}

TEST(MemoPropMarks, FullWidthBlanksAreMarkedAsTheTextChanges) {
    QsciScintilla E;
    // U+3000 takes three bytes in UTF-8: a is at 0, the blank at 1 to 3 and b at 4. The text is
    // set before the properties, so blanks already there must be marked on assignment.
    E.setText(u"a\u3000b"_s);
    TkxMemoProp P = SampleProp();
    P.Marks.SemiSpaceMark = {0x0000FF, true};
    AssignMemoProp(&E, P);
    EXPECT_FALSE(MarkedAt(E, 0));
    EXPECT_TRUE(MarkedAt(E, 1));
    EXPECT_FALSE(MarkedAt(E, 4));  // "b"
    EXPECT_EQ(SciColor(E.SendScintilla(B::SCI_INDICGETFORE, (unsigned long)MemoFullWidthSpaceIndicator)),
              QColor(255, 0, 0));

    E.setCursorPosition(0, 0);
    // The inserted row is 3 + 1 + 2 = 6 bytes long, so the first blank moves from position 1 to 7.
    E.insert(u"\u3000x\r\n"_s);  // bytes 0-2 the blank, then x, CR LF
    EXPECT_TRUE(MarkedAt(E, 0));
    EXPECT_FALSE(MarkedAt(E, 3));
    EXPECT_TRUE(MarkedAt(E, 7));  // the first blank moved on

    P.Marks.SemiSpaceMark.Visible = false;
    // Switching the mark off must also clear the marks already set in the text.
    AssignMemoProp(&E, P);
    EXPECT_FALSE(MarkedAt(E, 0));
    EXPECT_FALSE(MarkedAt(E, 7));
}

TEST(MemoPropMarks, HitIndicatorsTakeTheHitColours) {
    QsciScintilla E;
    AssignMemoProp(&E, SampleProp());
    QColor Fore, Back;
    MemoHitColors(SampleProp(), Fore, Back);
    EXPECT_EQ(Fore, QColor(0, 0, 0));
    EXPECT_EQ(Back, QColor(255, 255, 0));
    EXPECT_EQ(E.SendScintilla(B::SCI_INDICGETSTYLE, (unsigned long)MemoHitIndicator), long(B::INDIC_FULLBOX));
    EXPECT_EQ(SciColor(E.SendScintilla(B::SCI_INDICGETFORE, (unsigned long)MemoHitIndicator)),
              QColor(255, 255, 0));
    // Drawn under the text, since a full box on top would tint the characters of the hit.
    EXPECT_TRUE(E.SendScintilla(B::SCI_INDICGETUNDER, (unsigned long)MemoHitIndicator));
}

// An editor that leaves room above its text, as the SQL editor does for the ruler.
class TRoomyEditor : public QsciScintilla {
public:
    // setViewportMargins is protected in QAbstractScrollArea, so a subclass has to open it.
    void MakeRoom(int Height) { setViewportMargins(0, Height, 0, 0); }
};

TEST(MemoPropRuler, StandsInTheRoomAboveTheTextAndFollowsTheCaret) {
    TRoomyEditor E;
    E.resize(400, 200);
    E.setText(u"abcdef\r\n\u3042\u3044x"_s);
    AssignMemoProp(&E, SampleProp());
    E.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&E));
    TkxRuler* R = MemoRuler(&E);
    ASSERT_NE(R, nullptr);
    // The ruler exists as soon as the set is assigned, but it waits for the editor to give it
    // room.
    EXPECT_FALSE(R->isVisible());  // no room: it does not cover the first row
    ASSERT_GT(R->BarHeight(), 0);

    E.MakeRoom(R->BarHeight());
    // Lets pending layout events run before the ruler's place is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(R->isVisible());
    // bottom() is the last pixel row inside the ruler, so one more is the first row below it.
    // Equality with the viewport's top means neither a gap nor an overlap.
    EXPECT_EQ(R->geometry().bottom() + 1, E.viewport()->geometry().top());

    E.setCursorPosition(0, 3);
    EXPECT_EQ(R->CaretColumn(), 3);
    E.setCursorPosition(1, 2);  // after two full-width characters
    // The column counts cells, not characters: two full-width characters of two cells each give 4,
    // although the cursor index is 2.
    EXPECT_EQ(R->CaretColumn(), 4);

    TkxMemoProp P = SampleProp();
    P.Ruler.Visible = false;
    AssignMemoProp(&E, P);
    // The same ruler object stays alive after it is switched off. A height of 0 tells the editor
    // to leave no room for it.
    EXPECT_EQ(R->BarHeight(), 0);
    EXPECT_FALSE(R->isVisible());
}

TEST(MemoPropFont, WindowsFacesMapToNotoCJK) {
    EXPECT_EQ(MapFontFamily(u"ＭＳ ゴシック"_s, true), u"Noto Sans Mono CJK JP"_s);
    EXPECT_EQ(MapFontFamily(u"ＭＳ ゴシック"_s, false), u"Noto Sans CJK JP"_s);
    // The Ｐ face is proportional, so it maps to the proportional font even when a fixed one is
    // asked for.
    EXPECT_EQ(MapFontFamily(u"ＭＳ Ｐゴシック"_s, true), u"Noto Sans CJK JP"_s);
    // A name without a mapping is returned unchanged.
    EXPECT_EQ(MapFontFamily(u"DejaVu Sans Mono"_s, true), u"DejaVu Sans Mono"_s);

    const QFont F = SettingsFont(u"ＭＳ ゴシック"_s, 12, true);
    EXPECT_EQ(F.pointSize(), 12);
    EXPECT_TRUE(F.fixedPitch());
    const QFontMetrics FM(F);
    // Equal widths of i and W show a fixed pitch in the font really used, even where the wanted
    // family is not installed.
    EXPECT_EQ(FM.horizontalAdvance(u'i'), FM.horizontalAdvance(u'W'));
    // QFontInfo reports the font Qt matched, which is a substitute if the family is absent, so the
    // name is checked only where it is installed.
    if (QFontDatabase::families().contains(u"Noto Sans Mono CJK JP"_s)) {
        EXPECT_EQ(QFontInfo(F).family(), u"Noto Sans Mono CJK JP"_s);
    }

    QsciScintilla E;
    AssignMemoProp(&E, SampleProp());
    EXPECT_EQ(E.SendScintilla(B::SCI_STYLEGETSIZE, (unsigned long)QsciLexerSQL::Keyword), 10);
}

}  // namespace
