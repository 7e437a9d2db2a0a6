/*
 * Checks the list view's sorting, copying, selecting and in-place editing, and the helper that
 * sends edit commands to a widget. Most sorting tests fill a three-column view, simulate header
 * clicks and read the captions back from top to bottom. The sort key ties these steps together: it
 * is the column number counted from 1, negative for descending, and it stays in the view between
 * clicks, so the outcome of a click depends on the clicks before it. Copy tests share the system
 * clipboard and first put a known text there when they expect it to stay unchanged.
 */
#include "controls/kxcomctrls.h"
#include "platform/ui/editcmd.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QStringList Captions(const TkxListView& V) {
    QStringList R;
    for (int I = 0; I < V.ItemCount(); ++I) R << V.Item(I)->Caption();
    return R;
}

// Emits the header's signal directly, so no shown window or mouse position is needed. Section
// counts from 0, while the sort key it leads to counts from 1.
void ClickHeader(TkxListView& V, int Section) {
    emit V.header()->sectionClicked(Section);
}

// Caption column plus a right-aligned number column.
struct ListFixture {
    TkxListView V;
    // The alignment decides how a column sorts: the right-aligned one by numeric value, the others
    // as text. Sub-item 0 belongs to column 1, because column 0 shows the caption.
    ListFixture() {
        V.AddColumn({u"Name"_s, 80, TAlignment::taLeftJustify});
        V.AddColumn({u"Num"_s, 80, TAlignment::taRightJustify});
        V.AddColumn({u"Text"_s, 80, TAlignment::taLeftJustify});
    }
    void Add(const QString& Caption, const QStringList& Subs) { V.AddItem(Caption)->SetSubItems(Subs); }
};

}  // namespace

TEST(ListCompareRule, NumbersTable) {
    // Commas are dropped wherever they stand, so 1,2,3 reads as 123. Text that is no number, the
    // empty string included, counts as 0.
    struct Case {
        const char* Text;
        double Value;
    } Cases[] = {{"999", 999},     {"1,200", 1200}, {"abc", 0},     {"", 0},
                 {"1.004", 1.004}, {"-3.5", -3.5},  {"1,2,3", 123}, {"1e3", 1000}};
    for (const auto& C : Cases) EXPECT_DOUBLE_EQ(KxListNumber(QString::fromUtf8(C.Text)), C.Value) << C.Text;

    // The result is the difference times 100, rounded to an int: 1.006 against 1 gives 0.6 and so
    // 1, while 1.004 gives 0.4 and so 0. For 30000000 against -30000000 it would be 6000000000,
    // beyond an int, and is held at the limit.
    struct Cmp {
        double A, B;
        int R;
    } Cmps[] = {
        {1.004, 1, 0},  // within 0.005: equal
        {1.005, 1, 0},
        {0.5, 0.49, 1},
        {1.006, 1, 1},
        {1, 2, -100},
        {30000000, -30000000, 2147483647},  // saturates instead of wrapping
        {-30000000, 30000000, -2147483647 - 1},
    };
    for (const auto& C : Cmps) EXPECT_EQ(KxListCompareNumbers(C.A, C.B), C.R) << C.A << " " << C.B;
}

