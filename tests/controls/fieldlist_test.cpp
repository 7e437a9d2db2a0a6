// The column picker: its catalog query by server version, and the dialog on a sandbox database.

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

#include "controls/ffldlist.h"
#include "core/kxreg.h"
#include "core/kxsub.h"
#include "core/kxsub_options.h"
#include "fakeobjectwindow.h"
#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fderror.h"
#include "platform/db/fdquery.h"
#include "sqlfixture.h"
#include "testenv.h"

namespace {

// Texts come in row order, so a comparison with a list checks the order of the columns as well as
// their presence.
QStringList Items(const QListWidget* List) {
    QStringList texts;
    for (int i = 0; i < List->count(); ++i) texts << List->item(i)->text();
    return texts;
}

// A double-click on the item of that row, as the window system delivers it.
void DoubleClick(QListWidget* List, int Row) {
    // Moving items leaves the layout pending; without this the rectangle of the row could be stale
    // and the click would miss it.
    List->doItemsLayout();
    QWidget* viewport = List->viewport();
    const QPoint pos = List->visualItemRect(List->item(Row)).center();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, pos);
    // The view compares the item of a double-click with the one last pressed, so a press at the
    // same point comes first. sendEvent delivers both events before it returns.
    QMouseEvent press(QEvent::MouseButtonPress, pos, viewport->mapToGlobal(pos), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QMouseEvent twice(QEvent::MouseButtonDblClick, pos, viewport->mapToGlobal(pos), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &twice);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, pos);
}

// Replaces the selection instead of adding to it. A text that isn't in the list is passed over
// without an error.
void Select(QListWidget* List, const QStringList& Texts) {
    List->clearSelection();
    for (int i = 0; i < List->count(); ++i)
        if (Texts.contains(List->item(i)->text())) List->item(i)->setSelected(true);
}

}  // namespace

TEST(FieldListSQL, KindsFollowTheServerVersion) {
    // The fragments keep the blanks of the query's layout, so they match the entries of the
    // relkind list and not some other quoted letter.
    const QString m = u"                             , 'm'"_qs;
    const QString p = u"                             , 'p'"_qs;
    // The pairs 90200/90300 and 90699/100000 stand on each side of the two limits: 'm' joins at
    // 90300 and 'p' at 100000.
    struct {
        int DBVer;
        bool HasM;
        bool HasP;
    } cases[] = {{80400, false, false}, {90200, false, false}, {90300, true, false}, {90699, true, false},
                 {100000, true, true},  {150020, true, true},  {999999, true, true}};
    for (const auto& c : cases) {
        const QString sql = FieldListSQL(c.DBVer);
        EXPECT_EQ(sql.contains(m), c.HasM) << c.DBVer;
        EXPECT_EQ(sql.contains(p), c.HasP) << c.DBVer;
        if (c.HasM && c.HasP) {
            EXPECT_LT(sql.indexOf(m), sql.indexOf(p)) << c.DBVer;
        }
    }
    // The whole text: every line after one blank.
    EXPECT_EQ(FieldListSQL(90300),
              u" SELECT A.attname FROM   pg_class            C LEFT JOIN pg_namespace     N"
              u"  ON  C.relnamespace    =   N.oid LEFT JOIN pg_attribute     A"
              u"  ON  C.oid             =   A.attrelid WHERE  A.attisdropped  =   'false'"
              u" AND    C.relkind       IN  (                                'r'"
              u"                              , 'v'                              , 't'"
              u"                              , 'f'                              , 'm'"
              u"                            ) AND    N.nspname       =   :SCHEMA"
              u" AND    C.relname       =   :TBLNAME AND    A.attnum        >   0 ORDER BY     A.attnum"_qs);
}

namespace {

// What the dialog showed when it opened.
struct TShown {
    QString Caption;
    QPoint Pos;
    QSize Size;
    QStringList Chosen;
    QStringList Available;
    // These two lists are read after Act has worked the dialog, the fields above before it.
    QStringList ChosenAtEnd;
    QStringList AvailableAtEnd;
};

class FieldListDialog : public ::testing::Test {
protected:
    // The order matters: the server check precedes all use of the database, and the core services
    // are started before GlobalRegistry is used. Deleting the stored settings makes each test
    // begin with the default size and state.
    void SetUp() override {
        KX_REQUIRE_SERVER();
        InitializeCoreServices();
        Db = std::make_unique<kxtest::TPgTempDatabase>();
        Window = std::make_unique<kxtest::TFakeObjectWindow>(*Db);
        kxtest::RunSqlFile(Window->dbsMain(), KX_FIXTURE("fieldlist.sql"));
        GlobalRegistry->DeleteKey(SettingsKeyPath(u"GUI\\FIELDLIST"_qs));
    }
    // The window was built on the database and holds a connection to it, so it goes first; the
    // temporary database can then be dropped.
    void TearDown() override {
        Window.reset();
        Db.reset();
        FinalizeCoreServices();
    }

