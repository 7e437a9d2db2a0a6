// The data grid frame of the SQL window inside the edit transaction (commit-on-every-edit off):
// a re-run that fails (sort, edit toggle, re-read after a delete) or an aggregate that fails
// leaves the user's pending work whole.

#include <gtest/gtest.h>

#include <QToolButton>

#include "controls/kxdbgridv.h"
#include "fsql_fixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "sqlexec/rdata.h"

namespace {

class FrameInTransaction : public kxtest::SqlWindowTest {};

TEST_F(FrameInTransaction, FailingRerunsAndAggregatesKeepThePendingWork) {
    Conn().ExecSQL(u"CREATE TABLE public.u (id int PRIMARY KEY, v text)"_qs);
    Conn().ExecSQL(u"INSERT INTO public.u VALUES (1, 'a'), (2, 'b'), (3, 'c')"_qs);
    Conn().ExecSQL(u"CREATE TABLE public.deleted (id int)"_qs);
    Conn().ExecSQL(
        u"CREATE FUNCTION public.note() RETURNS trigger LANGUAGE plpgsql AS "
        u"$$BEGIN INSERT INTO public.deleted VALUES (OLD.id); RETURN OLD; END$$"_qs);
    Conn().ExecSQL(
        u"CREATE TRIGGER note AFTER DELETE ON public.u FOR EACH ROW EXECUTE FUNCTION public.note()"_qs);
    GlobalOption.UpdateToCommit = false;
    GlobalOption.UpdateMode = true;
    TfrmObject* O = Logon(u"public"_qs);
    TFDConnection& C = O->dbsMain();
    O->ExecuteSQL(u"INSERT INTO t VALUES (1)"_qs);  // the user's pending work
    TfrmSQL* W = Open(O);
    TfraData& F = *W->fraData;
    auto Healthy = [&](const char* Step) {
        EXPECT_TRUE(C.InTransaction()) << Step;
        EXPECT_FALSE(C.InFailedTransaction()) << Step;
    };

    // A statement that cannot be a cursor, whose re-run fails (the key is taken by then).
    Run(W, u"INSERT INTO u VALUES (10, 'x') RETURNING *"_qs);
    ASSERT_TRUE(F.qryData->Active());
    EXPECT_ANY_THROW(F.grdData1TitleClick(F.grdData1->Columns().Items(0)));
    Healthy("sort");
    Run(W, u"INSERT INTO u VALUES (11, 'x') RETURNING *"_qs);
    F.btnUpdate->setChecked(!F.btnUpdate->isChecked());
    EXPECT_ANY_THROW(F.btnUpdateClick());
    Healthy("edit toggle");

    F.btnUpdate->setChecked(true);
    // A result whose re-read after a delete fails: the delete's trigger makes it divide by zero.
    Run(W, u"SELECT id, v, 10 / (1 - (SELECT count(*) FROM deleted)) AS q FROM u ORDER BY id"_qs);
    ASSERT_TRUE(F.qryData->Active());
    ASSERT_TRUE(F.qryData->CanModify());
    F.grdData1->SelectedRows().SetCurrentRowSelected(true);
    EXPECT_ANY_THROW(F.btnDelClick());
    Healthy("re-read after delete");

    // The sum of a text column fails; the frame says so.
    Run(W, u"SELECT id, v FROM u FOR UPDATE"_qs);
    Take();
    F.SelectedColumn = F.grdData1->Columns().Items(1);
    F.Aggregate(u"SUM"_qs);
    const QList<TkxMsgRequest> Shown = Take();
    ASSERT_EQ(Shown.size(), 1);
    EXPECT_TRUE(Shown[0].Text.startsWith(u"集計情報を求めることができません。"_qs));
    Healthy("aggregate");

    O->ExecuteSQL(u"COMMIT"_qs);
    EXPECT_EQ(Scalar(Conn(), u"SELECT count(*) FROM t"_qs), u"1");
    EXPECT_EQ(Scalar(Conn(), u"SELECT string_agg(id::text, ',' ORDER BY id) FROM u"_qs), u"2,3,10,11");
    CloseWindow(W);
    O->close();
}

}  // namespace
