// Two-box check list: clicks and the blank key with the rule between the boxes, setters without
// events, saved state, index errors and what the drawing hands to OnDrawItem.

#include <gtest/gtest.h>

#include "controls/kxchklst.h"
#include "platform/exception.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using S = TCheckBoxState;

// A shown list of three items that records the box events in order.
class CheckList : public ::testing::Test {
protected:
    // The handlers only append to Events, so a test can check both which boxes fired and in what
    // order. The wait for exposure comes last because the tests take click positions from the
    // laid-out rows of a shown window.
    void SetUp() override {
        List = std::make_unique<TkxCheckListBox>();
        List->resize(240, 160);
        List->SetItems({u"a"_s, u"b"_s, u"c"_s});
        List->OnClickCheckL = [this](QObject* Sender) {
            EXPECT_EQ(Sender, List.get());
            Events << u"L"_s;
        };
        List->OnClickCheckR = [this](QObject* Sender) {
            EXPECT_EQ(Sender, List.get());
            Events << u"R"_s;
        };
        List->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(List.get()));
    }
    // A point in item Index, X pixels from the item's left edge.
    QPoint At(int Index, int X) const {
        const QRect R = List->visualRect(List->model()->index(Index, 0));
        return QPoint(R.left() + X, R.center().y());
    }
    // Mouse events go to the viewport, which is the widget an item view receives them on and the
    // one visualRect measures in. Keys go to the list itself, as in Space().
    void ClickAt(int Index, int X, Qt::MouseButton Button = Qt::LeftButton) {
        QTest::mouseClick(List->viewport(), Button, {}, At(Index, X));
    }
    // The boxes sit side by side, each SlotWidth() wide, and a click aims at the middle of one.
    // With a slot of 20 pixels, L is clicked at 10 and R at 30.
    void ClickL(int Index) { ClickAt(Index, List->SlotWidth() / 2); }
    void ClickR(int Index) { ClickAt(Index, List->SlotWidth() + List->SlotWidth() / 2); }
    void Space() { QTest::keyClick(List.get(), Qt::Key_Space); }
    std::pair<S, S> States(int Index) const { return {List->GetStateL(Index), List->GetStateR(Index)}; }

    std::unique_ptr<TkxCheckListBox> List;
    QStringList Events;
};

}  // namespace

// R may not be turned on by a click while L is off, so the toggle pulls L on after it. The event
// order shows that the clicked box reports first and the box changed by the rule second.
TEST_F(CheckList, ClickOnRWithLOffChecksRThenL) {
    ClickR(1);
    EXPECT_EQ(Events, (QStringList{u"R"_s, u"L"_s}));
    EXPECT_EQ(States(1), std::pair(S::cbChecked, S::cbChecked));
    EXPECT_EQ(States(0), std::pair(S::cbUnchecked, S::cbUnchecked));
}

TEST_F(CheckList, ClickOnCheckedLClearsLThenR) {
    // Setters fire no events, so Events holds only what the click causes.
    List->SetCheckedL(2, true);
    List->SetCheckedR(2, true);
    ClickL(2);
    EXPECT_EQ(Events, (QStringList{u"L"_s, u"R"_s}));
    EXPECT_EQ(States(2), std::pair(S::cbUnchecked, S::cbUnchecked));
    // With L on, R toggles alone both ways.
    List->SetCheckedL(2, true);
    Events.clear();
    ClickR(2);
    ClickR(2);
    EXPECT_EQ(Events, (QStringList{u"R"_s, u"R"_s}));
    EXPECT_EQ(States(2), std::pair(S::cbChecked, S::cbUnchecked));
}