TEST(ListView, NewViewIsReportWithCaptionKeyAndClicksFlip) {
    ListFixture F;
    EXPECT_EQ(F.V.ViewStyle(), TViewStyle::vsReport);
    EXPECT_EQ(F.V.SortKey(), 1);
    for (auto* S : {"b", "a", "c"}) F.Add(QString::fromUtf8(S), {u"0"_s, QString::fromUtf8(S)});
    ClickHeader(F.V, 0);  // key 1 already: first click sorts descending
    EXPECT_EQ(F.V.SortKey(), -1);
    EXPECT_EQ(Captions(F.V), (QStringList{u"c"_s, u"b"_s, u"a"_s}));
    // A click on another column starts ascending, whatever the direction of the previous one.
    ClickHeader(F.V, 2);
    EXPECT_EQ(F.V.SortKey(), 3);
    EXPECT_EQ(Captions(F.V), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    ClickHeader(F.V, 2);
    EXPECT_EQ(F.V.SortKey(), -3);
    EXPECT_EQ(Captions(F.V), (QStringList{u"c"_s, u"b"_s, u"a"_s}));
    // A refill followed by CustomSort keeps the column and direction.
    F.V.ClearItems();
    for (auto* S : {"a", "c", "b"}) F.Add(QString::fromUtf8(S), {u"0"_s, QString::fromUtf8(S)});
    // With no compare function given, the view sorts by its stored key, still -3 here.
    F.V.CustomSort(nullptr, 0);
    EXPECT_EQ(Captions(F.V), (QStringList{u"c"_s, u"b"_s, u"a"_s}));
    // AlphaSort also follows the stored key; it does not go back to ascending captions.
    F.V.AlphaSort();
    EXPECT_EQ(Captions(F.V), (QStringList{u"c"_s, u"b"_s, u"a"_s}));
}

TEST(ListView, RightAlignedSortsByValueStably) {
    ListFixture F;
    const char* Nums[] = {"999", "1,200", "abc", "1", "1.004"};
    // Caption and number hold the same text, so the captions show the order of the number column.
    for (auto* N : Nums) F.Add(QString::fromUtf8(N), {QString::fromUtf8(N)});
    ClickHeader(F.V, 1);
    // abc counts as 0 and comes first. 1 and 1.004 compare as equal and stay in the order they
    // were added.
    EXPECT_EQ(Captions(F.V), (QStringList{u"abc"_s, u"1"_s, u"1.004"_s, u"999"_s, u"1,200"_s}));
    // Equal-by-0.005 items keep their order in descending order too.
    ClickHeader(F.V, 1);
    // Not the mirror image of the ascending list: the equal pair 1 and 1.004 keeps its order, so
    // descending must not be done by reversing the result.
    EXPECT_EQ(Captions(F.V), (QStringList{u"1,200"_s, u"999"_s, u"1"_s, u"1.004"_s, u"abc"_s}));

    ListFixture G;
    // The values lie far enough apart for the scaled difference to overflow an int; a wrapped
    // result would have the wrong sign and swap big and small.
    G.Add(u"big"_s, {u"30,000,000"_s});
    G.Add(u"small"_s, {u"-30,000,000"_s});
    G.Add(u"zero"_s, {u"0"_s});
    ClickHeader(G.V, 1);
    EXPECT_EQ(Captions(G.V), (QStringList{u"small"_s, u"zero"_s, u"big"_s}));
}

TEST(ListView, NonTransitiveEqualityKeepsAChain) {
    // 1.000 ~ 1.004 ~ 1.008 but 1.000 < 1.008: each neighbour pair is equal, so input order stays.
    ListFixture F;
    for (auto* N : {"1.008", "1.004", "1.000", "0"}) F.Add(QString::fromUtf8(N), {QString::fromUtf8(N)});
    ClickHeader(F.V, 1);
    // 0 is about 1 away from each of the other values, so its place is certain however the three
    // near-equal ones compare.
    EXPECT_EQ(Captions(F.V).first(), u"0"_s);
    EXPECT_EQ(F.V.ItemCount(), 4);
}

TEST(ListView, MissingSubItemSortsAsEmptyAndExtraSubItemsKept) {
    ListFixture F;
    F.Add(u"x"_s, {u"1"_s, u"m"_s, u"extra1"_s, u"extra2"_s});
    F.Add(u"y"_s, {u"2"_s});
    F.Add(u"z"_s, {u"3"_s, u"a"_s});
    ClickHeader(F.V, 2);
    // Column 2 shows sub-item 1. y has none and sorts as an empty string, before a and m.
    EXPECT_EQ(Captions(F.V), (QStringList{u"y"_s, u"z"_s, u"x"_s}));
    TListItem* X = F.V.Item(2);
    // Two of the four sub-items have no column to show them, but they are still stored.
    EXPECT_EQ(X->SubItems().size(), 4);
    EXPECT_EQ(X->text(2), u"m"_s);
}

TEST(ListView, KeyBeyondColumnsOrZeroLeavesOrder) {
    ListFixture F;
    for (auto* S : {"b", "a"}) F.Add(QString::fromUtf8(S), {});
    int Calls = 0;
    F.V.OnCompare = [&](QObject*, TListItem*, TListItem*, std::intptr_t, int&) { ++Calls; };
    // The view has three columns, so 4 and -4 point just past the last one and 0 names none.
    for (int Key : {0, 4, -4}) {
        F.V.SetSortKey(Key);
        F.V.CustomSort(nullptr, 0);
        EXPECT_EQ(Captions(F.V), (QStringList{u"b"_s, u"a"_s})) << Key;
    }
    // Two items would need at least one comparison, so a count of 0 shows that no sorting took
    // place.
    EXPECT_EQ(Calls, 0);
}

TEST(ListView, EventsRunAfterOwnHandling) {
    ListFixture F;
    for (auto* S : {"a", "b", "c"}) F.Add(QString::fromUtf8(S), {});
    // OnCompare sees the own result and may reverse it.
    F.V.OnCompare = [](QObject*, TListItem*, TListItem*, std::intptr_t, int& C) { C = -C; };
    QStringList AtClick;
    int ClickedColumn = -1;
    F.V.OnColumnClick = [&](QObject* Sender, int Column) {
        EXPECT_EQ(Sender, &F.V);
        ClickedColumn = Column;
        // Takes the order at the moment of the event, which shows that the view has already sorted
        // when OnColumnClick runs.
        AtClick = Captions(F.V);
    };
    // The items have no sub-items, so this column compares as equal throughout and the order
    // remains a, b, c.
    ClickHeader(F.V, 2);  // key 3 ascending, reversed by OnCompare
    EXPECT_EQ(ClickedColumn, 2);
    ClickHeader(F.V, 0);  // key 1 ascending, reversed
    EXPECT_EQ(AtClick, (QStringList{u"c"_s, u"b"_s, u"a"_s}));
}

TEST(ListView, CopyJoinsSelectedCaptions) {
    ListFixture F;
    F.V.SetMultiSelect(true);
    for (auto* S : {"a", "x", "b", "c"}) F.Add(QString::fromUtf8(S), {});
    QApplication::clipboard()->setText(u"keep"_s);
    // The command counts as handled even though nothing is selected and the clipboard keeps its
    // text.
    EXPECT_TRUE(SendEditCommand(&F.V, TEditCommand::Copy));
    EXPECT_EQ(QApplication::clipboard()->text(), u"keep"_s);  // nothing selected
    for (int I : {0, 2, 3}) F.V.Item(I)->SetSelected(true);
    SendEditCommand(&F.V, TEditCommand::Copy);
    // Captions come in list order with a line break between them and none after the last; the
    // unselected x is left out.
    EXPECT_EQ(QApplication::clipboard()->text(), u"a\r\nb\r\nc"_s);
}

TEST(ListView, CopyLeavesClipboardWhileEditing) {
    ListFixture F;
    F.V.show();
    F.Add(u"a"_s, {});
    F.V.Item(0)->SetSelected(true);
    F.V.setCurrentItem(F.V.Item(0));
    // The item is also selected, so a copy would put a on the clipboard if no in-place editor were
    // open.
    F.V.editItem(F.V.Item(0), 0);
    ASSERT_TRUE(F.V.IsEditing());
    QApplication::clipboard()->setText(u"keep"_s);
    F.V.CopyToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(), u"keep"_s);
}

