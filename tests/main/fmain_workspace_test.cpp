// The main window's workspace list: its four alignments beside the child area, its size
// through GUI\MAIN, and showing or hiding it from the View menu.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QTabBar>
#include <QTemporaryDir>

#include <memory>

#include "controls/kxcomctrls.h"
#include "core/kxreg.h"
#include "core/kxsub.h"
#include "core/kxsub_options.h"
#include "main/fmain.h"

namespace {

// Tests write their starting values here before a window is made and read the key again after it
// has closed.
const QString MainKey = u"\\Software\\Maravel\\KXP24\\GUI\\MAIN"_qs;

// The fixture keeps no window of its own. A test gets one from Run, and can call Run twice to see
// what the second window takes over from the registry.
class WorkSpace : public ::testing::Test {
protected:
    // The core services are started before the registry is used. TempDir then points into the
    // fixture's own directory, with a slash appended because QTemporaryDir::path() ends without
    // one.
    void SetUp() override {
        InitializeCoreServices();
        TkxRegistry Reg;
        Reg.OpenKey(SettingsKeyPath(), true);
        Reg.WriteString(u"TempDir"_qs, Temp.path() + u"/"_qs);
    }
    void TearDown() override { FinalizeCoreServices(); }

    // A main window through its whole life: made, shown at 1000 x 700, laid out, Body, closed.
    static void Run(const std::function<void(TfrmMain&)>& Body) {
        // The window lives only inside Run. A failing ASSERT in Body returns from Body alone, so
        // close() still runs, and checks of stored values belong after Run.
        auto M = std::make_unique<TfrmMain>();
        M->resize(1000, 700);
        M->show();
        QApplication::processEvents();
        M->LoadMainLayout();
        QApplication::processEvents();
        Body(*M);
        M->close();
    }
    // Maps the widget's rectangle into main-window coordinates, so that widgets with different
    // parents can be compared. W must be a descendant of M, as mapTo requires.
    static QRect In(TfrmMain& M, const QWidget* W) { return QRect(W->mapTo(&M, QPoint(0, 0)), W->size()); }
    static QAction* ViewItem(TfrmMain& M, const char* Name) {
        return M.findChild<QAction*>(QString::fromLatin1(Name));
    }
    // Returns -1000 for a missing value. No case expects that number, so a value that was not
    // written fails the comparison instead of passing as 0.
    static int Int(const QString& Name) {
        TkxRegistry Reg;
        Reg.OpenKeyReadOnly(MainKey);
        return Reg.ValueExists(Name) ? Reg.ReadInteger(Name) : -1000;
    }
    // A drag of the splitter handle by Delta pixels along the splitter.
    static void Drag(QSplitter* S, int Delta) {
        // handle(1) lies between the two widgets, since Qt counts a handle as the one before the
        // widget of the same index. A positive Delta moves it down or to the right.
        QSplitterHandle* H = S->handle(1);
        const QPoint From = H->rect().center();
        const QPoint To = From + (S->orientation() == Qt::Vertical ? QPoint(0, Delta) : QPoint(Delta, 0));
        QMouseEvent Press(QEvent::MouseButtonPress, From, H->mapToGlobal(From), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        // A move names no changed button but has the left one held, and the release has none held.
        // Qt's splitter handle ignores a move without the held button.
        QMouseEvent Move(QEvent::MouseMove, To, H->mapToGlobal(To), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QMouseEvent Release(QEvent::MouseButtonRelease, To, H->mapToGlobal(To), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(H, &Press);
        QApplication::sendEvent(H, &Move);
        QApplication::sendEvent(H, &Release);
        QApplication::processEvents();
    }

    // A member, so the directory is removed with the fixture object, after TearDown has ended the
    // core services.
    QTemporaryDir Temp;
};

// The window starts with the list at the bottom (2). The loop then visits 1, 3, 4 and 2, so each
// call really changes the side and the last one returns to the start.
TEST_F(WorkSpace, EachAlignmentPutsTheListOnItsSideWithTheSplitterBetween) {
    Run([](TfrmMain& M) {
        QWidget* List = M.lstWorkSpace;
        QWidget* Area = M.mdiArea();
        ASSERT_EQ(M.lstWorkSpace->ColumnCount(), 4);
        const QString Captions[] = {u"タイトル"_qs, u"オブジェクト名"_qs, u"スキーマ"_qs, u"データベース"_qs};
        const int Widths[] = {200, 160, 160, 160};
        for (int I = 0; I < 4; ++I) {
            EXPECT_EQ(M.lstWorkSpace->Column(I).Caption, Captions[I]);
            EXPECT_EQ(M.lstWorkSpace->Column(I).Width, Widths[I]);
        }
        EXPECT_EQ(M.lstWorkSpace->ItemCount(), 0);
        // The designed place: at the bottom, 100 pixels high.
        EXPECT_EQ(M.WorkSpaceAlign(), 2);
        EXPECT_EQ(List->height(), 100);

        // Vertical is the splitter's direction, ListFirst whether the list comes before the child
        // area. Alignment 3 is horizontal with the list first, so the list is on the left; 4 has
        // it last, on the right.
        const struct {
            int Align;
            bool Vertical, ListFirst;
        } Cases[] = {{1, true, true}, {3, false, true}, {4, false, false}, {2, true, false}};
        for (const auto& C : Cases) {
            SCOPED_TRACE(C.Align);
            M.AlignWorkSpace(C.Align);
            QApplication::processEvents();
            EXPECT_EQ(M.WorkSpaceAlign(), C.Align);
            // Positions are read anew for each case, because handle(1) depends on the current
            // order of the two widgets.
            const QRect L = In(M, List), A = In(M, Area), H = In(M, M.splWorkSpace->handle(1));
            const QRect& First = C.ListFirst ? L : A;
            const QRect& Second = C.ListFirst ? A : L;
            if (C.Vertical) {
                EXPECT_EQ(L.height(), 100);
                EXPECT_EQ(L.left(), A.left());
                EXPECT_EQ(L.width(), A.width());
                // QRect::bottom() is the last row inside the rectangle, so touching neighbours
                // still satisfy the strict comparison, while an overlap of one pixel fails it.
                EXPECT_LT(First.bottom(), H.top());
                EXPECT_LT(H.bottom(), Second.top());
            } else {
                EXPECT_EQ(L.width(), 100);
                EXPECT_EQ(L.top(), A.top());
                EXPECT_EQ(L.height(), A.height());
                EXPECT_LT(First.right(), H.left());
                EXPECT_LT(H.right(), Second.left());
            }
            EXPECT_TRUE(H.isValid() && M.splWorkSpace->handle(1)->isVisible());
        }
        // Right under the tool-bar area, at the edges, and above the task bar.
        const QRect Central = In(M, M.centralWidget());
        M.AlignWorkSpace(1);
        QApplication::processEvents();
        EXPECT_EQ(In(M, List).top(), Central.top());
        M.AlignWorkSpace(3);
        QApplication::processEvents();
        EXPECT_EQ(In(M, List).left(), Central.left());
        M.AlignWorkSpace(4);
        QApplication::processEvents();
        EXPECT_EQ(In(M, List).right(), Central.right());
        M.AlignWorkSpace(2);
        QApplication::processEvents();
        EXPECT_LT(In(M, List).bottom(), In(M, M.pagTaskBar()).top());
        // The window grows: the child area takes it, the list keeps its height.
        M.resize(1000, 800);
        QApplication::processEvents();
        EXPECT_EQ(List->height(), 100);
    });
}

// Each case stores four values, runs a window on them and reads them back. A size of 5000 is cut
// to half the client size, 0 and -7 are raised to 1, and sizes between come back unchanged.
TEST_F(WorkSpace, TheStoredValuesComeBackCheckedAndAreWrittenAgain) {
    const struct {
        int Shown, Style, Align, Size;
        bool Visible;
        int Extent;  // -1: half the child area's client size; -2: not shown
        int Written;
    } Cases[] = {
        {1, 3, 3, 150, true, 150, 150}, {0, 1, 1, 80, false, -2, 80}, {1, 0, 4, 5000, true, -1, -1},
        {1, 2, 2, 0, true, 1, 1},       {1, 3, 1, -7, true, 1, 1},    {1, 7, 2, 120, true, 120, 120},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Align << "/" << C.Size);
        {
            TkxRegistry Reg;
            ASSERT_TRUE(Reg.OpenKey(MainKey, true));
            Reg.WriteBool(u"WorkSpace"_qs, C.Shown != 0);
            Reg.WriteInteger(u"WorkSpaceStyle"_qs, C.Style);
            Reg.WriteInteger(u"WorkSpaceAlign"_qs, C.Align);
            Reg.WriteInteger(u"WorkSpaceSize"_qs, C.Size);
        }
        // Declared outside the lambda, because the client size can be measured only while the
        // window exists but is needed again for the written value. For alignment 4 it is half the
        // width, for 2 half the height.
        int Half = 0;
        Run([&](TfrmMain& M) {
            const QSize Client = M.centralWidget()->size();
            Half = (C.Align <= 2 ? Client.height() : Client.width()) / 2;
            EXPECT_EQ(!M.lstWorkSpace->isHidden(), C.Visible);
            EXPECT_EQ(M.WorkSpaceAlign(), C.Align);
            // Style 7 is left out of this check, but the test still expects it to be written back
            // as 7.
            if (C.Style <= 3) {
                EXPECT_EQ(int(M.lstWorkSpace->ViewStyle()), C.Style);
            }
            const int Extent = C.Extent == -1 ? Half : C.Extent;
            // With the list hidden there is no extent on screen to compare, so the stored size
            // itself is expected, 80 in that case.
            EXPECT_EQ(M.WorkSpaceSize(), C.Extent == -2 ? C.Size : Extent);
            if (C.Visible) {
                EXPECT_EQ(M.splWorkSpace->orientation(), C.Align <= 2 ? Qt::Vertical : Qt::Horizontal);
                EXPECT_EQ(C.Align <= 2 ? M.lstWorkSpace->height() : M.lstWorkSpace->width(), Extent);
            } else {
                EXPECT_FALSE(M.splWorkSpace->handle(0)->isVisible() ||
                             M.splWorkSpace->handle(1)->isVisible());
            }
        });
        EXPECT_EQ(Int(u"WorkSpace"_qs), C.Shown);
        EXPECT_EQ(Int(u"WorkSpaceStyle"_qs), C.Style);
        EXPECT_EQ(Int(u"WorkSpaceAlign"_qs), C.Align);
        EXPECT_EQ(Int(u"WorkSpaceSize"_qs), C.Written == -1 ? Half : C.Written);
    }
}

TEST_F(WorkSpace, ADraggedSplitterGivesTheListItsSize) {
    Run([](TfrmMain& M) {
        // At the bottom, moving the handle up by 40 enlarges the list from 100 to 140. The change
        // to alignment 4 carries that size over as a width.
        Drag(M.splWorkSpace, -40);
        EXPECT_EQ(M.lstWorkSpace->height(), 140);
        EXPECT_EQ(M.WorkSpaceSize(), 140);
        M.AlignWorkSpace(4);
        QApplication::processEvents();
        EXPECT_EQ(M.lstWorkSpace->width(), 140);
        // The list is now on the right, so a move to the right narrows it: 140 - 30 = 110.
        Drag(M.splWorkSpace, 30);
        EXPECT_EQ(M.WorkSpaceSize(), 110);
    });
    EXPECT_EQ(Int(u"WorkSpaceSize"_qs), 110);
    EXPECT_EQ(Int(u"WorkSpaceAlign"_qs), 4);
}

TEST_F(WorkSpace, TheViewMenuHidesAndShowsTheListWithItsSplitter) {
    Run([](TfrmMain& M) {
        QAction* Item = ViewItem(M, "mnuWorkSpace");
        ASSERT_NE(Item, nullptr);
        EXPECT_EQ(Item->text(), u"ワークスペース"_qs);
        QMenu* View = M.findChild<QMenu*>(u"mnuDisplay"_qs);
        ASSERT_TRUE(View->actions().contains(Item));
        // The left side differs from the starting place, so the later checks can tell a restored
        // alignment from a default one.
        M.AlignWorkSpace(3);
        Item->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(M.lstWorkSpace->isHidden());
        EXPECT_FALSE(M.splWorkSpace->handle(0)->isVisible() || M.splWorkSpace->handle(1)->isVisible());
        EXPECT_EQ(M.mdiArea()->width(), M.splWorkSpace->width()) << "the child area takes the whole width";
        // Hidden, the alignments do nothing.
        M.AlignWorkSpace(1);
        EXPECT_EQ(M.WorkSpaceAlign(), 3);
        EXPECT_EQ(M.splWorkSpace->orientation(), Qt::Horizontal);
        // setChecked() does not emit triggered, so the list stays hidden and the mark is now
        // wrong. Emitting aboutToShow by hand must correct it without opening the menu.
        Item->setChecked(true);  // the check mark follows the list when the menu opens
        emit View->aboutToShow();
        EXPECT_FALSE(Item->isChecked());

        Item->trigger();
        QApplication::processEvents();
        EXPECT_FALSE(M.lstWorkSpace->isHidden());
        EXPECT_EQ(M.lstWorkSpace->width(), 100) << "shown again at its side and size";
        EXPECT_LT(M.lstWorkSpace->x(), M.mdiArea()->x());
        emit View->aboutToShow();
        EXPECT_TRUE(Item->isChecked());
        // Hides the list once more before the window closes, so that 0 is stored and the second
        // window starts with it hidden.
        Item->trigger();
    });
    EXPECT_EQ(Int(u"WorkSpace"_qs), 0);
    Run([](TfrmMain& M) {
        EXPECT_TRUE(M.lstWorkSpace->isHidden()) << "a hidden list stays hidden at the next start";
        EXPECT_EQ(M.WorkSpaceAlign(), 3);
    });
}

}  // namespace