TEST_F(CheckList, OnlyLeftPressesInsideTheSlotsToggle) {
    const int Slot = List->SlotWidth();
    struct Case {
        int X;
        Qt::MouseButton Button;
        S L, R;
    };
    // The rows probe both edges of each slot. Slot - 1 is the last pixel of L and Slot the first
    // of R, where the rule turns L on as well, so both are expected checked. 2 * Slot is the first
    // pixel past the boxes.
    const Case Cases[] = {
        {0, Qt::LeftButton, S::cbChecked, S::cbUnchecked},
        {Slot - 1, Qt::LeftButton, S::cbChecked, S::cbUnchecked},
        {Slot, Qt::LeftButton, S::cbChecked, S::cbChecked},
        {2 * Slot - 1, Qt::LeftButton, S::cbChecked, S::cbChecked},
        {2 * Slot, Qt::LeftButton, S::cbUnchecked, S::cbUnchecked},  // the text
        {Slot / 2, Qt::RightButton, S::cbUnchecked, S::cbUnchecked},
    };
    for (const Case& C : Cases) {
        // Both boxes are put back before each case, as a state left by the previous one would make
        // the click toggle the other way.
        List->SetStateL(0, S::cbUnchecked);
        List->SetStateR(0, S::cbUnchecked);
        ClickAt(0, C.X, C.Button);
        EXPECT_EQ(States(0), std::pair(C.L, C.R)) << "x " << C.X << " button " << int(C.Button);
    }
    // Below the last item nothing toggles.
    Events.clear();
    // Three rows leave room in the 160 pixel high list, so a point just above the bottom edge has
    // the x of an L box but belongs to no item.
    QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, QPoint(Slot / 2, List->viewport()->height() - 2));
    EXPECT_TRUE(Events.isEmpty());
}

// The second press of a double click arrives as a double-click event instead of a plain press. It
// has to toggle too, so that L goes on and then off again and reports twice.
TEST_F(CheckList, DoubleClickTogglesTwice) {
    const QPoint P = At(0, List->SlotWidth() / 2);
    QTest::mousePress(List->viewport(), Qt::LeftButton, {}, P);
    QTest::mouseRelease(List->viewport(), Qt::LeftButton, {}, P);
    QTest::mouseDClick(List->viewport(), Qt::LeftButton, {}, P);
    QTest::mouseRelease(List->viewport(), Qt::LeftButton, {}, P);
    EXPECT_EQ(Events, (QStringList{u"L"_s, u"L"_s}));
    EXPECT_EQ(List->GetStateL(0), S::cbUnchecked);
}

TEST_F(CheckList, OnClickComesBeforeTheBoxEvents) {
    List->OnClick = [this](QObject*) { Events << u"click"_s; };
    // A click on a box also makes its row the current one, and that selection is reported before
    // either box changes.
    ClickR(0);
    EXPECT_EQ(Events, (QStringList{u"click"_s, u"R"_s, u"L"_s}));
    EXPECT_EQ(List->ItemIndex(), 0);
    Events.clear();
    List->setFocus();
    // Moving by key from item 0 to item 1 reports the selection alone; no box is touched.
    QTest::keyClick(List.get(), Qt::Key_Down);
    EXPECT_EQ(Events, QStringList{u"click"_s});
    EXPECT_EQ(List->ItemIndex(), 1);
}

TEST_F(CheckList, AllowGrayedCyclesThroughGrayed) {
    List->AllowGrayed = true;
    List->SetCheckedR(0, true);  // a setter does not apply the rule
    // L: unchecked -> grayed leaves R alone; grayed -> checked; checked -> unchecked clears R.
    ClickL(0);
    EXPECT_EQ(States(0), std::pair(S::cbGrayed, S::cbChecked));
    ClickL(0);
    EXPECT_EQ(States(0), std::pair(S::cbChecked, S::cbChecked));
    ClickL(0);
    EXPECT_EQ(States(0), std::pair(S::cbUnchecked, S::cbUnchecked));
    // R reports once in three clicks, because the rule changes it only at the last one, when L
    // goes from checked to unchecked.
    EXPECT_EQ(Events, (QStringList{u"L"_s, u"L"_s, u"L"_s, u"R"_s}));
    // R: grayed is not checked, so L follows only at checked.
    Events.clear();
    ClickR(0);
    EXPECT_EQ(States(0), std::pair(S::cbUnchecked, S::cbGrayed));
    ClickR(0);
    EXPECT_EQ(States(0), std::pair(S::cbChecked, S::cbChecked));
    EXPECT_EQ(Events, (QStringList{u"R"_s, u"R"_s, u"L"_s}));
    // A grayed L is made checked, not left grayed, when R turns on.
    List->SetStateL(1, S::cbGrayed);
    List->SetStateR(1, S::cbGrayed);
    // R starts at grayed, so this one click takes it to checked, the step at which the rule acts
    // on L.
    ClickR(1);
    EXPECT_EQ(States(1), std::pair(S::cbChecked, S::cbChecked));
}