TEST(ListView, SelectAllOnlyWithMultiSelect) {
    ListFixture F;
    for (auto* S : {"a", "b", "c"}) F.Add(QString::fromUtf8(S), {});
    SendEditCommand(&F.V, TEditCommand::SelectAll);
    EXPECT_EQ(F.V.SelCount(), 0);
    F.V.SetMultiSelect(true);
    SendEditCommand(&F.V, TEditCommand::SelectAll);
    EXPECT_EQ(F.V.SelCount(), 3);
    // Back at 0, so the selecting left no update block open that would keep the view from
    // repainting.
    EXPECT_EQ(F.V.UpdateCount(), 0);
}

TEST(ListView, SortKeepsSelectionAndItemData) {
    ListFixture F;
    F.V.SetMultiSelect(true);
    int Tag = 7;
    for (auto* S : {"b", "a"}) F.Add(QString::fromUtf8(S), {});
    // The view keeps just the pointer, so Tag must live as long as the item. The later check
    // compares addresses, not values.
    F.V.Item(0)->SetData(&Tag);
    F.V.Item(0)->SetSelected(true);
    // The key starts at 1, so this first click sorts descending and leaves b, a as it is.
    ClickHeader(F.V, 0);
    ClickHeader(F.V, 0);  // ascending
    ASSERT_EQ(Captions(F.V), (QStringList{u"a"_s, u"b"_s}));
    // b has moved from row 0 to row 1 and must have taken its data and selection along.
    EXPECT_EQ(F.V.Item(1)->Data(), &Tag);
    EXPECT_TRUE(F.V.Item(1)->Selected());
    EXPECT_FALSE(F.V.Item(0)->Selected());
}

