/*
 * Checks the cross-reference frame, which shows for one database object a tree of what it uses and
 * a tree of what uses it. Plain tests cover the name and type-list helpers; the rest load deps.sql
 * into a sandbox server, log on, and let a host reload an embedded frame. The trees are flattened
 * into "text (kind)" strings, so a comparison covers name, kind and, for whole trees, depth.
 * Double-clicks end in recording creators registered in place of the real definition windows.
 * Global options and a forced server version are read while a tree is built, so they have to be
 * set before the show or reload.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QToolButton>

#include "edbimitation.h"
#include "framehost.h"
#include "main/fobject_open.h"
#include "platform/ui/escwatch.h"
#include "sqlexec/rcross.h"

namespace {

using namespace kxtest;
using TCrossNode = TfraCross::TCrossNode;

// Every case gets the same five arguments, so the kind alone decides which are used: the table
// "pk" is dropped for 52 but shown for 54, and the arguments are dropped for 57. Nothing is quoted
// on the way: schema a.b and the argument list go in as they are.
TEST(CrossText, DisplayNamesByKind) {
    struct TCase {
        int Kind;
        const char16_t* Expected;
    } const Cases[] = {
        {52, u"a.b.f(int4,\"My Type\")"},  // a routine: schema, name, arguments
        {51, u"a.b.f(int4,\"My Type\")"},
        {128, u"a.b.f(int4,\"My Type\")"},
        {54, u"a.b.pk.f(int4,\"My Type\")"},
        {57, u"a.b.pk.f"},  // trigger and rule: schema, table, name
        {127, u"a.b.pk.f"},
        {45, u"a.b.f"},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(TfraCross::GetDisplayName(C.Kind, u"a.b"_qs, u"f"_qs, u"pk"_qs, u"int4,\"My Type\""_qs),
                  QString::fromUtf16(C.Expected))
            << C.Kind;
}

// A relation kind without a type name, such as "I", gives an empty string. Type lists compare by
// meaning, so quotes count only where they change the name.
TEST(CrossText, RelationKindsAndTypeLists) {
    for (const auto& [Kind, Type] : {std::pair{u"r", u"TABLE"},
                                     {u"p", u"TABLE"},
                                     {u"f", u"TABLE"},
                                     {u"i", u"INDEX"},
                                     {u"S", u"SEQUENCE"},
                                     {u"m", u"MATERIALIZED VIEW"},
                                     {u"c", u"TYPE"},
                                     {u"I", u""}})
        EXPECT_EQ(TfraCross::RelKindType(QString::fromUtf16(Kind)), QString::fromUtf16(Type));
    EXPECT_TRUE(TfraCross::SameTypeList(u"int4,text"_qs, u"\"int4\",\"text\""_qs));
    // The comma inside the quotes does not split: both sides are two types, a,b and int4.
    EXPECT_TRUE(TfraCross::SameTypeList(u"\"a,b\",int4"_qs, u"\"a,b\",\"int4\""_qs));
    // The lists must agree in length too; a shared beginning is not enough.
    EXPECT_FALSE(TfraCross::SameTypeList(u"int4"_qs, u"int4,int4"_qs));
    // Quotes keep the capital I, so "Int4" is another type than the plain int4.
    EXPECT_FALSE(TfraCross::SameTypeList(u"\"Int4\""_qs, u"int4"_qs));
    EXPECT_TRUE(TfraCross::SameTypeList(QString(), QString()));
}

// "text (kind)" of a node.
QString Label(const TTreeNode* N) {
    // The image index doubles as the object kind, so one string such as "s.t (45)" checks both.
    return N->Text() + u" ("_qs + QString::number(N->ImageIndex()) + u')';
}
// Direct children only, in tree order; callers sort the list where the order is not part of the
// expectation.
QStringList Children(const TTreeNode* N) {
    QStringList L;
    for (int I = 0; I < N->Count(); ++I) L << Label(N->Item(I));
    return L;
}
// Every node below the root, indented two blanks a level.
void Walk(const TTreeNode* N, int Level, QStringList& L) {
    for (int I = 0; I < N->Count(); ++I) {
        // A node goes in before its own children, so the line after a node is its first child if
        // that line is indented two blanks more.
        L << QString(Level * 2, u' ') + Label(N->Item(I));
        Walk(N->Item(I), Level + 1, L);
    }
}
QStringList All(const TTreeView* T) {
    QStringList L;
    // A tree without a root gives an empty list. The root itself is left out, and its children
    // start at level 0 without blanks.
    if (T->TopCount()) Walk(T->TopItem(0), 0, L);
    return L;
}
// Looks at direct children only and compares the text without the kind; nullptr when none matches.
TTreeNode* Find(TTreeNode* N, const QString& Text) {
    for (int I = 0; I < N->Count(); ++I)
        if (N->Item(I)->Text() == Text) return N->Item(I);
    return nullptr;
}

struct TRecorder {
    QStringList Calls;
};
// The registered creators capture no fixture, so they reach the running test's recorder through
// this pointer. It is set in SetUp and is null again after TearDown.
TRecorder* Rec = nullptr;

// Accepts the three creator signatures used below, for tables, sources and objects of a table, and
// wraps each in an entry with nothing else set.
TkxDefinitionWindow Entry(TkxDefinitionCreate Create) {
    TkxDefinitionWindow E;
    E.Create = std::move(Create);
    return E;
}

class CrossFrame : public FrameHostTest {
protected:
    void SetUp() override {
        FrameHostTest::SetUp();
        // gtest still calls TearDown after an early return here, which is why clearing the
        // registrations there does not depend on what was registered.
        if (HasFatalFailure() || !Main) return;
        RunSqlFile(Conn(), KX_FIXTURE("deps.sql"));
        // The trees are read inside the connection's pending transaction.
        GlobalOption.UpdateToCommit = false;
        Window = Logon(u"public"_qs);
        // Three levels deep unless a test sets another value before it shows or reloads a frame.
        GlobalOption.CrossLevel = 3;
        GlobalOption.OpenMode = omCross;
        Rec = &Recorder;
        for (const char16_t* C : {u"TfrmTable", u"TfrmView"}) {
            const QString Class = QString::fromUtf16(C);
            // Class is captured by value because the creator is called long after this loop has
            // ended.
            RegisterDefinitionWindow(
                Class,
                Entry(TkxTableWindowCreate([Class](TfrmObjectIntf*, const QString& S, const QString& Nm,
                                                   TOpenMode M, int Top) -> QWidget* {
                    Rec->Calls << Class + u'(' +
                                      QStringList{S, Nm, QString::number(M), QString::number(Top)}.join(
                                          u',') +
                                      u')';
                    // No window is made; the recorded call is all the tests look at.
                    return nullptr;
                })));
        }
        RegisterDefinitionWindow(
            u"TfrmSource"_qs,
            Entry(TkxSourceWindowCreate([](TfrmObjectIntf*, const QString& S, const QString& Nm, int K,
                                           TOpenMode M, TOid Oid) -> QWidget* {
                // Kind and oid are recorded as well, so a test can tell which overload was opened
                // and not just its name.
                Rec->Calls << u"TfrmSource("_qs +
                                  QStringList{S, Nm, QString::number(K), QString::number(M), Oid.Text()}.join(
                                      u',') +
                                  u')';
                return nullptr;
            })));
        RegisterDefinitionWindow(
            u"TfrmTrigger"_qs,
            Entry(TkxTableObjectWindowCreate([](TfrmObjectIntf*, const QString& S, const QString& Nm,
                                                TOpenMode, const QString& T) -> QWidget* {
                // Schema, trigger, then table: trigger trg on s.t becomes "TfrmTrigger(s,trg,t)".
                // The open mode is not recorded.
                Rec->Calls << u"TfrmTrigger("_qs + S + u',' + Nm + u',' + T + u')';
                return nullptr;
            })));
    }
    void TearDown() override {
        // Empty entries replace the recording creators before Rec goes null, as a creator called
        // afterwards would write through a null pointer.
        for (const char16_t* C : {u"TfrmTable", u"TfrmView", u"TfrmSource", u"TfrmTrigger"})
            RegisterDefinitionWindow(QString::fromUtf16(C), {});
        Rec = nullptr;
        FrameHostTest::TearDown();
    }

    // A host for Kind with a frame showing the object.
    TfraCross* Show(int Kind, const QString& Schema, const QString& Name, const QString& Table = QString(),
                    const QString& Params = QString()) {
        TFrameHost* H = MakeHost(Kind);
        auto* F = H->Embed(new TfraCross);
        // The host keeps this handler after Show has returned, so the names are captured by value.
        H->OnReload = [=] { F->ShowData(Schema, Name, Table, Params); };
        H->Reload(nullptr);
        // Lets events queued during the reload run before a test reads the trees.
        QApplication::processEvents();
        return F;
    }
    QString Scalar(const QString& Sql) { return ConnectionWindow::Scalar(Conn(), Sql); }
    // The tree's double-click signal, as the view raises it.
    static void DoubleClick(TTreeView* T, TTreeNode* N) {
        // A missing node ends this helper only, not the calling test, whose check of the recorded
        // calls then fails as well.
        ASSERT_TRUE(N);
        emit T->itemDoubleClicked(N, 0);
    }

    // gtest builds a new fixture for each test, so the calls start out empty.
    TRecorder Recorder;
};

// The first tree holds what the view uses, the second what uses it. The exact lists are what prove
// that the rule and the row type are left out.
TEST_F(CrossFrame, AViewShowsWhatItUsesAndWhatUsesItButNotItsRuleOrRowType) {
    TfraCross* F = Show(47, u"s"_qs, u"v1"_qs);
    ASSERT_EQ(F->lstTree1->TopCount(), 1);
    EXPECT_EQ(Label(F->lstTree1->TopItem(0)), u"s.v1 (47)");
    EXPECT_EQ(Children(F->lstTree1->TopItem(0)), (QStringList{u"s.t (45)"_qs, u"s.f(int4) (52)"_qs}));
    QStringList By = Children(F->lstTree2->TopItem(0));
    // The order of the users is not part of the expectation.
    By.sort();
    EXPECT_EQ(By, (QStringList{u"s.mv (61)"_qs, u"s.v2 (47)"_qs}));
    EXPECT_TRUE(F->lstTree1->TopItem(0)->isExpanded());
    // The view of a partitioned table lists it as a table; a name with a dot stays whole.
    F = Show(47, u"s"_qs, u"vp"_qs);
    EXPECT_EQ(Children(F->lstTree1->TopItem(0)), QStringList{u"s.pt (45)"_qs});
    F = Show(47, u"s"_qs, u"vc"_qs);
    EXPECT_EQ(Children(F->lstTree1->TopItem(0)), QStringList{u"a.b.c (45)"_qs});
}

TEST_F(CrossFrame, ATableReferencesItsSequenceWhoseUsersHoldTheTableNotTheDefault) {
    TfraCross* F = Show(45, u"s"_qs, u"t"_qs);
    EXPECT_EQ(Children(F->lstTree1->TopItem(0)), QStringList{u"s.t_id_seq (58)"_qs});
    // Each listed user must be present, but others may be too. Trigger and rule carry the table in
    // their names, as display names of kinds 57 and 127 do.
    const QStringList By = Children(F->lstTree2->TopItem(0));
    for (const char16_t* Want :
         {u"s.v1 (47)", u"s.p() (51)", u"s.t.trg (57)", u"s.t.log_rule (127)", u"s.t_id_seq (58)"})
        EXPECT_TRUE(By.contains(QString::fromUtf16(Want))) << By.join(u" | ").toStdString();
    // The row type shows nowhere.
    for (const QString& L : All(F->lstTree1) + All(F->lstTree2))
        EXPECT_FALSE(L.endsWith(u"s.t (55)")) << L.toStdString();

    // Table and sequence refer to each other, so s.t stands in both trees here. A default listed
    // as an object of its own would break these exact lists.
    F = Show(58, u"s"_qs, u"t_id_seq"_qs);
    EXPECT_EQ(Children(F->lstTree2->TopItem(0)), QStringList{u"s.t (45)"_qs});
    EXPECT_EQ(Children(F->lstTree1->TopItem(0)), QStringList{u"s.t (45)"_qs});
}

TEST_F(CrossFrame, TheDepthFollowsCrossLevelAndTheFiltersTheNextReload) {
    // Has to come before Show, which already builds the trees.
    GlobalOption.CrossLevel = 1;
    TfraCross* F = Show(45, u"s"_qs, u"t"_qs);
    // With one level each line is a child of the root; a leading blank would betray a second
    // level.
    for (const QString& L : All(F->lstTree2)) EXPECT_FALSE(L.startsWith(u' ')) << L.toStdString();

    GlobalOption.CrossLevel = 3;
    F->btnReloadClick();
    const QStringList Lines = All(F->lstTree2);
    const int V1 = Lines.indexOf(u"s.v1 (47)"_qs);
    ASSERT_GE(V1, 0) << Lines.join(u'\n').toStdString();
    // Index 0 in the rest of the list means the very next line, so s.v2 is the first child of s.v1
    // and not merely somewhere below.
    EXPECT_EQ(Lines.mid(V1 + 1).indexOf(u"  s.v2 (47)"_qs), 0);
    // Four blanks are the third level, the last that CrossLevel 3 allows: s.v1, s.v2, s.v3. s.v4
    // must not turn up at any depth.
    EXPECT_TRUE(Lines.contains(u"    s.v3 (47)"_qs));
    EXPECT_FALSE(Lines.join(u'\n').contains(u"s.v4"));

    // A filter takes effect when the trees are built again.
    F->btnTree1View->setChecked(false);
    // The button's name says Tree1, yet its filter is checked on the second tree. Until the reload
    // the old nodes stay.
    EXPECT_TRUE(All(F->lstTree2).contains(u"s.v1 (47)"_qs));
    F->btnReloadClick();
    // Searching the joined text for the kind covers views at every depth, not just the root's
    // children.
    EXPECT_FALSE(All(F->lstTree2).join(u'\n').contains(u"(47)"));
    EXPECT_TRUE(All(F->lstTree2).contains(u"s.p() (51)"_qs));
}

TEST_F(CrossFrame, ANodeOpensItsOwnObjectAndTheRootNothing) {
    TfraCross* F = Show(47, u"s"_qs, u"v1"_qs);
    // The server hands out the oid, so it is looked up instead of being written into the
    // expectation.
    const QString FOid = Scalar(u"SELECT 's.f(integer)'::regprocedure::oid"_qs);
    DoubleClick(F->lstTree1, Find(F->lstTree1->TopItem(0), u"s.f(int4)"_qs));
    DoubleClick(F->lstTree1, F->lstTree1->TopItem(0));
    // One call for two double-clicks: the root adds nothing. The 3 is the open mode as a number.
    EXPECT_EQ(Recorder.Calls, QStringList{u"TfrmSource(s,f,52,3,"_qs + FOid + u')'});

    Recorder.Calls.clear();
    F = Show(47, u"s"_qs, u"vc"_qs);
    DoubleClick(F->lstTree1, Find(F->lstTree1->TopItem(0), u"a.b.c"_qs));
    F = Show(45, u"s"_qs, u"t"_qs);
    DoubleClick(F->lstTree2, Find(F->lstTree2->TopItem(0), u"s.t.trg"_qs));
    // The label a.b.c does not say where the schema ends, yet the creator must get a.b and c. The
    // trigger's table likewise arrives apart from its name.
    EXPECT_EQ(Recorder.Calls, (QStringList{u"TfrmTable(a.b,c,3,0)"_qs, u"TfrmTrigger(s,trg,t)"_qs}));
}

TEST_F(CrossFrame, AnOverloadIsFoundByItsArgumentTypes) {
    struct TCase {
        const char16_t* Params;
        bool UsedByV1;
    } const Cases[] = {{u"int4", true}, {u"\"int4\"", true}, {u"text", false}, {u"int8", false}};
    for (const TCase& C : Cases) {
        // With types that do not match, the lookup must not fall back on f(int4), which s.v1 uses.
        TfraCross* F = Show(52, u"s"_qs, u"f"_qs, QString(), QString::fromUtf16(C.Params));
        EXPECT_EQ(Children(F->lstTree2->TopItem(0)).contains(u"s.v1 (47)"_qs), C.UsedByV1)
            << QString::fromUtf16(C.Params).toStdString();
    }
    // A type name that needs quotes is quoted in the node text and found again by it.
    TfraCross* G = Show(47, u"s"_qs, u"vg"_qs);
    QStringList Used = Children(G->lstTree1->TopItem(0));
    Used.sort();
    // The same type shows bare as a node of its own but quoted, with inner quotes doubled, inside
    // the argument list. That quoted form is what the next Show passes back as parameters.
    EXPECT_EQ(Used, (QStringList{u"s.Odd \"T\" (55)"_qs, u"s.g(\"Odd \"\"T\"\"\") (52)"_qs}));
    G = Show(52, u"s"_qs, u"g"_qs, QString(), u"\"Odd \"\"T\"\"\""_qs);
    EXPECT_EQ(Children(G->lstTree2->TopItem(0)), QStringList{u"s.vg (47)"_qs});
    // A trigger under its table, with its function.
    TfraCross* F = Show(57, u"s"_qs, u"trg"_qs, u"t"_qs);
    EXPECT_EQ(Label(F->lstTree1->TopItem(0)), u"s.t.trg (57)");
    QStringList Uses = Children(F->lstTree1->TopItem(0));
    Uses.sort();
    EXPECT_EQ(Uses, (QStringList{u"s.t (45)"_qs, u"s.trg_fn() (52)"_qs}));
    // An object not found shows only the roots.
    F = Show(45, u"s"_qs, u"nosuch"_qs);
    // A sum of zero means both roots are there and neither has a child.
    EXPECT_EQ(F->lstTree1->TopItem(0)->Count() + F->lstTree2->TopItem(0)->Count(), 0);
}

TEST_F(CrossFrame, EscapeKeepsWhatWasBuiltAndTheNextReloadBuildsAll) {
    TfraCross* F = Show(45, u"s"_qs, u"t"_qs);
    const QStringList Full = All(F->lstTree2);
    ASSERT_FALSE(Full.isEmpty());
    // Waits just over one poll interval of the Escape watcher, so that a poll is due once the
    // rebuild runs.
    QTest::qWait(TkxEscWatcher::PollIntervalMs + 10);
    // Posted, not sent: the key stays in the queue until events are processed during the rebuild.
    // Qt takes ownership of a posted event, hence the new.
    QCoreApplication::postEvent(F->lstTree2, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    F->btnReloadClick();
    ASSERT_EQ(F->lstTree1->TopCount(), 1);
    ASSERT_EQ(F->lstTree2->TopCount(), 1);
    // The break leaves both roots and fewer lines than before; the reload after it must give the
    // full list again, so no trace of the break may stay.
    EXPECT_LT(All(F->lstTree2).size(), Full.size());
    F->btnReloadClick();
    EXPECT_EQ(All(F->lstTree2), Full);
}

TEST_F(CrossFrame, TheMaterializedViewAndAggregateFiltersFollowTheServerVersion) {
    struct TCase {
        const char* Version;
        bool MView, Agrg;
    } const Cases[] = {
        {"PostgreSQL 9.2.24 on x86_64-pc-linux-gnu, compiled by gcc", false, false},
        {"PostgreSQL 9.3.25 on x86_64-pc-linux-gnu, compiled by gcc", true, false},
        {"PostgreSQL 9.4.26 on x86_64-pc-linux-gnu, compiled by gcc", true, true},
    };
    for (const TCase& C : Cases) {
        // Forces the version for this pass of the loop only. The logon has to follow it, so that
        // the new window sees the forced version.
        kxtest::TForcedServer Forced(C.Version);
        Window = Logon(u"public"_qs);
        TfraCross* F = Show(47, u"s"_qs, u"v1"_qs);
        // isHidden tells whether the button itself was hidden; isVisible would also be false
        // merely because a parent is not shown.
        EXPECT_EQ(!F->btnTree1MView->isHidden(), C.MView) << C.Version;
        EXPECT_EQ(!F->btnTree1Agrg->isHidden(), C.Agrg) << C.Version;
        EXPECT_TRUE(Children(F->lstTree1->TopItem(0)).contains(u"s.f(int4) (52)"_qs)) << C.Version;
    }
}

TEST_F(CrossFrame, OnEdbAPackagesRoutinesArePackageBodiesUnderItsSchema) {
    kxtest::LoadEdbImitation(Database(), true);
    auto Super = Database().ConnectSuperuser();
    Super->ExecSQL(u"CREATE SCHEMA pkg"_qs);
    Super->ExecSQL(u"CREATE FUNCTION pkg.pf(i int) RETURNS int LANGUAGE sql AS $$ SELECT i $$"_qs);
    // The row makes schema pkg a child of s, which is how the imitation marks it as a package.
    Super->ExecSQL(
        u"INSERT INTO edbsim.nested_namespace (nspoid, nspparent, nspobjecttype)"
        " VALUES ('pkg'::regnamespace, 's'::regnamespace, 0)"_qs);
    Super->ExecSQL(u"CREATE VIEW s.vk AS SELECT pkg.pf(1) AS one"_qs);
    kxtest::TForcedServer Forced(
        "PostgreSQL 10.5 (EnterpriseDB Advanced Server 10.5) on x86_64-pc-linux-gnu");
    Window = Logon(u"public"_qs);
    // Stops here unless the window took the server for EDB, since the labels below depend on it.
    ASSERT_TRUE(Window->g_bPostgresPlus());
    TfraCross* F = Show(53, u"s"_qs, u"pkg"_qs);
    EXPECT_EQ(Label(F->lstTree2->TopItem(0)), u"s.pkg (53)");
    // The package takes the place the table has in other names: schema s, package pkg, then
    // pf(int4), with kind 54 and not 52.
    EXPECT_EQ(Children(F->lstTree2->TopItem(0)), QStringList{u"s.pkg.pf(int4) (54)"_qs});
    F = Show(47, u"s"_qs, u"vk"_qs);
    EXPECT_EQ(Children(F->lstTree1->TopItem(0)), QStringList{u"s.pkg.pf(int4) (54)"_qs});
}

TEST_F(CrossFrame, WithoutAConnectionWindowShowDataDoesNothing) {
    TfraCross F;
    // Without a host not even a root is made, unlike an object that is not found, which leaves two
    // bare roots.
    F.ShowData(u"s"_qs, u"t"_qs, QString(), QString());
    EXPECT_EQ(F.lstTree1->TopCount(), 0);
}

}  // namespace