TEST_F(CheckList, BlankKeyTogglesLOfTheCurrentItemOnly) {
    List->setFocus();
    // The blank key has no position to go by and acts on the current item, so the index has to be
    // set first.
    List->SetItemIndex(1);
    Space();
    EXPECT_EQ(States(1), std::pair(S::cbChecked, S::cbUnchecked));
    List->SetCheckedR(1, true);
    // L was on, so this press clears it and the rule takes R along, just as a mouse click on L
    // would.
    Space();
    EXPECT_EQ(States(1), std::pair(S::cbUnchecked, S::cbUnchecked));
    EXPECT_EQ(Events, (QStringList{u"L"_s, u"L"_s, u"R"_s}));
    EXPECT_EQ(States(0), std::pair(S::cbUnchecked, S::cbUnchecked));
    EXPECT_EQ(States(2), std::pair(S::cbUnchecked, S::cbUnchecked));
}

TEST_F(CheckList, DisabledBoxesIgnoreClicksAndTheBlankKey) {
    // Item 0 loses its L box and item 1 its R box. The mouse is tried on both and the blank key on
    // item 0, where its target L is disabled.
    List->SetItemEnabledL(0, false);
    List->SetItemEnabledR(1, false);
    ClickL(0);
    List->setFocus();
    List->SetItemIndex(0);
    Space();
    ClickR(1);
    EXPECT_TRUE(Events.isEmpty());
    EXPECT_EQ(States(0), std::pair(S::cbUnchecked, S::cbUnchecked));
    EXPECT_EQ(States(1), std::pair(S::cbUnchecked, S::cbUnchecked));
    // The other box of the same item still works.
    ClickR(0);  // L is disabled: R turns on, L is forced on by the rule
    // Turning L on never touches R, so the disabled R of item 1 stays off.
    ClickL(1);
    EXPECT_EQ(States(0), std::pair(S::cbChecked, S::cbChecked));
    EXPECT_EQ(States(1), std::pair(S::cbChecked, S::cbUnchecked));
    EXPECT_FALSE(List->GetItemEnabledL(0));
    EXPECT_TRUE(List->GetItemEnabledR(0));
}

TEST_F(CheckList, SettersFireNoEvents) {
    // A new item starts with both boxes unchecked and enabled and with 0 as its data.
    EXPECT_FALSE(List->GetCheckedL(0));
    EXPECT_TRUE(List->GetItemEnabledL(0));
    EXPECT_TRUE(List->GetItemEnabledR(0));
    EXPECT_EQ(List->GetItemData(0), 0);

    // R on with L off is kept as set, since the rule belongs to clicks and the blank key.
    List->SetCheckedR(0, true);
    EXPECT_EQ(States(0), std::pair(S::cbUnchecked, S::cbChecked));
    List->SetStateL(1, S::cbGrayed);
    EXPECT_FALSE(List->GetCheckedL(1));
    List->SetCheckedL(1, false);  // already "not checked": stays grayed
    EXPECT_EQ(List->GetStateL(1), S::cbGrayed);
    List->SetCheckedL(1, true);
    EXPECT_EQ(List->GetStateL(1), S::cbChecked);
    List->SetCheckedL(1, false);
    EXPECT_EQ(List->GetStateL(1), S::cbUnchecked);
    List->SetItemEnabledL(2, false);
    List->SetItemEnabledR(2, false);
    EXPECT_TRUE(Events.isEmpty());
}

