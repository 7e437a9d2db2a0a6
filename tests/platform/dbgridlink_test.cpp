// The grids' data link, selected-record list and shared record operations, against the
// sandbox server.

#include <gtest/gtest.h>

#include "dbcapture.h"
#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/ui/customgrid.h"
#include "platform/ui/dbgridlink.h"
#include "platform/ui/dbgridshared.h"

namespace {

using kxtest::PgDatabaseTest;
using kxtest::TStatementCapture;
using kxtest::TUpdateToCommit;
using kxtest::V;

// Notes the calls it receives as short texts in call order, so a test compares an event list
// instead of looking at a drawn grid. Opening, moving and editing add events too, so tests clear
// the list right before the step they check.
class TRecordingGrid : public TDBGridLinkHost {
public:
    QStringList events;
    bool layoutFlag = false;
    bool flagDuringLayout = false;
    QString pending;  // edit text not yet written
    // Not owned. The link's constructor needs the grid first, so the fixture fills this in
    // afterwards; UpdateData dereferences it without a check.
    TGridDataLink* link = nullptr;

    void LinkActive(bool Value) override {
        events << (Value ? QStringLiteral("active") : QStringLiteral("inactive"));
    }
    void DataChanged() override { events << QStringLiteral("data"); }
    void EditingChanged() override { events << QStringLiteral("editing"); }
    // A null Field gives "record " with the trailing blank, the form the Reset check compares
    // against.
    void RecordChanged(TFDField* Field) override {
        events << QStringLiteral("record %1").arg(Field ? Field->FieldName() : QString());
    }
    // The flag is copied at the moment of the call because it is off again once the field move
    // that caused the call has returned.
    void LayoutChanged() override {
        flagDuringLayout = layoutFlag;
        events << QStringLiteral("layout");
    }
    bool& LayoutFromDatasetFlag() override { return layoutFlag; }
    // Writes to the link's column 1, not to the dataset's field 1. In the first test the fields
    // stand as z, x, y after the move while x and y are mapped, so column 1 is y and the dataset's
    // field 1 would be x.
    void UpdateData() override {
        events << QStringLiteral("update");
        if (TFDField* f = link->Fields(1)) f->SetText(pending);
    }
    bool FocusField(TFDField* Field) override {
        events << QStringLiteral("focus %1").arg(Field->FieldName());
        return true;
    }
    void InvalidateCurrentRecord() override { events << QStringLiteral("paint current"); }
    void InvalidateGrid() override { events << QStringLiteral("paint all"); }
};

class GridLinkTest : public PgDatabaseTest {
protected:
    // The base set-up comes first because everything here uses its connection. The source is
    // attached last, when m_grid.link is already set, and the query is still closed, so "active"
    // is expected only from Open.
    void SetUp() override {
        PgDatabaseTest::SetUp();
        Conn().ExecSQL(QStringLiteral("CREATE SCHEMA kx_grid"));
        // The default on z shows whether an INSERT left the column out: the row then holds 'df'.
        Conn().ExecSQL(
            QStringLiteral("CREATE TABLE kx_grid.p (x text PRIMARY KEY, y text, z text DEFAULT 'df')"));
        m_query = std::make_unique<TFDQuery>(&Conn());
        m_source.SetDataSet(m_query.get());
        m_link = std::make_unique<TGridDataLink>(&m_grid);
        m_grid.link = m_link.get();
        m_link->SetDataSource(&m_source);
    }
    // The link is destroyed before the query, and both before the base class tears down the
    // connection they depend on.
    void TearDown() override {
        m_link.reset();
        m_query.reset();
        PgDatabaseTest::TearDown();
    }
    // Keys are padded to six digits so that text order equals number order: record 10 is k000010,
    // with v10 and w10 unpadded. From 1000000 on lpad would cut the number to 100000 and the
    // primary key would be violated.
    void Fill(int rows) {
        Conn().ExecSQL(QStringLiteral("INSERT INTO kx_grid.p SELECT 'k' || lpad(g::text, 6, '0'), "
                                      "'v' || g, 'w' || g FROM generate_series(1, %1) g")
                           .arg(rows));
    }
    // Ordering by the padded key makes record number n the row with key number n, which the tests
    // rely on when they set RecNo.
    void Open() {
        m_query->SetParamCreate(false);
        m_query->Open(QStringLiteral("SELECT x, y, z FROM kx_grid.p ORDER BY x"));
    }
    std::vector<TFDField*> AllFields() { return {&Q().Fields(0), &Q().Fields(1), &Q().Fields(2)}; }
    // Reads through a query of its own, so it shows what reached the table and not what m_query
    // holds in its buffers. The "C" collation fixes the order whatever the database locale. Only y
    // is guarded against null; a null z would turn the whole line null.
    QStringList Rows() {
        TFDQuery q(&Conn());
        q.SetParamCreate(false);
        q.Open(QStringLiteral(
            "SELECT x || '|' || coalesce(y, '(null)') || '|' || z FROM kx_grid.p ORDER BY x COLLATE \"C\""));
        QStringList rows;
        for (; !q.Eof(); q.Next()) rows << q.Fields(0).AsString();
        return rows;
    }