    // Runs ShowWindow; Act works the open dialog and should close it (else it is cancelled).
    TShown Run(const QString& Schema, const QString& Table, QStringList& FieldList,
               const std::function<void(TfrmFieldList&)>& Act) {
        TShown shown;
        // The timer keeps ticking while Act handles events, so this flag stops a later tick from
        // taking a second snapshot or running Act again.
        bool seen = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* form = qobject_cast<TfrmFieldList*>(QApplication::activeModalWidget());
            if (!form || seen) return;
            seen = true;
            shown.Caption = form->windowTitle();
            shown.Pos = form->pos();
            shown.Size = form->size();
            // Both lists are copied before Act can change them. A null Act just takes the
            // snapshots, and the dialog is then cancelled below.
            shown.Chosen = Items(form->lstSelect);
            shown.Available = Items(form->lstAll);
            if (Act) Act(*form);
            shown.ChosenAtEnd = Items(form->lstSelect);
            shown.AvailableAtEnd = Items(form->lstAll);
            if (form->isVisible()) form->reject();
        });
        poll.start(10);
        // Blocks until the dialog closes; the callback above does its work inside this call, while
        // the form still exists.
        TfrmFieldList::ShowWindow(Window.get(), Schema, Table, FieldList);
        EXPECT_TRUE(seen) << "the dialog was not shown";
        return shown;
    }

    // Has the signature of an Act, so it can be passed to Run as it is or called as the last step
    // of a longer one.
    static void Confirm(TfrmFieldList& Form) { QTest::mouseClick(Form.btnSelect, Qt::LeftButton); }

    std::unique_ptr<kxtest::TPgTempDatabase> Db;
    std::unique_ptr<kxtest::TFakeObjectWindow> Window;
};

}  // namespace

TEST_F(FieldListDialog, ListsTheColumnsInOrderUnderAConnectionCaption) {
    // Moves the window away from the corner, so that a dialog placed at the screen's origin can't
    // pass the position check.
    Window->move(100, 120);
    QStringList fields;
    const TShown shown = Run(u"app"_qs, u"T1"_qs, fields, Confirm);
    EXPECT_EQ(shown.Available, (QStringList{u"id"_qs, u"Name"_qs, u"z"_qs}));  // no dropped column
    EXPECT_TRUE(shown.Chosen.isEmpty());
    EXPECT_TRUE(fields.isEmpty()) << "OK without a choice leaves an empty list empty";

    const kxtest::PgServer& server = kxtest::Server();
    EXPECT_EQ(shown.Caption,
              u"項目一覧 - app.T1 @ "_qs + Db->Name() + u"/"_qs + server.host + u":"_qs + server.port);
    // The dialog opens one title bar height to the right of the window's client corner and level
    // with it: from an origin of (100, 120) and a height of 24 it would be at (124, 120).
    const QPoint origin = Window->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(shown.Pos,
              QPoint(origin.x() + QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight), origin.y()));
}

TEST_F(FieldListDialog, ChoiceStartsFromPlainOrQuotedNamesAndReturnsTheUsersOrder) {
    // The stored name carries SQL quotes and still has to match the column Name. It comes back
    // without them.
    QStringList fields{u"\"Name\""_qs};
    const TShown shown = Run(u"app"_qs, u"T1"_qs, fields, [](TfrmFieldList& Form) {
        // Name is already chosen; the button adds z and the Return key adds id. The result is
        // Name, z, id, the order of choosing, although the table's order is id, Name, z.
        Select(Form.lstAll, {u"z"_qs});
        QTest::mouseClick(Form.btnIns, Qt::LeftButton);
        Select(Form.lstAll, {u"id"_qs});
        QTest::keyClick(Form.lstAll, Qt::Key_Return);
        Confirm(Form);
    });
    EXPECT_EQ(shown.Chosen, QStringList{u"Name"_qs});
    EXPECT_EQ(shown.Available, (QStringList{u"id"_qs, u"z"_qs}));
    EXPECT_EQ(fields, (QStringList{u"Name"_qs, u"z"_qs, u"id"_qs}));

    // Case does not matter; a choice of every column shows as none.
    struct {
        QStringList Given;
        QStringList Chosen;
    } cases[] = {{{u"NAME"_qs, u"Z"_qs}, {u"Name"_qs, u"z"_qs}},
                 {{u"z"_qs, u"id"_qs, u"name"_qs}, {}},
                 {{u"x"_qs}, {}}};
    for (const auto& c : cases) {
        QStringList given = c.Given;
        const TShown again = Run(u"app"_qs, u"T1"_qs, given, nullptr);
        EXPECT_EQ(again.Chosen, c.Chosen) << c.Given.join(u',').toStdString();
        // Whatever was given, the three columns are split between the two lists with none lost or
        // shown twice.
        EXPECT_EQ(again.Chosen.size() + again.Available.size(), 3);
        EXPECT_EQ(given, c.Given) << "cancelled: unchanged";
    }
}