TEST_F(CheckList, SavedStateAnswersChangesPerItemAndForTheList) {
    EXPECT_TRUE(List->IsChanged());  // three items, nothing saved
    List->SetCheckedL(0, true);
    List->Save();
    EXPECT_FALSE(List->IsChanged());
    ClickL(1);
    EXPECT_TRUE(List->IsChanged());
    EXPECT_TRUE(List->GetIsChangedLines(1));
    EXPECT_FALSE(List->GetIsChangedLines(0));
    // A change is measured against the saved state, not by whether something was clicked: the
    // second click brings L back to its saved value and the item counts as unchanged again.
    ClickL(1);
    EXPECT_FALSE(List->IsChanged());
    EXPECT_FALSE(List->GetIsChangedLines(1));
    // L and R are told apart: L on moved to R on is a change.
    List->SetCheckedL(0, false);
    List->SetCheckedR(0, true);
    EXPECT_TRUE(List->GetIsChangedLines(0));
    List->SetCheckedR(0, false);
    List->SetCheckedL(0, true);
    EXPECT_FALSE(List->IsChanged());

    // Here an index outside the list answers "changed" instead of raising as the other accessors
    // do. Item 3, once added, also counts as changed until Save() takes it in.
    EXPECT_TRUE(List->GetIsChangedLines(-1));
    EXPECT_TRUE(List->GetIsChangedLines(3));
    const int Added = List->AddItem(u"d"_s);
    EXPECT_EQ(Added, 3);
    EXPECT_TRUE(List->IsChanged());
    EXPECT_TRUE(List->GetIsChangedLines(Added));
    List->Save();
    EXPECT_FALSE(List->IsChanged());
    // The remaining three items still match what was saved, so it is the missing fourth that makes
    // the list changed.
    List->DeleteItem(3);
    EXPECT_TRUE(List->IsChanged());
    List->Clear();
    List->Save();
    EXPECT_FALSE(List->IsChanged());
}

TEST_F(CheckList, AutoSaveTakesTheStateWhenTheFocusEnters) {
    List->AutoSave = true;
    // The list must be without focus first, or setFocus() would bring no focus-in event and
    // nothing would be saved. L is set before that, so it belongs to the saved state.
    List->clearFocus();
    List->SetCheckedL(0, true);
    QApplication::setActiveWindow(List.get());
    List->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(List->hasFocus());
    EXPECT_FALSE(List->IsChanged());
    ClickL(0);
    EXPECT_TRUE(List->IsChanged());
}

TEST_F(CheckList, IndexThatIsNoItemRaises) {
    const std::function<void(int)> Ops[] = {
        [&](int I) { List->GetStateL(I); },
        [&](int I) { List->GetStateR(I); },
        [&](int I) { List->GetCheckedL(I); },
        [&](int I) { List->SetCheckedR(I, true); },
        [&](int I) { List->SetStateL(I, S::cbGrayed); },
        [&](int I) { List->GetItemEnabledR(I); },
        [&](int I) { List->SetItemEnabledL(I, false); },
        [&](int I) { List->GetItemData(I); },
        [&](int I) { List->SetItemData(I, 1); },
        [&](int I) { List->ItemText(I); },
        [&](int I) { List->DeleteItem(I); },
        [&](int I) { List->SetItemIndex(I); },
    };
    // With three items, 3 is the first index past the end and 5 lies well beyond it.
    for (int Bad : {5, 3}) {
        int N = 0;
        for (const auto& Op : Ops) {
            try {
                Op(Bad);
                ADD_FAILURE() << "operation " << N << " took index " << Bad;
            } catch (const EListIndexError& E) {
                // The exception has to carry the index that was passed in. N only tells which
                // entry of Ops failed to raise.
                EXPECT_EQ(E.Index(), Bad);
            }
            ++N;
        }
    }
    EXPECT_THROW(List->GetStateR(-1), EListIndexError);
    EXPECT_THROW(List->InsertItem(4, u"x"_s), EListIndexError);
    // None of the refused calls, deletions and insertions included, may have changed the list.
    EXPECT_EQ(List->Count(), 3);
}

TEST_F(CheckList, DataAndStatesSurviveAStyleChange) {
    List->SetItemData(1, 77);
    EXPECT_EQ(List->AddObject(u"d"_s, -5), 3);
    List->SetCheckedR(1, true);
    List->SetItemEnabledL(1, false);
    // setStyle() does not take ownership, so the style stays with this test's unique_ptr.
    std::unique_ptr<QStyle> Other(QStyleFactory::create(u"Windows"_s));
    ASSERT_TRUE(Other);
    List->setStyle(Other.get());
    List->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
    EXPECT_EQ(List->GetItemData(1), 77);
    EXPECT_EQ(List->GetItemData(3), -5);
    EXPECT_EQ(List->GetItemData(0), 0);
    EXPECT_TRUE(List->GetCheckedR(1));
    EXPECT_FALSE(List->GetItemEnabledL(1));
    EXPECT_EQ(List->Items(), (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s}));
    // The list belongs to the fixture and outlives Other, so it has to let go of the style before
    // that is deleted at the end of this body.
    List->setStyle(nullptr);
}