    TFDQuery& Q() { return *m_query; }
    TRecordingGrid m_grid;
    TDataSource m_source;
    std::unique_ptr<TFDQuery> m_query;
    std::unique_ptr<TGridDataLink> m_link;
};

TEST_F(GridLinkTest, FieldMapAndNotifications) {
    Fill(3);
    Open();
    EXPECT_TRUE(m_grid.events.contains(u"active"));

    // A sparse map keeps names without a field as -1; a plain map raises for them.
    m_link->SetSparseMap(true);
    EXPECT_TRUE(m_link->AddMapping(QStringLiteral("z")));
    EXPECT_TRUE(m_link->AddMapping(QStringLiteral("nope")));
    EXPECT_TRUE(m_link->AddMapping(QStringLiteral("X")));
    EXPECT_EQ(m_link->FieldCount(), 3);
    // FieldIndex gives the dataset's field number for a mapped column: z is 2, the unknown name
    // -1, and "X" finds x at 0, so names match without regard to case. Column 3 is past the end
    // and also gives -1 instead of raising.
    EXPECT_EQ(m_link->FieldIndex(0), 2);
    EXPECT_EQ(m_link->FieldIndex(1), -1);
    EXPECT_EQ(m_link->FieldIndex(3), -1);
    EXPECT_EQ(m_link->Fields(2), &Q().Fields(0));
    EXPECT_EQ(m_link->Fields(1), nullptr);
    EXPECT_EQ(m_link->Fields(-1), nullptr);
    EXPECT_FALSE(m_link->DefaultFields());
    m_link->ClearMapping();
    EXPECT_EQ(m_link->FieldCount(), 0);
    EXPECT_TRUE(m_link->DefaultFields());
    m_link->SetSparseMap(false);
    EXPECT_ANY_THROW(m_link->AddMapping(QStringLiteral("nope")));

    // Moving a field is a layout change, run with the layout-from-dataset flag set.
    m_grid.events.clear();
    Q().Fields(2).SetIndex(0);
    EXPECT_TRUE(m_grid.flagDuringLayout);
    EXPECT_FALSE(m_grid.layoutFlag);
    EXPECT_EQ(m_grid.events.first(), u"layout");

    // Pending edit text is written when the dataset asks for it, and only then.
    m_link->AddMapping(QStringLiteral("x"));
    m_link->AddMapping(QStringLiteral("y"));
    TUpdateToCommit commit(true);
    ASSERT_TRUE(m_link->Edit());
    m_grid.pending = QStringLiteral("typed");
    m_link->Modified();
    // Cleared after Modified, so the "update" event checked below can only come from Post.
    m_grid.events.clear();
    Q().Post();
    EXPECT_TRUE(m_grid.events.contains(u"update"));
    EXPECT_FALSE(m_link->IsModified());
    EXPECT_EQ(Rows().first(), u"k000001|typed|w1");

    // Reset without pending text cancels the edit; with it, reloads the record.
    m_link->Edit();
    m_link->Reset();
    EXPECT_EQ(Q().State(), dsBrowse);
    m_link->Edit();
    m_link->Modified();
    m_grid.events.clear();
    m_link->Reset();
    EXPECT_EQ(m_grid.events, QStringList{QStringLiteral("record ")});
    EXPECT_EQ(Q().State(), dsEdit);
    Q().Cancel();

    Q().Close();
    EXPECT_TRUE(m_grid.events.contains(u"inactive"));
}

TEST_F(GridLinkTest, BookmarkListKeepsDatasetOrder) {
    TBookmarkList list(&m_grid, m_link.get());
    int index = -1;
    // A failed Find still sets index, to the position where the bookmark would be inserted: 0 in
    // an empty list.
    EXPECT_FALSE(list.Find(QByteArray("x"), index));
    EXPECT_EQ(index, 0);
    // Caught by hand because the message is checked too; it says that the dataset is closed and
    // the operation cannot be carried out.
    try {
        list.SetCurrentRowSelected(true);
        FAIL() << "no error on an inactive link";
    } catch (const EInvalidGridOperation& e) {
        EXPECT_EQ(e.Message(), u"データセットは閉じているため, この操作は実行できません");
    }
    EXPECT_THROW((void)list.CurrentRowSelected(), EInvalidGridOperation);

    Fill(100000);
    Open();
    // The recording grid only notes its own LinkActive call, so the test passes the state on to
    // the list itself.
    list.LinkActive(true);
    // Selected out of order, kept in dataset order; an inserted record sorts in its place.
    for (int recNo : {50, 10, 99999, 30}) {
        Q().SetRecNo(recNo);
        list.SetCurrentRowSelected(true);
    }
    Q().SetRecNo(30);
    EXPECT_TRUE(list.CurrentRowSelected());
    Q().SetRecNo(31);
    EXPECT_FALSE(list.CurrentRowSelected());
    QList<int> order;
    // Going to each bookmark moves the current record, so the steps after this loop position the
    // dataset again.
    for (const TBookmark& b : list.Items()) {
        Q().GotoBookmark(b);
        order << Q().RecNo();
    }
    EXPECT_EQ(order, (QList<int>{10, 30, 50, 99999}));
    EXPECT_EQ(list.IndexOf(list.Item(2)), 2);
    EXPECT_TRUE(list.Find(list.Item(2), index));  // the cached answer
    EXPECT_EQ(index, 2);

    // Unselecting repaints the current record only; clearing repaints the grid.
    Q().SetRecNo(50);
    // Cleared after the move to record 50, since moving also sends events and the list is compared
    // as a whole.
    m_grid.events.clear();
    list.SetCurrentRowSelected(false);
    EXPECT_EQ(m_grid.events, QStringList{QStringLiteral("paint current")});
    EXPECT_EQ(list.Count(), 3);

    // Copy reads the selection by bookmark and leaves the current record where it was.
    Q().SetRecNo(5);
    // Record 50 was unselected above, so 10, 30 and 99999 remain. Fields are joined by tabs and
    // each line ends in CR LF, the last one too.
    const QString text = CopyGridRecords(&Q(), list.Items(), {&Q().Fields(0), &Q().Fields(2)});
    EXPECT_EQ(text, QStringLiteral("k000010\tw10\r\nk000030\tw30\r\nk099999\tw99999\r\n"));
    EXPECT_EQ(Q().RecNo(), 5);
    EXPECT_EQ(Q().Fields(0).AsString(), u"k000005");

    m_grid.events.clear();
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(m_grid.events, QStringList{QStringLiteral("paint all")});
}

TEST_F(GridLinkTest, DeleteAndRefreshOfTheSelection) {
    TUpdateToCommit commit(true);
    Fill(5);
    Open();
    TBookmarkList list(&m_grid, m_link.get());
    list.LinkActive(true);
    for (int recNo : {1, 3, 5}) {
        Q().SetRecNo(recNo);
        list.SetCurrentRowSelected(true);
    }
    TStatementCapture capture;
    list.Delete();
    EXPECT_EQ(list.Count(), 0);
    // One statement is posted for each record, from the last selected to the first: keys 5, 3, 1.
    const auto posts = capture.Posts();
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(posts[0].Values.front(), V("k000005"));
    EXPECT_EQ(posts[2].Values.front(), V("k000001"));
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("k000002|v2|w2"), QStringLiteral("k000004|v4|w4")}));

    // Refresh drops the bookmarks of records deleted since.
    Q().First();
    list.SetCurrentRowSelected(true);
    Q().Next();
    list.SetCurrentRowSelected(true);
    // Deletes k000004 through the dataset and not through the list, so the list still holds its
    // bookmark until Refresh. Refresh returns true when it dropped something, hence false on the
    // second call.
    Q().Delete();
    m_grid.events.clear();
    EXPECT_TRUE(list.Refresh());
    EXPECT_EQ(list.Count(), 1);
    EXPECT_TRUE(m_grid.events.contains(u"paint all"));
    EXPECT_FALSE(list.Refresh());
}

