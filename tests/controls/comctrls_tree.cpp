/*
 * Exercises a tree of nodes and the header control that supplies its columns. A node test searches
 * the node tree by name and by data pointer. The view tests share a fixture that stacks a header
 * on a tree in one form, then send mouse clicks, resize the header, scroll or grab the viewport,
 * and check what the handlers received or which pixels changed. Binding with SetHeaderControl
 * gives the tree its column positions and puts it between the header and the handlers set there
 * before, so the tests also cover unbinding and a header that is deleted first.
 */
#include "controls/kxcomctrls.h"
#include "platform/ui/headerctl.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Form owns both children through Qt parenting, so the raw pointers need no delete. The section
// widths 150, 100 and 100 put the columns at x 0, 150 and 250, which the pixel and rectangle
// checks below depend on.
struct TreeFixture {
    QWidget Form;
    THeaderControl* Header = new THeaderControl(&Form);
    TkxTreeView* Tree = new TkxTreeView(&Form);
    TreeFixture() {
        Form.resize(400, 300);
        Header->setGeometry(0, 0, 400, 20);
        Tree->setGeometry(0, 20, 400, 280);
        Header->AddSection({u"Name"_s, 150});
        Header->AddSection({u"A"_s, 100});
        Header->AddSection({u"B"_s, 100, TAlignment::taRightJustify});
    }
    // Grabbing renders the viewport at once, so the draw handlers have run when this returns.
    void Paint() { Tree->viewport()->grab(); }
};

}  // namespace

TEST(TreeNode, FindNameAndDataWalkChildrenInOrder) {
    TkxTreeView Tree;
    TkxTreeNode* Root = Tree.AddNode(nullptr, u"root"_s);
    TkxTreeNode* Child = Tree.AddNode(Root, u"child"_s);
    TkxTreeNode* Grand = Tree.AddNode(Child, u"abc"_s);
    TkxTreeNode* Later = Tree.AddNode(Root, u"ABC"_s);
    EXPECT_EQ(Root->FindName(u"aBc"_s, false), Later);
    EXPECT_EQ(Root->FindName(u"aBc"_s, true), Grand);  // depth first before the next child
    Tree.AddNode(Root, u"x"_s);
    // Deleting a node takes it out of its parent, so the same search now misses at the first level
    // and finds the deeper "abc".
    delete Later;
    EXPECT_EQ(Root->FindName(u"ABC"_s, false), nullptr);
    EXPECT_EQ(Root->FindName(u"ABC"_s, true), Grand);
    // The whole name has to match: "ab" is just the start of "abc".
    EXPECT_EQ(Root->FindName(u"ab"_s, true), nullptr);
    // Only ASCII letters fold.
    Tree.AddNode(Root, u"Ä"_s);
    EXPECT_EQ(Root->FindName(u"ä"_s, true), nullptr);

    // Tag serves as a unique address to search for; its value plays no part.
    int Tag = 0;
    Grand->SetData(&Tag);
    EXPECT_EQ(Root->FindData(&Tag, false), nullptr);
    EXPECT_EQ(Root->FindData(&Tag, true), Grand);
    Grand->Data2 = &Tag;
    EXPECT_EQ(Grand->Data3, nullptr);
}

TEST(TreeView, SubItemsDrawnOnlyForHeaderSections) {
    TreeFixture F;
    F.Tree->SetHeaderControl(F.Header);
    F.Form.show();
    TkxTreeNode* N = F.Tree->AddNode(nullptr, u"node"_s);
    // Three texts for two sections after the first: s0 and s1 have a column, s2 has none and must
    // raise no call.
    N->SetSubItems({u"s0"_s, u"s1"_s, u"s2"_s});
    std::vector<int> Seen;
    std::vector<QRect> Rects;
    F.Tree->OnCustomDrawSubItem = [&](TkxTreeView* Sender, TkxTreeNode* Node, int Index, TCustomDrawState,
                                      const QRect& R, bool& DefaultDraw, QPainter*) {
        EXPECT_EQ(Sender, F.Tree);
        EXPECT_EQ(Node, N);
        Seen.push_back(Index);
        Rects.push_back(R);
        DefaultDraw = false;
    };
    F.Paint();
    ASSERT_EQ(Seen, (std::vector<int>{0, 1}));
    // Sub item 0 starts after the 150 wide name section, sub item 1 another 100 further on.
    EXPECT_EQ(Rects[0].left(), 150);
    EXPECT_EQ(Rects[1].left(), 250);
    EXPECT_EQ(Rects[1].width(), 100);
}

TEST(TreeView, DefaultDrawFalseSuppressesText) {
    TreeFixture F;
    F.Tree->SetHeaderControl(F.Header);
    F.Form.show();
    F.Tree->AddNode(nullptr, QString())->SetSubItems({u"WWWWWW"_s});
    // Counts dark pixels in the first sub item's column, x 150 to 249, near the top. The node's
    // caption is empty, so the text counted is the sub item's.
    auto Dark = [&] {
        QImage Img = F.Tree->viewport()->grab().toImage();
        int Count = 0;
        for (int X = 150; X < 250; ++X)
            for (int Y = 0; Y < 18; ++Y) Count += qGray(Img.pixel(X, Y)) < 128;
        return Count;
    };
    EXPECT_GT(Dark(), 0);
    F.Tree->OnCustomDrawSubItem = [](TkxTreeView*, TkxTreeNode*, int, TCustomDrawState, const QRect&,
                                     bool& DefaultDraw, QPainter*) { DefaultDraw = false; };
    EXPECT_EQ(Dark(), 0);
}