TEST_F(FieldListDialog, MovedColumnsGoToTheEndAndNoChoiceLeavesTheListAlone) {
    QStringList fields{u"id"_qs};
    TShown shown = Run(u"app"_qs, u"T1"_qs, fields, [](TfrmFieldList& Form) {
        // Delete takes id off the chosen side and appends it to the available one, giving Name, z,
        // id instead of the table's order. Confirming the now empty choice keeps the caller's
        // list.
        Select(Form.lstSelect, {u"id"_qs});
        QTest::keyClick(Form.lstSelect, Qt::Key_Delete);
        Confirm(Form);
    });
    EXPECT_EQ(shown.AvailableAtEnd, (QStringList{u"Name"_qs, u"z"_qs, u"id"_qs}));
    EXPECT_EQ(fields, QStringList{u"id"_qs}) << "OK with an emptied choice";

    // Two ways to leave without confirming, the exit button and the close box. Both first choose
    // all columns, so a result wrongly passed back would show in fields.
    const std::function<void(TfrmFieldList&)> ends[] = {
        [](TfrmFieldList& Form) {
            QTest::mouseClick(Form.btnInsAll, Qt::LeftButton);
            QTest::mouseClick(Form.btnExit, Qt::LeftButton);
        },
        [](TfrmFieldList& Form) {
            QTest::mouseClick(Form.btnInsAll, Qt::LeftButton);
            Form.close();
        },
    };
    for (const auto& end : ends) {
        shown = Run(u"app"_qs, u"T1"_qs, fields, end);
        EXPECT_EQ(shown.ChosenAtEnd, (QStringList{u"id"_qs, u"Name"_qs, u"z"_qs}));
        EXPECT_EQ(fields, QStringList{u"id"_qs});
    }

    // Double-clicks move the clicked column each way; all of them back with btnDelAll.
    shown = Run(u"app"_qs, u"T1"_qs, fields, [](TfrmFieldList& Form) {
        QListWidget* all = Form.lstAll;
        QListWidget* chosen = Form.lstSelect;
        // The dialog opens with id chosen and Name, z available. Row 1 is z, which joins id; row 0
        // of the chosen list is then id, which goes back behind Name. btnDelAll finally returns z,
        // so the available list ends as Name, id, z.
        DoubleClick(all, 1);
        DoubleClick(chosen, 0);
        EXPECT_EQ(Items(chosen), QStringList{u"z"_qs});
        EXPECT_EQ(Items(all), (QStringList{u"Name"_qs, u"id"_qs}));
        QTest::mouseClick(Form.btnDelAll, Qt::LeftButton);
        Confirm(Form);
    });
    EXPECT_EQ(shown.AvailableAtEnd, (QStringList{u"Name"_qs, u"id"_qs, u"z"_qs}));
    EXPECT_EQ(fields, QStringList{u"id"_qs});
}

TEST_F(FieldListDialog, EveryRelationKindAndQuotedNames) {
    // DBVer is the version the window reports, not the server's own, so one server can show which
    // kinds the query asks for. The view mv1 has columns at 90300 and none at 90200; p1 needs
    // 100000, while its part p1_a is found at 90600 too. The quote marks in O'Brien and Mixed"Q
    // check that the names pass as parameters.
    struct {
        QString Schema;
        QString Table;
        int DBVer;
        QStringList Columns;
    } cases[] = {
        {u"app"_qs, u"v1"_qs, 999999, {u"z"_qs, u"id"_qs}},
        {u"app"_qs, u"mv1"_qs, 90300, {u"Name"_qs, u"id"_qs}},
        {u"app"_qs, u"mv1"_qs, 90200, {}},  // not asked for before 9.3
        {u"app"_qs, u"p1"_qs, 100000, {u"k"_qs, u"v"_qs}},
        {u"app"_qs, u"p1"_qs, 90600, {}},
        {u"app"_qs, u"p1_a"_qs, 90600, {u"k"_qs, u"v"_qs}},
        {u"O'Brien"_qs, u"Mixed\"Q"_qs, 999999, {u"a"_qs, u"B c"_qs}},
        {u"app"_qs, u"t1"_qs, 999999, {}},  // names are matched exactly
    };
    for (const auto& c : cases) {
        Window->SetDBVer(c.DBVer);
        QStringList fields;
        const TShown shown = Run(c.Schema, c.Table, fields, Confirm);
        EXPECT_EQ(shown.Available, c.Columns) << c.Table.toStdString() << " " << c.DBVer;
    }
    // A quoted name with a blank inside must match its column as well.
    QStringList fields{u"\"B c\""_qs};
    const TShown shown = Run(u"O'Brien"_qs, u"Mixed\"Q"_qs, fields, nullptr);
    EXPECT_EQ(shown.Chosen, QStringList{u"B c"_qs});
}

