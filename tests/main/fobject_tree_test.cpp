// The connection window's object tree, its filter and menu, the window layout and the
// keep-alive tick, against the sandbox.

#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>

#include "controls/kxcomctrls.h"
#include "controls/kxstdctl.h"
#include "core/kxreg.h"
#include "dbcapture.h"
#include "fobject_fixture.h"
#include "sqlfixture.h"

namespace {

using kxtest::ConnectionWindow;

// Adds two schemas and a fixed set of tree options to the connection window fixture, so that the
// expected node lists do not depend on settings from elsewhere. Tests that need a stored filter
// write it with SetStored, then log on and compare the tree through Children.
class ObjectTree : public ConnectionWindow {
protected:
    void SetUp() override {
        ConnectionWindow::SetUp();
        // A skip in the base SetUp returns from that function alone. Without this test the code
        // below would go on to use a connection that a skipped test may not have.
        if (IsSkipped()) return;
        // The two schemas are created against alphabetical order, so the tree shows them in order
        // only if it sorts them.
        Conn().ExecSQL(u"CREATE SCHEMA \"b_Mixed\""_qs);
        Conn().ExecSQL(u"CREATE SCHEMA a_low"_qs);
        // Walks over pointers to the option members and switches each listed kind on. A kind
        // missing from the tree is then due to the server's version and not to an option.
        for (bool TkxOption::*Show :
             {&TkxOption::ShowTable, &TkxOption::ShowIndex, &TkxOption::ShowView, &TkxOption::ShowProc,
              &TkxOption::ShowFunc, &TkxOption::ShowPack, &TkxOption::ShowType, &TkxOption::ShowTrigger,
              &TkxOption::ShowSeq, &TkxOption::ShowSynonym, &TkxOption::ShowMView, &TkxOption::ShowConst,
              &TkxOption::ShowRule, &TkxOption::ShowAgrg})
            GlobalOption.*Show = true;
        // 0 builds the tree as schema, then kind. 1 builds it as kind, then schema. Tests that
        // want the second order change this before the logon or click btnTree2.
        GlobalOption.TreeSort = 0;
        GlobalOption.UserFirst = false;
    }
    // Writes the tree filter of one database: Disp is the filter number and Schemas the chosen
    // names, separated by CR LF. The window takes Disp at logon, so a stored filter has to be
    // written before that.
    void SetStored(const QString& Key, int Disp, const QString& Schemas) {
        TkxRegistry Reg;
        ASSERT_TRUE(Reg.OpenKey(u"\\Software\\Maravel\\KXP24\\OBJECTTREE\\"_qs + Key, true));
        Reg.WriteInteger(u"Disp"_qs, Disp);
        Reg.WriteString(u"Schema"_qs, Schemas);
    }
    // The tree as lines: one per node, indented two blanks a level, "text [image]".
    static QStringList Lines(QTreeWidget* Tree, bool WithImages = false) {
        QStringList Out;
        std::function<void(QTreeWidgetItem*, int)> Walk = [&](QTreeWidgetItem* Node, int Level) {
            Out << QString(Level * 2, u' ') + Node->text(0) +
                       (WithImages ? u" ["_qs + QString::number(TfrmObject::NodeImage(Node)) + u"]"_qs
                                   : QString());
            for (int I = 0; I < Node->childCount(); ++I) Walk(Node->child(I), Level + 1);
        };
        for (int I = 0; I < Tree->topLevelItemCount(); ++I) Walk(Tree->topLevelItem(I), 0);
        return Out;
    }
    // Gives the captions of the direct children in tree order, so comparing with a list checks the
    // order as well as the content.
    static QStringList Children(QTreeWidgetItem* Node) {
        QStringList Out;
        for (int I = 0; I < Node->childCount(); ++I) Out << Node->child(I)->text(0);
        return Out;
    }
};

// The kinds a current PostgreSQL server shows with every option on, in tree order. PACKAGE and
// SYNONYM are missing because they appear for EDB servers.
const QStringList PgKinds = {u"TABLE"_qs,      u"INDEX"_qs,    u"VIEW"_qs,
                             u"PROCEDURE"_qs,  u"FUNCTION"_qs, u"TYPE"_qs,
                             u"TRIGGER"_qs,    u"SEQUENCE"_qs, u"MATERIALIZED VIEW"_qs,
                             u"CONSTRAINT"_qs, u"RULE"_qs,     u"AGGREGATE"_qs};

TEST_F(ObjectTree, SchemaThenKindOrderSelectsTheLoginSchema) {
    TfrmObject* W = Logon(u"Sales"_qs);
    QTreeWidget* T = W->lstTree;
    ASSERT_EQ(T->topLevelItemCount(), 1);
    QTreeWidgetItem* Root = T->topLevelItem(0);
    EXPECT_EQ(Root->text(0), Database().Name());
    EXPECT_EQ(TfrmObject::NodeImage(Root), 1);
    // Sorted without regard to case; the temporary and TOAST groups have their own kinds.
    const QStringList Schemas = Children(Root);
    EXPECT_LT(Schemas.indexOf(u"a_low"_qs), Schemas.indexOf(u"b_Mixed"_qs));
    EXPECT_LT(Schemas.indexOf(u"b_Mixed"_qs), Schemas.indexOf(u"information_schema"_qs));
    QTreeWidgetItem* Sales = Root->child(Schemas.indexOf(u"Sales"_qs));
    EXPECT_EQ(Children(Sales), PgKinds);
    // The login schema has an image of its own, 126, while other schemas such as public have 4.
    // The later tests use this to tell them apart.
    EXPECT_EQ(TfrmObject::NodeImage(Sales), 126);
    EXPECT_EQ(TfrmObject::NodeImage(Root->child(Schemas.indexOf(u"public"_qs))), 4);
    EXPECT_EQ(TfrmObject::NodeImage(Sales->child(0)), 45);
    EXPECT_EQ(T->currentItem(), Sales);
    EXPECT_TRUE(Sales->isExpanded());
    // Every node and tree button has its image.
    EXPECT_FALSE(Sales->icon(0).isNull());
    EXPECT_FALSE(Root->icon(0).isNull());
    for (QToolButton* B : {W->btnTree1, W->btnTree2, W->btnLevel0, W->btnLevel1})
        EXPECT_FALSE(B->icon().isNull()) << B->objectName().toStdString();
    EXPECT_EQ(Children(Root->child(Schemas.indexOf(u"pg_toast"_qs))),
              (QStringList{u"TABLE"_qs, u"INDEX"_qs}));

    // Options switch kinds off; the rebuild keeps the tree's signals quiet.
    GlobalOption.ShowIndex = false;
    int Changes = 0;
    QObject::connect(W, &TfrmObject::TreeNodeChanged, [&] { ++Changes; });
    W->ShowTree();
    // ShowTree builds new items, so the old Sales pointer must be fetched again. The schemas
    // themselves have not changed, which is why the index from the earlier list still fits.
    Sales = T->topLevelItem(0)->child(Schemas.indexOf(u"Sales"_qs));
    EXPECT_FALSE(Children(Sales).contains(u"INDEX"_qs));
    QElapsedTimer Clock;
    Clock.start();
    while (Clock.elapsed() < 150) QApplication::processEvents();
    EXPECT_EQ(Changes, 0);
    // Selection changes settle into one reload.
    T->setCurrentItem(Sales->child(0));
    // The second change follows before any event is processed, so it falls into the delay of the
    // first and both end in a single signal.
    T->setCurrentItem(Sales->child(1));
    Clock.restart();
    while (Clock.elapsed() < 150) QApplication::processEvents();
    EXPECT_EQ(Changes, 1);
    W->close();
}

TEST_F(ObjectTree, KindNodesFollowTheServer) {
    // The EDB catalogs the window reads, imitated, ahead of pg_catalog.
    {
        // The imitation is loaded by a superuser, and the window's role is then granted access.
        // The database's search_path applies to sessions started afterwards, so this block comes
        // before the first logon.
        auto Super = Database().ConnectSuperuser();
        kxtest::RunSqlFile(*Super, KX_FIXTURE("edb_imitation.sql"));
        const QString Role = u"\""_qs + kxtest::Server().user + u"\""_qs;
        Super->ExecSQL(u"GRANT USAGE ON SCHEMA edbsim TO "_qs + Role);
        Super->ExecSQL(u"GRANT SELECT ON ALL TABLES IN SCHEMA edbsim TO "_qs + Role);
        Super->ExecSQL(
            u"ALTER DATABASE \"%1\" SET search_path = edbsim, pg_catalog"_qs.arg(Database().Name()));
    }
    // The kinds common to all the versions below. The cases add to this list what a newer server
    // or EDB brings.
    const QStringList Pg = {u"TABLE"_qs,   u"INDEX"_qs,    u"VIEW"_qs,       u"FUNCTION"_qs, u"TYPE"_qs,
                            u"TRIGGER"_qs, u"SEQUENCE"_qs, u"CONSTRAINT"_qs, u"RULE"_qs};
    // Kinds is taken by value, so the shared Pg list stays as it is while each case gets its own
    // extended copy.
    auto With = [&](QStringList Kinds, const QStringList& More) {
        for (const QString& K : More) {
            // In kind-code order: after the kinds whose codes are smaller.
            static const QStringList Order = {u"TABLE"_qs,
                                              u"INDEX"_qs,
                                              u"VIEW"_qs,
                                              u"PROCEDURE"_qs,
                                              u"FUNCTION"_qs,
                                              u"PACKAGE"_qs,
                                              u"TYPE"_qs,
                                              u"TRIGGER"_qs,
                                              u"SEQUENCE"_qs,
                                              u"SYNONYM"_qs,
                                              u"MATERIALIZED VIEW"_qs,
                                              u"CONSTRAINT"_qs,
                                              u"RULE"_qs,
                                              u"AGGREGATE"_qs};
            Kinds << K;
            // Sorts by position in Order. MATERIALIZED VIEW has index 10 there, so it lands
            // between SEQUENCE (8) and CONSTRAINT (11) instead of at the end where it was
            // appended.
            std::sort(Kinds.begin(), Kinds.end(), [&](const QString& A, const QString& B) {
                return Order.indexOf(A) < Order.indexOf(B);
            });
        }
        return Kinds;
    };
    struct Case {
        const char* Version;
        QStringList Kinds;
    };
    // Materialized views exist from 9.3 on, and plain PostgreSQL has procedures from 11 on, so
    // version 10 shows neither PROCEDURE nor the EDB kinds. EDB shows PROCEDURE already at 10.5,
    // along with PACKAGE and SYNONYM.
    const Case Cases[] = {
        {"PostgreSQL 9.2.24 on x86_64-pc-linux-gnu, compiled", Pg},
        {"PostgreSQL 9.3.25 on x86_64-pc-linux-gnu, compiled", With(Pg, {u"MATERIALIZED VIEW"_qs})},
        {"PostgreSQL 10.23 on x86_64-pc-linux-gnu, compiled",
         With(Pg, {u"MATERIALIZED VIEW"_qs, u"AGGREGATE"_qs})},
        {"PostgreSQL 15.0 on x86_64-pc-linux-gnu, compiled", PgKinds},
        {"PostgreSQL 10.5 (EnterpriseDB Advanced Server 10.5) on x",
         With(Pg, {u"PROCEDURE"_qs, u"PACKAGE"_qs, u"SYNONYM"_qs, u"MATERIALIZED VIEW"_qs, u"AGGREGATE"_qs})},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Version);
        // The variable is set just for the logon and removed straight after it, so that nothing
        // outside that call sees a forced version.
        qputenv("KXP_FORCE_SERVER_VERSION", C.Version);
        TfrmObject* W = Logon(u"Sales"_qs);
        qunsetenv("KXP_FORCE_SERVER_VERSION");
        QTreeWidgetItem* Root = W->lstTree->topLevelItem(0);
        QTreeWidgetItem* Sales = nullptr;
        for (int I = 0; I < Root->childCount(); ++I)
            if (Root->child(I)->text(0) == u"Sales"_qs) Sales = Root->child(I);
        ASSERT_NE(Sales, nullptr);
        EXPECT_EQ(Children(Sales), C.Kinds);
        W->close();
        // Destroys the closed window before the next round logs on, so that the windows do not
        // pile up over the cases.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ObjectTree, KindThenSchemaOrderFiltersAndPublicSynonyms) {
    GlobalOption.TreeSort = 1;
    // Filter 2 with the chosen schemas; PUBLIC under SYNONYM needs an EDB server, so the kinds
    // here are those of PostgreSQL.
    SetStored(Database().Name(), 2, u"sales\r\npublic"_qs);
    TfrmObject* W = Logon(u"Sales"_qs);
    EXPECT_TRUE(W->btnTree2->isChecked());
    EXPECT_EQ(W->Disp, 2);
    QTreeWidgetItem* Root = W->lstTree->topLevelItem(0);
    EXPECT_EQ(Children(Root), PgKinds);
    EXPECT_EQ(Children(Root->child(0)), (QStringList{u"public"_qs, u"Sales"_qs}));
    EXPECT_EQ(TfrmObject::NodeImage(Root->child(0)->child(1)), 126);
    // In this order the login schema occurs under every kind, so there is no single node for it
    // and the root is selected instead.
    EXPECT_EQ(W->lstTree->currentItem(), Root);

    // Filter 1: the login schema alone; the choice is written back at close.
    W->cmbTree->setCurrentIndex(1);
    // Qt sends activated for a choice made by the user, not for setCurrentIndex. The signal is
    // therefore emitted by hand to make the window apply the new filter.
    emit W->cmbTree->activated(1);
    EXPECT_EQ(Children(W->lstTree->topLevelItem(0)->child(0)), QStringList{u"Sales"_qs});
    // The other order, from the button.
    W->btnTree1->click();
    EXPECT_EQ(GlobalOption.TreeSort, 0);
    EXPECT_EQ(Children(W->lstTree->topLevelItem(0)), QStringList{u"Sales"_qs});
    W->close();
    TkxRegistry Reg;
    ASSERT_TRUE(Reg.OpenKeyReadOnly(u"\\Software\\Maravel\\KXP24\\OBJECTTREE\\"_qs + Database().Name()));
    // The close has replaced the 2 stored before the logon with the filter that was in use last.
    EXPECT_EQ(Reg.ReadInteger(u"Disp"_qs), 1);
}

TEST_F(ObjectTree, EmptyChosenListShowsEverySchemaAndAMissingLoginSchemaNothingSelected) {
    // Filter 2 with no names counts as no restriction; taken literally it would leave the tree
    // empty.
    SetStored(Database().Name(), 2, QString());
    TfrmObject* W = Logon(u"Sales"_qs);
    EXPECT_TRUE(Children(W->lstTree->topLevelItem(0)).contains(u"a_low"_qs));
    // Filter 1 when the login schema is not a schema of the list.
    W->dbsMain().Params().SetValue(u"MetaDefSchema"_qs, u"nowhere"_qs);
    W->Disp = 1;
    W->ShowTree();
    EXPECT_EQ(W->lstTree->topLevelItem(0)->childCount(), 0);
    EXPECT_EQ(W->lstTree->currentItem(), nullptr);
    W->close();
}

TEST_F(ObjectTree, TheTreeMenuShowsWhatTheNodeAllows) {
    TfrmObject* W = Logon(u"Sales"_qs);
    auto Visible = [&](const char16_t* Name) {
        return W->ObjectAction(QString::fromUtf16(Name))->isVisible();
    };
    QTreeWidgetItem* Root = W->lstTree->topLevelItem(0);
    W->lstTree->setCurrentItem(Root);
    // The request is emitted directly in place of a right click, at a point outside the tree. The
    // node made current just before is the one the menu works on, as FRSelected shows.
    emit W->lstTree->customContextMenuRequested(QPoint(-10, -10));
    W->popTree->close();
    EXPECT_EQ(W->FRSelected, Root);
    EXPECT_TRUE(Visible(u"actUser"));
    EXPECT_TRUE(Visible(u"actDBExport"));
    EXPECT_FALSE(Visible(u"actLogon"));
    EXPECT_FALSE(Visible(u"actNew"));
    EXPECT_FALSE(Visible(u"actDBLink"));  // PostgreSQL, not EDB
    // The entry in the tree's menu must carry the same caption as the main window's action for the
    // same command.
    EXPECT_EQ(W->ObjectAction(u"actUser"_qs)->text(), Main->Action(u"actAdminUser"_qs)->text());

    QTreeWidgetItem* Sales = nullptr;
    for (int I = 0; I < Root->childCount(); ++I)
        if (Root->child(I)->text(0) == u"Sales"_qs) Sales = Root->child(I);
    ASSERT_NE(Sales, nullptr);
    QTreeWidgetItem* Kind = Sales->child(0);  // TABLE of the login schema
    W->lstTree->setCurrentItem(Kind);
    emit W->lstTree->customContextMenuRequested(QPoint(-10, -10));
    W->popTree->close();
    EXPECT_TRUE(Visible(u"actNew"));
    // The New entry takes the image of the selected kind: 45 is also the image of the TABLE node
    // in the tree.
    EXPECT_EQ(W->ObjectAction(u"actNew"_qs)->property("imageIndex").toInt(), 45);
    EXPECT_FALSE(Visible(u"actUser"));
    EXPECT_FALSE(Visible(u"actDBExport"));
    W->close();
}

TEST_F(ObjectTree, KeepAliveTicksAndTheLayoutIsKept) {
    GlobalOption.KeepAliveInterval = 1;
    kxtest::TStatementCapture Capture;
    TfrmObject* W = Logon(u"Sales"_qs);
    QElapsedTimer Clock;
    Clock.start();
    while (Clock.elapsed() < 1500) QApplication::processEvents();
    GlobalOption.KeepAliveInterval = 0;
    int Ticks = 0;
    for (const auto& S : Capture.Sent) Ticks += S.Text == u"SELECT 1 "_qs;
    EXPECT_GE(Ticks, 1);
    // QSplitter spreads any difference between the sizes and its own width over the panes. 430
    // leaves 7 pixels for the handle beside 123 + 300, so the tree keeps exactly the 123 expected
    // in the registry.
    W->spl1->resize(430, 300);
    W->spl1->setSizes({123, 300});
    W->close();
    TkxRegistry Reg;
    ASSERT_TRUE(Reg.OpenKeyReadOnly(u"\\Software\\Maravel\\KXP24\\GUI\\OBJECT"_qs));
    EXPECT_EQ(Reg.ReadInteger(u"TreeWidth"_qs), 123);
}

// Finds a direct child by its exact caption, in the same letter case. A null Node gives null, so
// the result of one search can be passed straight to the next.
QTreeWidgetItem* ChildNamed(QTreeWidgetItem* Node, const QString& Text) {
    for (int I = 0; Node && I < Node->childCount(); ++I)
        if (Node->child(I)->text(0) == Text) return Node->child(I);
    return nullptr;
}

TEST_F(ObjectTree, GroupNodesInBothOrders) {
    // Another connection's temporary tables make this database's temporary schemas.
    auto Other = NewConnection();
    // The text column makes PostgreSQL add a TOAST table with its index, which gives the database
    // a temporary TOAST schema too. Other has to stay connected, since temporary tables end with
    // their session.
    Other->ExecSQL(u"CREATE TEMP TABLE tmp_other (a text)"_qs);
    TfrmObject* W = Logon(u"Sales"_qs);
    const QStringList TableAndIndex = {u"TABLE"_qs, u"INDEX"_qs};
    // Pairs each group node with the kinds expected below it. The same table serves both orders:
    // first as the children of a group, then as the kinds that may contain the group.
    const std::pair<QString, QStringList> Groups[] = {{u"pg_temp"_qs, {u"TABLE"_qs}},
                                                      {u"pg_toast"_qs, TableAndIndex},
                                                      {u"pg_toast_temp"_qs, TableAndIndex}};

    QTreeWidgetItem* Root = W->lstTree->topLevelItem(0);
    for (const auto& [Group, Kinds] : Groups) {
        SCOPED_TRACE(Group.toStdString());
        QTreeWidgetItem* Node = ChildNamed(Root, Group);
        ASSERT_NE(Node, nullptr);
        EXPECT_EQ(Children(Node), Kinds);
        EXPECT_EQ(TfrmObject::NodeImage(Node), 4);
    }
    EXPECT_EQ(TfrmObject::NodeImage(ChildNamed(Root, u"Sales"_qs)), 126);

    // Kind -> schema order: each group below its own kinds only; the login schema 126 under
    // every kind, every other schema 4.
    W->btnTree2->click();
    // The click has rebuilt the tree, so the earlier root pointer is no longer valid.
    Root = W->lstTree->topLevelItem(0);
    EXPECT_EQ(Children(Root), PgKinds);
    for (int K = 0; K < Root->childCount(); ++K) {
        QTreeWidgetItem* Kind = Root->child(K);
        SCOPED_TRACE(Kind->text(0).toStdString());
        // Comparing the two truth values checks both directions: the group must be there under its
        // own kinds and absent under the others. Under INDEX, for example, pg_temp must be missing
        // and pg_toast present.
        for (const auto& [Group, Kinds] : Groups)
            EXPECT_EQ(ChildNamed(Kind, Group) != nullptr, Kinds.contains(Kind->text(0)))
                << Group.toStdString();
        ASSERT_NE(ChildNamed(Kind, u"Sales"_qs), nullptr);
        for (int I = 0; I < Kind->childCount(); ++I)
            EXPECT_EQ(TfrmObject::NodeImage(Kind->child(I)), Kind->child(I)->text(0) == u"Sales"_qs ? 126 : 4)
                << Kind->child(I)->text(0).toStdString();
    }

    // Filter 2 with one chosen schema, in either letter case.
    Conn().ExecSQL(u"CREATE SCHEMA s1"_qs);
    SetStored(Database().Name(), 0, u"S1"_qs);
    // The window is already open, so the filter is set on it directly; the 0 just stored has no
    // effect. The click then rebuilds the tree with the newly stored names, and "S1" must match
    // the schema s1.
    W->Disp = 2;
    W->btnTree1->click();
    EXPECT_EQ(Children(W->lstTree->topLevelItem(0)), QStringList{u"s1"_qs});
    // The filter leaves out the login schema, so there is no node to select.
    EXPECT_EQ(W->lstTree->currentItem(), nullptr);
    W->close();
}

TEST_F(ObjectTree, PublicSynonymsOnEdbInKindOrder) {
    kxtest::LoadEdbImitation(Database(), true);
    GlobalOption.TreeSort = 1;
    GlobalOption.ShowDBLink = true;
    // Keeps the forced version for the whole test, so all the logons in the loop below see an EDB
    // server.
    kxtest::TForcedServer Forced(
        "PostgreSQL 10.5 (EnterpriseDB Advanced Server 10.5) on x86_64-pc-linux-gnu");
    struct Case {
        int Disp;
        QString Chosen;
        bool Public;
    };
    // The PUBLIC node follows from "public" being among the stored names, whichever filter is
    // active. It is there with filter 0 as well, and missing when the list is empty or names just
    // Sales.
    const Case Cases[] = {
        {0, u"public"_qs, true},
        {2, u"Sales\r\npublic"_qs, true},
        {0, u"Sales"_qs, false},
        {0, QString(), false},
    };
    for (const Case& C : Cases) {
        // Packs the filter and the expectation into one number for the failure message: filter 2
        // with the node expected gives 2 * 100 + 1 = 201.
        SCOPED_TRACE(C.Disp * 100 + C.Public);
        SetStored(Database().Name(), C.Disp, C.Chosen);
        TfrmObject* W = Logon(u"Sales"_qs);
        ASSERT_TRUE(W->g_bPostgresPlus());
        QTreeWidgetItem* Root = W->lstTree->topLevelItem(0);
        // Database links have no node, whatever the option says.
        EXPECT_FALSE(Children(Root).contains(u"DATABASE LINK"_qs));
        QTreeWidgetItem* Synonym = ChildNamed(Root, u"SYNONYM"_qs);
        ASSERT_NE(Synonym, nullptr);
        const QStringList Schemas = Children(Synonym);
        EXPECT_EQ(Schemas.contains(u"PUBLIC"_qs), C.Public);
        if (C.Public) {
            // PUBLIC is not sorted in among the schemas but stands after them, so the image is
            // read from the last child.
            EXPECT_EQ(Schemas.last(), u"PUBLIC");
            EXPECT_EQ(TfrmObject::NodeImage(Synonym->child(Synonym->childCount() - 1)), 4);
        }
        // A schema that was not chosen shows up with filter 0 and disappears with filter 2, even
        // though the stored list is present in both.
        EXPECT_EQ(Schemas.contains(u"edbsim_demo"_qs), C.Disp == 0);
        // Only SYNONYM has the node.
        for (int K = 0; K < Root->childCount(); ++K)
            if (Root->child(K) != Synonym) {
                EXPECT_EQ(ChildNamed(Root->child(K), u"PUBLIC"_qs), nullptr);
            }
        W->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ObjectTree, RebuildKeepsTheListAndQuickChangesReloadOnce) {
    Conn().ExecSQL(u"CREATE TABLE \"Sales\".t (a int)"_qs);
    Conn().ExecSQL(u"CREATE VIEW \"Sales\".v AS SELECT 1 AS a"_qs);
    TfrmObject* W = Logon(u"Sales"_qs);
    QTreeWidgetItem* Sales = W->lstTree->currentItem();
    ASSERT_NE(Sales, nullptr);
    W->lstTree->setCurrentItem(ChildNamed(Sales, u"TABLE"_qs));
    // Loads the list for TABLE directly. The selection made just before still has its delayed
    // change pending, and Settle lets that run out before any counting starts.
    W->ShowObject(false);
    auto Settle = [] {
        QElapsedTimer Clock;
        Clock.start();
        while (Clock.elapsed() < 200) QApplication::processEvents();
    };
    Settle();
    ASSERT_EQ(W->ObjectCount(), 1);
    const int Columns = W->lstObject->ColumnCount();

    int Changes = 0;
    QObject::connect(W, &TfrmObject::TreeNodeChanged, [&] { ++Changes; });
    // Started after the list has settled, so it holds nothing but the statements of the rebuild.
    kxtest::TStatementCapture Capture;
    W->ShowTree();
    Settle();
    EXPECT_EQ(Changes, 0);
    EXPECT_EQ(W->ObjectCount(), 1);
    EXPECT_EQ(W->lstObject->ColumnCount(), Columns);
    EXPECT_EQ(W->lstObject->Item(0)->Caption(), u"t");
    // The rebuild read the schemas and listed nothing.
    EXPECT_EQ(Capture.Texts().filter(u"pg_class"_qs), QStringList());

    // Three changes in a row: one reload, of the last node.
    Sales = ChildNamed(W->lstTree->topLevelItem(0), u"Sales"_qs);
    ASSERT_NE(Sales, nullptr);
    for (const char16_t* Kind : {u"TABLE", u"INDEX", u"VIEW"})
        W->lstTree->setCurrentItem(ChildNamed(Sales, QString::fromUtf16(Kind)));
    Settle();
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(W->g_TreeDispState, u"VIEW");
    ASSERT_EQ(W->ObjectCount(), 1);
    // The list held table t before, so finding view v shows that the one reload used the last node
    // selected and not the first.
    EXPECT_EQ(W->lstObject->Item(0)->Caption(), u"v");
    W->close();
}

}  // namespace