TEST_F(GridLinkTest, PastedLinesBecomePostedRecords) {
    TUpdateToCommit commit(true);
    Open();
    // The auto-commit switch is the option inside the paste and off again after it.
    Conn().TxOptions().AutoCommit = false;
    TStatementCapture capture;
    // Three lines with CR LF, LF and no line end. Quotes let a cell contain a tab, and a doubled
    // quote inside them stands for one, so the last line is the two cells a"b<tab>c and d. The
    // second line has four cells for three fields, and the fourth is ignored.
    const QString text = QStringLiteral("a\tb\r\n\"p\tq\"\tr\tc\tdropped\n\"a\"\"b\tc\"\td");
    PasteGridRecords(&Q(), AllFields(), SplitPasteText(text));
    EXPECT_FALSE(Conn().TxOptions().AutoCommit);
    const auto posts = capture.Posts();
    ASSERT_EQ(posts.size(), 3u);
    // The first line has no cell for z, so the column is left out of the INSERT and the server's
    // default comes back through RETURNING.
    EXPECT_EQ(posts[0].Text, QStringLiteral("INSERT INTO \"kx_grid\".\"p\" (\"x\", \"y\") VALUES ($1, $2) "
                                            "RETURNING \"x\", \"y\", \"z\""));
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("a|b|df"), QStringLiteral("a\"b\tc|d|df"),
                                   QStringLiteral("p\tq|r|c")}));
    // The dataset stands on a further empty record in insert mode.
    EXPECT_EQ(Q().State(), dsInsert);
    EXPECT_FALSE(Q().Modified());
    Q().Cancel();

    // A failing post raises with its record still in insert; what was posted stays.
    EXPECT_ANY_THROW(
        PasteGridRecords(&Q(), AllFields(), SplitPasteText(QStringLiteral("n\t1\na\t2\nm\t3\n"))));
    EXPECT_EQ(Q().State(), dsInsert);
    EXPECT_EQ(Q().Fields(0).AsString(), u"a");
    EXPECT_EQ(Q().Fields(1).AsString(), u"2");
    Q().Cancel();
    EXPECT_EQ(Rows().size(), 4);
    EXPECT_TRUE(Rows().contains(u"n|1|df"));
}

}  // namespace