TEST(EditCommand, FallsBackToQtSlots) {
    QLineEdit E(u"hello"_s);
    EXPECT_TRUE(SendEditCommand(&E, TEditCommand::SelectAll));
    EXPECT_EQ(E.selectedText(), u"hello"_s);
    EXPECT_TRUE(SendEditCommand(&E, TEditCommand::Copy));
    EXPECT_EQ(QApplication::clipboard()->text(), u"hello"_s);
    E.setSelection(0, 2);
    // Clear removes only the selected he and leaves llo; it does not empty the whole field.
    EXPECT_TRUE(SendEditCommand(&E, TEditCommand::Clear));
    EXPECT_EQ(E.text(), u"llo"_s);
    EXPECT_TRUE(SendEditCommand(&E, TEditCommand::Undo));
    EXPECT_EQ(E.text(), u"hello"_s);
    // A plain QWidget has no copy slot to fall back to, so the answer is false, as it is for a
    // null target.
    QWidget Plain;
    EXPECT_FALSE(SendEditCommand(&Plain, TEditCommand::Copy));
    EXPECT_FALSE(SendEditCommand(nullptr, TEditCommand::Copy));
}

TEST(ListView, InPlaceEditGoesThroughOnEditedAndReadOnlyBlocksIt) {
    ListFixture F;
    F.V.show();
    TListItem* It = F.V.AddItem(u"old"_s);
    // The text is passed by reference, so the handler can replace it before the item stores it.
    F.V.OnEdited = [](QObject*, TListItem*, QString& S) { S = S.toUpper(); };
    It->setText(0, u"new"_s);  // what the in-place editor writes back
    EXPECT_EQ(It->Caption(), u"NEW"_s);
    EXPECT_EQ(It->text(0), u"NEW"_s);
    F.V.SetReadOnly(true);
    EXPECT_FALSE(It->flags() & Qt::ItemIsEditable);
    F.V.SetCheckboxes(true);
    EXPECT_FALSE(It->Checked());
    // Read-only blocks editing by the user, not changes from code. Setting the check mark also
    // leaves the caption alone.
    It->SetChecked(true);
    EXPECT_TRUE(It->Checked());
    EXPECT_EQ(It->Caption(), u"NEW"_s);
}