TEST(TreeView, ClickSelectsAnywhereOnLineNothingBelow) {
    TreeFixture F;
    F.Tree->SetHeaderControl(F.Header);
    F.Form.show();
    TkxTreeNode* A = F.Tree->AddNode(nullptr, u"a"_s);
    TkxTreeNode* B = F.Tree->AddNode(nullptr, u"b"_s);
    B->SetSubItems({u"x"_s});
    int BaseClicks = 0;
    F.Tree->OnClick = [&](QObject*) { ++BaseClicks; };
    const QRect RB = F.Tree->visualItemRect(B);
    // x 300 lies far right of the caption, so this passes only if the whole line reacts.
    QTest::mouseClick(F.Tree->viewport(), Qt::LeftButton, {}, QPoint(300, RB.center().y()));
    EXPECT_EQ(F.Tree->Selected(), B);
    const QRect RA = F.Tree->visualItemRect(A);
    QTest::mouseClick(F.Tree->viewport(), Qt::LeftButton, {}, QPoint(200, RA.center().y()));
    EXPECT_EQ(F.Tree->Selected(), A);
    // 40 pixels below the last row there is no node, and the click clears the selection.
    QTest::mouseClick(F.Tree->viewport(), Qt::LeftButton, {}, QPoint(100, RB.bottom() + 40));
    EXPECT_EQ(F.Tree->Selected(), nullptr);
    EXPECT_TRUE(F.Tree->selectedItems().isEmpty());
    EXPECT_EQ(BaseClicks, 0);
    // A right click selects too.
    QTest::mouseClick(F.Tree->viewport(), Qt::RightButton, {}, QPoint(10, RB.center().y()));
    EXPECT_EQ(F.Tree->Selected(), B);
}

TEST(TreeView, HeaderHandlersRunPreviousFirstAndAreRestored) {
    TreeFixture F;
    std::vector<QString> Log;
    // Set before binding, so that the tree has earlier handlers to keep and call.
    F.Header->OnSectionResize = [&](QObject*, int S) { Log.push_back(u"prev %1"_s.arg(S)); };
    F.Header->OnResize = [&](QObject*) { Log.push_back(u"prev resize"_s); };
    F.Tree->SetHeaderControl(F.Header);
    F.Tree->SetHeaderControl(F.Header);  // the current header again: nothing changes
    F.Header->SetSectionWidth(1, 120);
    ASSERT_EQ(Log.size(), 1u);
    EXPECT_EQ(Log[0], u"prev 1"_s);
    // Qt holds back resize events for hidden widgets, so the form must be visible before the
    // header is resized.
    F.Form.show();
    F.Header->resize(300, 20);
    EXPECT_EQ(Log.back(), u"prev resize"_s);
    // Unbinding gives the header its own handler back.
    F.Tree->SetHeaderControl(nullptr);
    Log.clear();
    F.Header->SetSectionWidth(1, 90);
    EXPECT_EQ(Log, (std::vector<QString>{u"prev 1"_s}));
}

TEST(TreeView, HeaderFreedFirstLeavesTreeWithoutOne) {
    TreeFixture F;
    F.Tree->SetHeaderControl(F.Header);
    F.Form.show();
    F.Tree->AddNode(nullptr, u"n"_s)->SetSubItems({u"a"_s, u"b"_s});
    int Calls = 0;
    F.Tree->OnCustomDrawSubItem = [&](TkxTreeView*, TkxTreeNode*, int, TCustomDrawState, const QRect&, bool&,
                                      QPainter*) { ++Calls; };
    // Deleting a child also removes it from Form, so Form will not delete it again.
    delete F.Header;
    EXPECT_EQ(F.Tree->HeaderControl(), nullptr);
    F.Paint();
    EXPECT_EQ(Calls, 0);
}

TEST(TreeView, ScrollRaisesOnScroll) {
    TreeFixture F;
    F.Form.show();
    for (int I = 0; I < 100; ++I) F.Tree->AddNode(nullptr, u"n%1"_s.arg(I));
    int Scrolls = 0;
    F.Tree->OnScroll = [&](QObject*) { ++Scrolls; };
    // Lets the pending item layout run, so that the scroll range covers the 100 nodes.
    QCoreApplication::processEvents();
    ASSERT_GT(F.Tree->verticalScrollBar()->maximum(), 10);
    F.Tree->verticalScrollBar()->setValue(10);
    EXPECT_GE(Scrolls, 1);
}

TEST(TreeView, NodeColoursReachTheDrawing) {
    TreeFixture F;
    F.Form.show();
    TkxTreeNode* N = F.Tree->AddNode(nullptr, u"n"_s);
    N->BrushColor = Qt::red;
    auto PixelAt = [&](int X) { return F.Tree->viewport()->grab().toImage().pixelColor(X, 5); };
    EXPECT_EQ(PixelAt(200), QColor(Qt::red));
    // The handler receives the brush by reference and runs after the node's own colour is taken,
    // so blue replaces red.
    F.Tree->OnAdvancedCustomDrawItem = [](QObject*, TTreeNode*, QColor&, QColor& Brush) { Brush = Qt::blue; };
    EXPECT_EQ(PixelAt(200), QColor(Qt::blue));
    // The plain tree view applies them too.
    TTreeView Plain;
    Plain.resize(200, 100);
    Plain.show();
    Plain.AddChild(nullptr, u"p"_s)->BrushColor = Qt::green;
    EXPECT_EQ(Plain.viewport()->grab().toImage().pixelColor(150, 5), QColor(Qt::green));
}
