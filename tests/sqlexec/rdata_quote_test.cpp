// Names from a result's column description and from the catalog that look like SQL text reach
// the column and the table they name through the SQL window's data grid frame: aggregates, and
// the UPDATE and DELETE the data layer writes for an edited result. The options are those the
// program starts with.

#include <gtest/gtest.h>

#include <QToolButton>

#include "catalognames.h"
#include "controls/kxdbgridv.h"
#include "fsql_fixture.h"
#include "sqlexec/rdata.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using kxtest::SqlName;

const QString Long63 = kxtest::Name63(u'名');

class CatalogNamesInResults : public kxtest::SqlWindowTest {
protected:
    void SetUp() override {
        SqlWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(GlobalOption.UseLowerName) << "the program's default";
        Conn().ExecSQL(u"CREATE SCHEMA s1"_s);
    }
    QString Seen(const QString& Sql) {
        auto Other = NewConnection();
        return Scalar(*Other, Sql);
    }
};

// Each column's aggregate is of that column, not of the one its name looks like.
TEST_F(CatalogNamesInResults, AggregatesNameTheirOwnColumn) {
    const QStringList Columns = {u"c"_s, u"\"c\""_s, u"a\"b"_s, u"x;y"_s, u"日本語"_s, Long63};
    QStringList Defs, Values;
    for (qsizetype I = 0; I < Columns.size(); ++I) {
        Defs << SqlName(Columns[I]) + u" int"_s;
        Values << QString::number(I + 1);
    }
    Conn().ExecSQL(u"CREATE TABLE s1.agg ("_s + Defs.join(u", "_s) + u')');
    Conn().ExecSQL(u"INSERT INTO s1.agg VALUES ("_s + Values.join(u", "_s) + u')');
    TfrmSQL* W = Open(Logon(u"s1"_s));
    Run(W, u"select * from s1.agg"_s);
    TfraData* F = W->fraData;
    ASSERT_EQ(F->qryData->FieldCount(), int(Columns.size()));
    Take();
    for (int I = 0; I < Columns.size(); ++I) {
        F->SelectedColumn = F->grdData1->Columns().Items(I);
        F->Aggregate(u"MAX"_s);
        const QList<TkxMsgRequest> R = Take();
        ASSERT_EQ(R.size(), 1) << Columns[I].toStdString();
        EXPECT_TRUE(R[0].Text.endsWith(u" = "_s + Values[I])) << R[0].Text.toStdString();
    }
}

// Tables and columns whose names look like their plain neighbours': the edit and the deletion
// reach the row of the table shown, and the plain table beside it keeps its row.
TEST_F(CatalogNamesInResults, GeneratedUpdateAndDeleteReachTheTableShown) {
    const QString Columns = u" (\"\"\"k\"\"\" int PRIMARY KEY, c text, \"\"\"c\"\"\" text)"_s;
    Conn().ExecSQL(u"CREATE TABLE s1.t1"_s + Columns);
    Conn().ExecSQL(u"INSERT INTO s1.t1 VALUES (1, 'plain', 'plain')"_s);
    TfrmSQL* W = Open(Logon(u"s1"_s));
    TfraData* F = W->fraData;
    F->btnUpdate->setChecked(true);
    for (const QString& N : {u"\"t1\""_s, u"a\"b"_s, u"x;y"_s, u"日本語"_s, Long63}) {
        const QString Table = u"s1."_s + SqlName(N);
        Conn().ExecSQL(u"CREATE TABLE "_s + Table + Columns);
        Conn().ExecSQL(u"INSERT INTO "_s + Table + u" VALUES (1, 'old', 'old')"_s);
        Run(W, u"select * from "_s + Table);
        ASSERT_TRUE(F->qryData->CanModify()) << N.toStdString();
        TFDQuery* D = F->qryData;
        D->First();
        D->Edit();
        D->Fields(2).SetAsString(u"new"_s);
        D->Post();
        EXPECT_EQ(Seen(u"select c || '/' || \"\"\"c\"\"\" from "_s + Table), u"old/new") << N.toStdString();
        Take();
        F->btnDelClick();
        EXPECT_EQ(Take().size(), 1);
        EXPECT_EQ(Seen(u"select count(*) from "_s + Table), u"0") << N.toStdString();
    }
    EXPECT_EQ(Seen(u"select \"\"\"k\"\"\" || c || \"\"\"c\"\"\" from s1.t1"_s), u"1plainplain");
}

}  // namespace
