// The data grid frame of a real SQL window on a real connection window, for results that
// cannot be a held cursor: a locking SELECT keeps its locks while it shows, whether the
// connection window keeps a transaction or not, and an INSERT … RETURNING shows its rows and
// fails without harming the edit transaction.

#include <QToolButton>

#include "controls/kxdbgridv.h"
#include "fsql_fixture.h"
#include "main/fmain.h"
#include "platform/db/fdquery.h"
#include "platform/ui/dbgridcolumns.h"
#include "sqlexec/rdata.h"

using namespace Qt::Literals::StringLiterals;

namespace {

class FrameStore : public kxtest::SqlWindowTest {
protected:
    void SetUp() override {
        SqlWindowTest::SetUp();
        if (HasFatalFailure() || !Main) return;
        Conn().ExecSQL(u"CREATE TABLE \"Lo\"\"ck; t\" (id int PRIMARY KEY, v text)"_s);
        Conn().ExecSQL(u"INSERT INTO \"Lo\"\"ck; t\" SELECT g, 'v' || g FROM generate_series(1, 3000) g"_s);
    }
    // True when the test's own session cannot lock row id.
    bool Locked(int Id) {
        TFDQuery Q(&Conn());
        try {
            Q.Open(u"SELECT id FROM \"Lo\"\"ck; t\" WHERE id = %1 FOR UPDATE NOWAIT"_s.arg(Id));
        } catch (const EFDDBEngineException& E) {
            return E.SQLState() == u"55P03";
        }
        return false;
    }
    QString Committed(int Id) {
        return Scalar(Conn(), u"SELECT v FROM \"Lo\"\"ck; t\" WHERE id = %1"_s.arg(Id));
    }
};

TEST_F(FrameStore, ALockingSelectHoldsItsLocksWhileShownWithAndWithoutTheEditTransaction) {
    for (const bool CommitEveryPost : {true, false}) {
        SCOPED_TRACE(CommitEveryPost ? "commit on every post" : "edit transaction");
        GlobalOption.UpdateToCommit = CommitEveryPost;
        TfrmObject* O = Logon(u"public"_s);
        TfrmSQL* W = Open(O);
        TfraData* F = W->fraData;
        F->btnUpdate->setChecked(true);
        Run(W, u"select id, v from \"Lo\"\"ck; t\" ORDER BY id for update;"_s);
        EXPECT_TRUE(Take().isEmpty());
        TFDQuery* Q = F->qryData;
        ASSERT_TRUE(Q->Active());
        EXPECT_TRUE(Q->CursorBased());
        EXPECT_TRUE(Locked(1));
        EXPECT_FALSE(Locked(3000));  // past the first page: not read yet

        F->btnLastClick();
        EXPECT_EQ(Q->RecNo(), 3000);
        EXPECT_EQ(Q->Fields(0).AsInteger(), 3000);
        EXPECT_TRUE(Locked(3000));

        // A title click runs the statement again (unchanged: it has its ORDER BY), locking again.
        F->grdData1TitleClick(F->grdData1->Columns().Items(0));
        ASSERT_TRUE(Q->Active());
        EXPECT_EQ(Q->Fields(0).AsInteger(), 1);
        EXPECT_TRUE(Locked(1));
        F->btnLastClick();
        EXPECT_TRUE(Locked(3000));
        ASSERT_TRUE(Q->CanModify());
        Q->Edit();
        Q->FieldByName(u"v"_s).SetAsString(u"posted"_s);
        Q->Post();
        EXPECT_EQ(Committed(3000), u"v3000"_s);  // not while the locks stand

        // The next run closes the result.
        Run(W, u"select 1"_s);
        if (CommitEveryPost) {
            EXPECT_FALSE(Locked(3000));
            EXPECT_EQ(Committed(3000), u"posted"_s);
        } else {
            // The locks and the post belong to the edit transaction until the user ends it.
            EXPECT_TRUE(Locked(3000));
            Main->Action(u"actDBCommit"_s)->trigger();
            EXPECT_FALSE(Locked(3000));
            EXPECT_EQ(Committed(3000), u"posted"_s);
            EXPECT_TRUE(O->dbsMain().InTransaction());  // BEGIN again after COMMIT
        }
        EXPECT_TRUE(Take().isEmpty());
        CloseWindow(W);
        CloseWindow(O);
        Conn().ExecSQL(u"UPDATE \"Lo\"\"ck; t\" SET v = 'v3000' WHERE id = 3000"_s);
    }
}

TEST_F(FrameStore, InsertReturningShowsItsRowsAndFailsWithoutHarmingTheEditTransaction) {
    GlobalOption.UpdateToCommit = false;
    TfrmObject* O = Logon(u"public"_s);
    TfrmSQL* W = Open(O);
    TfraData* F = W->fraData;
    Run(W, u"insert into \"Lo\"\"ck; t\" values (5000, 'pending')"_s);
    Take();
    Run(W,
        u"insert into \"Lo\"\"ck; t\" select g, $q$it's; -- $q$ || g from generate_series(3001, 4500) g "
        "returning *"_s);
    EXPECT_TRUE(Take().isEmpty());
    TFDQuery* Q = F->qryData;
    ASSERT_TRUE(Q->Active());
    EXPECT_FALSE(Q->CursorBased());
    EXPECT_EQ(Q->RecordCount(), 1500);
    F->btnLastClick();
    EXPECT_EQ(Q->FieldByName(u"v"_s).AsString(), u"it's; -- 4500"_s);
    F->btnFirstClick();
    EXPECT_EQ(Q->Fields(0).AsInteger(), 3001);

    // A failing one is the user's error, and the work before it stays.
    Run(W, u"insert into \"Lo\"\"ck; t\" values (1, 'dup') returning id"_s);
    ASSERT_EQ(Take().size(), 1);
    EXPECT_FALSE(O->dbsMain().InFailedTransaction());
    Main->Action(u"actDBCommit"_s)->trigger();
    EXPECT_EQ(Committed(5000), u"pending"_s);
    EXPECT_EQ(Scalar(Conn(), u"SELECT count(*) FROM \"Lo\"\"ck; t\" WHERE id > 3000"_s), u"1501"_s);
}

}  // namespace