TEST_F(CheckList, HandlerThatEmptiesTheListEndsTheToggle) {
    List->SetCheckedL(0, true);
    List->SetCheckedR(0, true);
    // Clearing L would normally go on to clear R and report it. Once the handler has emptied the
    // list, item 0 no longer exists, so the toggle must stop there without an R event or an index
    // error.
    List->OnClickCheckL = [this](QObject*) {
        Events << u"L"_s;
        List->Clear();
    };
    ClickL(0);
    EXPECT_EQ(Events, QStringList{u"L"_s});
    EXPECT_EQ(List->Count(), 0);
}

TEST_F(CheckList, OwnerDrawGetsOnlyTheTextArea) {
    struct Drawn {
        int Index;
        QRect Rect;
        TOwnerDrawState State;
        QColor Pen;
    };
    std::vector<Drawn> Seen;
    List->OnDrawItem = [&](QWidget* Control, int Index, const QRect& R, TOwnerDrawState State, QPainter* P) {
        EXPECT_EQ(Control, List.get());
        // The pen is read during the call, since the colour wanted is the one the list has set up
        // for the handler.
        Seen.push_back({Index, R, State, P->pen().color()});
    };
    List->grab();
    EXPECT_TRUE(Seen.empty());  // the standard style writes the text itself
    EXPECT_EQ(List->ItemHeight(), QFontMetrics(List->font()).height());

    List->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
    List->SetItemHeight(30);
    // The three rows now cover one case each: 0 is plain, 1 is selected and 2 has an inactive box.
    List->SetItemEnabledL(2, false);
    List->SetItemIndex(1);
    List->grab();
    ASSERT_EQ(Seen.size(), 3u);
    const QRect Row = List->visualRect(List->model()->index(0, 0));
    EXPECT_EQ(Row.height(), 30);
    // The handler's rectangle starts after both slots and keeps the row's other edges. With a slot
    // of 20 pixels it begins 40 pixels to the right of the row.
    EXPECT_EQ(Seen[0].Rect, Row.adjusted(2 * List->SlotWidth(), 0, 0, 0));
    EXPECT_EQ(Seen[1].Index, 1);
    EXPECT_TRUE(Seen[1].State & odSelected);
    EXPECT_FALSE(Seen[0].State & odSelected);
    EXPECT_EQ(Seen[0].Pen, List->palette().color(QPalette::Text));
    EXPECT_EQ(Seen[1].Pen, List->palette().color(QPalette::HighlightedText));
    // A disabled L alone is enough to give the text the disabled colour, as R of item 2 was left
    // enabled.
    EXPECT_EQ(Seen[2].Pen, List->palette().color(QPalette::Disabled, QPalette::Text));
}

TEST_F(CheckList, BoxesShowTheirStateAndInactiveLook) {
    List->SetStateL(1, S::cbChecked);
    List->SetStateL(2, S::cbGrayed);
    List->AddItem(u"d"_s);
    List->SetStateL(3, S::cbChecked);
    List->SetItemEnabledL(3, false);
    std::vector<QRect> Rows;  // asking for the rows first lays the items out
    for (int I = 0; I < List->Count(); ++I) Rows.push_back(List->visualRect(List->model()->index(I, 0)));
    // Grabbing the viewport gives an image in the same coordinates as the rows from visualRect.
    const QImage Shot = List->viewport()->grab().toImage();
    auto Box = [&](int Index) {
        const QRect& R = Rows[size_t(Index)];
        // Only the L slot is cut out, so the differing item texts can't make two boxes look
        // unequal.
        return Shot.copy(R.left(), R.top(), List->SlotWidth(), R.height());
    };
    EXPECT_NE(Box(0), Box(1));  // unchecked, checked
    EXPECT_NE(Box(1), Box(2));  // checked, grayed
    EXPECT_NE(Box(0), Box(2));  // unchecked, grayed
    EXPECT_NE(Box(1), Box(3));  // checked, checked but inactive
}