TEST_F(FieldListDialog, SettingsKeepTheNormalSizeOnly) {
    const QString key = SettingsKeyPath(u"GUI\\FIELDLIST"_qs);
    QStringList fields;
    Run(u"app"_qs, u"T1"_qs, fields, [](TfrmFieldList& Form) {
        // A size other than the default, so the next opening can prove that it was read back.
        Form.resize(420, 450);
        Confirm(Form);
    });
    {
        TkxRegistry reg;
        ASSERT_TRUE(reg.OpenKeyReadOnly(key));
        EXPECT_EQ(reg.ReadInteger(u"WindowState"_qs), 0);
        EXPECT_EQ(reg.ReadInteger(u"Width"_qs), 420);
        EXPECT_EQ(reg.ReadInteger(u"Height"_qs), 450);
    }
    TShown shown = Run(u"app"_qs, u"T1"_qs, fields, [](TfrmFieldList& Form) {
        // The maximised size must not replace the stored 420 by 450. The size compared below was
        // taken at opening, before this line ran.
        Form.setWindowState(Qt::WindowMaximized);
        Confirm(Form);
    });
    EXPECT_EQ(shown.Size, QSize(420, 450));
    {
        TkxRegistry reg;
        ASSERT_TRUE(reg.OpenKey(key, false));
        EXPECT_EQ(reg.ReadInteger(u"WindowState"_qs), 2);
        // With both values gone, any Width or Height found after the next run must have been
        // written by that run, which opens and closes maximised.
        reg.DeleteValue(u"Width"_qs);
        reg.DeleteValue(u"Height"_qs);
    }
    Run(u"app"_qs, u"T1"_qs, fields, [](TfrmFieldList& Form) {
        EXPECT_TRUE(Form.windowState().testFlag(Qt::WindowMaximized));
        Confirm(Form);
    });
    TkxRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(key));
    EXPECT_FALSE(reg.ValueExists(u"Width"_qs)) << "written while maximised";
    EXPECT_FALSE(reg.ValueExists(u"Height"_qs));

    // A minimised state opens normal, at the default size when none is kept.
    reg.CloseKey();
    {
        TkxRegistry w;
        ASSERT_TRUE(w.OpenKey(key, false));
        // The checks in this test show the stored states: 0 for normal, 2 for maximised, and 1
        // here for minimised, which must not be restored.
        w.WriteInteger(u"WindowState"_qs, 1);
    }
    shown = Run(u"app"_qs, u"T1"_qs, fields, [](TfrmFieldList& Form) {
        EXPECT_EQ(Form.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized), Qt::WindowNoState);
    });
    EXPECT_EQ(shown.Size, QSize(353, 380));
}

TEST_F(FieldListDialog, AFailingQueryRaisesAfterTheSettingsWereWritten) {
    TFDQuery pid(&Window->dbsMain());
    pid.Open(u"SELECT pg_backend_pid()"_qs);
    // The server process behind the window's main connection; ending it makes the dialog's own
    // query fail.
    const int backend = pid.Fields(0).AsInteger();
    pid.Close();
    // The order to end that process comes from a second connection, which survives and can report
    // the result.
    auto other = Db->Connect();
    TFDQuery kill(other.get());
    kill.SetSQL(u"SELECT pg_terminate_backend(:PID, 5000)"_qs);
    kill.ParamByName(u"PID"_qs).SetAsInteger(backend);
    kill.Open();
    // With a timeout of 5000 ms the function waits for the process to end and returns true when it
    // has. The test must stop here otherwise: ShowWindow is called below without Run's timer, so a
    // dialog that did open would have nobody to close it.
    ASSERT_TRUE(kill.Fields(0).AsBoolean());
    kill.Close();

    QStringList fields{u"id"_qs};
    EXPECT_THROW(TfrmFieldList::ShowWindow(Window.get(), u"app"_qs, u"T1"_qs, fields), EFDException);
    // The exception leaves the caller's list as it was.
    EXPECT_EQ(fields, QStringList{u"id"_qs});
    TkxRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(SettingsKeyPath(u"GUI\\FIELDLIST"_qs)));
    // State 0 and the default width 353 are in the registry although the call threw, so the
    // settings are stored on the failure path too.
    EXPECT_EQ(reg.ReadInteger(u"WindowState"_qs), 0);
    EXPECT_EQ(reg.ReadInteger(u"Width"_qs), 353);
}
