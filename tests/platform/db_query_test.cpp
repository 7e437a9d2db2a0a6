// Queries against the sandbox server: parameters, errors, fields, navigation and paged results.

#include <gtest/gtest.h>

#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"

namespace {

using kxtest::EngineError;
using kxtest::PgDatabaseTest;

// Records what reaches the error routine and drops it.
class TErrorRecorder {
public:
    // sqlState stays empty when the exception did not come from the database engine.
    struct TEntry {
        QString message;
        QString sqlState;
        TFDErrorOrigin origin;
    };
    // The lambda captures this, so a recorder has to stay at its address while installed. entries
    // is declared before m_old and is therefore constructed before the routine can be called.
    TErrorRecorder()
        : m_old(SetRaiseFDErrorProc([this](QObject*, const EFDException& e, TFDErrorOrigin origin) {
              // The pointer form of dynamic_cast yields null for other exception types, which are
              // recorded with an empty state instead of raising here.
              auto* engine = dynamic_cast<const EFDDBEngineException*>(&e);
              entries.push_back({e.Message(), engine ? engine->SQLState() : QString(), origin});
          })) {}
    // Restoring the previous routine happens before entries is destroyed, so no late error reaches
    // a dead vector. Nested recorders must end in reverse order for the right routine to come
    // back.
    ~TErrorRecorder() { SetRaiseFDErrorProc(m_old); }
    std::vector<TEntry> entries;

private:
    TFDRaiseErrorProc m_old;
};

// Parameter names match without regard to case: :Val and :VAL become one entry that keeps the
// spelling seen first, and :other makes the second.
TEST_F(PgDatabaseTest, RepeatedNameSharesOneParameter) {
    TFDQuery q(&Conn());
    q.SetSQL(QStringLiteral("SELECT :Val::int + :VAL::int AS twice, :other AS o"));
    ASSERT_EQ(q.Params().Count(), 2);
    EXPECT_EQ(q.Params()[0].Name(), u"Val");
    // One assignment fills both places in the statement, so the sum is 21 + 21 = 42.
    q.ParamByName(QStringLiteral("val")).SetAsString(QStringLiteral("21"));
    q.ParamByName(QStringLiteral("OTHER")).SetAsString(QStringLiteral("x"));
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("TWICE")).AsInteger(), 42);
    EXPECT_EQ(q.Fields(1).AsString(), u"x");
}

TEST_F(PgDatabaseTest, TextParametersMeetTypedColumns) {
    // Bound as text with no type: the server takes the column's type (oid, int, date).
    TFDQuery q(&Conn());
    // The statement compares :OID with an oid column directly and casts :n to int, so the text
    // "1259" and "3" must be converted by the server, not compared as strings.
    q.SetSQL(QStringLiteral("SELECT relname FROM pg_class WHERE oid = :OID AND relnatts > :n::int"));
    q.ParamByName(QStringLiteral("OID")).SetAsString(QStringLiteral("1259"));  // pg_class itself
    q.ParamByName(QStringLiteral("n")).SetAsString(QStringLiteral("3"));
    q.Open();
    ASSERT_FALSE(q.IsEmpty());
    EXPECT_EQ(q.Fields(0).AsString(), u"pg_class");
}

// Clear sends NULL, while a default-constructed QString is sent as the empty string.
TEST_F(PgDatabaseTest, NullParameterIsNull) {
    TFDQuery q(&Conn());
    q.SetSQL(QStringLiteral("SELECT :a::text IS NULL, :b IS NULL, :c::text = ''"));
    q.ParamByName(QStringLiteral("a")).Clear();
    // Setting an integer first gives Clear a value to discard. Unlike :a, :b has no cast in the
    // statement.
    q.ParamByName(QStringLiteral("b")).SetAsInteger(5);
    q.ParamByName(QStringLiteral("b")).Clear();
    // Were this sent as NULL, the comparison with '' would yield NULL rather than true.
    q.ParamByName(QStringLiteral("c")).SetAsString(QString());  // empty, not NULL
    q.Open();
    EXPECT_TRUE(q.Fields(0).AsBoolean());
    EXPECT_TRUE(q.Fields(1).AsBoolean());
    EXPECT_TRUE(q.Fields(2).AsBoolean());
}

TEST_F(PgDatabaseTest, QuotedColonsCastsAndParametersOffMode) {
    TFDQuery q(&Conn());
    // Four kinds of colon appear here: inside a string, inside a quoted identifier, in a :: cast,
    // and before a name. Just the last, :z, is a parameter.
    q.SetSQL(QStringLiteral("SELECT ':x' AS s, \":y\" , 2::int AS c, :z AS z FROM (SELECT 1 AS \":y\") t"));
    ASSERT_EQ(q.Params().Count(), 1);
    q.ParamByName(QStringLiteral("z")).SetAsString(QStringLiteral("zz"));
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), u":x");
    EXPECT_EQ(q.Fields(1).FieldName(), u":y");
    EXPECT_EQ(q.Fields(3).AsString(), u"zz");

    // With parameters off an array slice [lo:hi] reaches the server unchanged.
    const QString slice = QStringLiteral("SELECT (ARRAY[1,2,3,4])[lo:hi] FROM (SELECT 2 AS lo, 3 AS hi) t");
    // Array subscripts are 1-based and inclusive, so [2:3] of {1,2,3,4} gives {2,3}. The new text
    // also replaces the old parameter list, whose count goes from 1 to 0.
    q.SetParamCreate(false);
    q.Open(slice);
    EXPECT_EQ(q.Params().Count(), 0);
    EXPECT_EQ(q.Fields(0).AsString(), u"{2,3}");
    // With parameters on too: a ":" after a bound inside brackets is no marker.
    q.SetParamCreate(true);
    q.Open(slice);
    EXPECT_EQ(q.Params().Count(), 0);
    EXPECT_EQ(q.Fields(0).AsString(), u"{2,3}");
}

// Most expressions carry no cast, so the types come from the setters. Each value is compared after
// a trip through the server, in several cases after arithmetic there.
TEST_F(PgDatabaseTest, TypedParametersRoundTrip) {
    TFDQuery q(&Conn());
    q.SetSQL(QStringLiteral(
        "SELECT :i + 1, :l, :f * 2, :n, NOT :b, :d + 1, :t, :ts, length(:bytes), :bytes, :s || '!'"));
    q.ParamByName(QStringLiteral("i")).SetAsInteger(41);
    // Nine billion does not fit in 32 bits, so a value narrowed to int on the way would come back
    // different.
    q.ParamByName(QStringLiteral("l")).SetAsLargeInt(9000000000LL);
    q.ParamByName(QStringLiteral("f")).SetAsFloat(1.25);
    // This number has 23 significant digits, more than a double can hold, so it survives only if
    // it travels as a decimal.
    q.ParamByName(QStringLiteral("n")).SetAsBCD(QStringLiteral("12345678901234567890.125"));
    q.ParamByName(QStringLiteral("b")).SetAsBoolean(false);
    // 2024 is a leap year, so adding one day gives February 29, not March 1.
    q.ParamByName(QStringLiteral("d")).SetAsDate(QDate(2024, 2, 28));
    q.ParamByName(QStringLiteral("t")).SetAsTime(QTime(13, 45, 6, 789));
    q.ParamByName(QStringLiteral("ts")).SetAsDateTime(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
    // The explicit length keeps the bytes after the embedded NUL. Without it QByteArray would stop
    // after "a". The server's length() must then report 4.
    q.ParamByName(QStringLiteral("bytes")).SetAsBytes(QByteArray("a\0b\xff", 4));
    q.ParamByName(QStringLiteral("s")).SetAsWideString(QStringLiteral("日本語"));
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 42);
    EXPECT_EQ(q.Fields(1).AsLargeInt(), 9000000000LL);
    EXPECT_DOUBLE_EQ(q.Fields(2).AsFloat(), 2.5);
    EXPECT_EQ(q.Fields(3).AsString(), u"12345678901234567890.125");
    EXPECT_EQ(q.Fields(3).DataType(), ftBCD);
    EXPECT_TRUE(q.Fields(4).AsBoolean());
    // Read as text, a boolean becomes the word "True", not the server's own "t".
    EXPECT_EQ(q.Fields(4).AsString(), u"True");
    EXPECT_EQ(q.Fields(5).AsDate(), QDate(2024, 2, 29));
    EXPECT_EQ(q.Fields(6).AsTime(), QTime(13, 45, 6, 789));
    EXPECT_EQ(q.Fields(7).AsDateTime(), QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
    EXPECT_EQ(q.Fields(8).AsInteger(), 4);
    EXPECT_EQ(q.Fields(9).AsBytes(), QByteArray("a\0b\xff", 4));
    EXPECT_EQ(q.Fields(10).AsString(), u"日本語!");
}

TEST_F(PgDatabaseTest, FieldValuesAndNulls) {
    TFDQuery q(&Conn());
    q.SetParamCreate(false);
    q.Open(QStringLiteral(
        "SELECT NULL::int AS n, 'NaN'::float8 AS nan, '2024-05-06 07:08:09.5+09'::timestamptz AT TIME ZONE "
        "'UTC' AS ts, '2024-05-06 07:08:09+05:30'::timestamptz AS tz, '12:00'::time AS tm, 'abc'::text AS "
        "t"));
    // A NULL field reads as an empty string, as 0 or as an invalid variant depending on the
    // accessor. IsNull is what tells it from a real empty string or zero.
    EXPECT_TRUE(q.FieldByName(QStringLiteral("n")).IsNull());
    EXPECT_EQ(q.FieldByName(QStringLiteral("n")).AsString(), QString());
    EXPECT_EQ(q.FieldByName(QStringLiteral("n")).AsInteger(), 0);
    EXPECT_FALSE(q.FieldByName(QStringLiteral("n")).AsVariant().isValid());
    // NaN is unequal to itself, so an equality check would fail even for the right value.
    EXPECT_TRUE(std::isnan(q.FieldByName(QStringLiteral("nan")).AsFloat()));
    // 07:08:09.5 at +09 is nine hours earlier in UTC, 22:08:09.5 on the day before. AT TIME ZONE
    // turns it into a timestamp without zone, so it is compared as it stands.
    EXPECT_EQ(q.FieldByName(QStringLiteral("ts")).AsDateTime(),
              QDateTime(QDate(2024, 5, 5), QTime(22, 8, 9, 500)));
    // 07:08:09 less 5:30 is 01:38:09 UTC. Converting with toUTC first keeps the check independent
    // of the time zone the session or the machine uses.
    EXPECT_EQ(q.FieldByName(QStringLiteral("tz")).AsDateTime().toUTC(),
              QDateTime(QDate(2024, 5, 6), QTime(1, 38, 9), Qt::UTC));
    // A time without a date is placed on 1899-12-30, day zero of the TDateTime type.
    EXPECT_EQ(q.FieldByName(QStringLiteral("tm")).AsDateTime(), QDateTime(QDate(1899, 12, 30), QTime(12, 0)));
    // Text that is not a number raises instead of turning into 0.
    EXPECT_THROW(q.FieldByName(QStringLiteral("t")).AsInteger(), EFDException);
    // FieldByName raises for an unknown name, while FindField returns null, so callers of the
    // latter must test the result.
    EXPECT_THROW(q.FieldByName(QStringLiteral("nosuch")), EFDException);
    EXPECT_EQ(q.FindField(QStringLiteral("nosuch")), nullptr);
}

TEST_F(PgDatabaseTest, FieldMetadataNamesTheTableColumn) {
    Conn().ExecSQL(
        QStringLiteral("CREATE TABLE t (id int PRIMARY KEY, name varchar(20), amount numeric(10,2))"));
    // The lambda keeps the lookup query local, so it is gone before the query under test opens. An
    // oid is an unsigned 32-bit number, hence the detour through AsLargeInt.
    const unsigned oid = [&] {
        TFDQuery q(&Conn());
        q.SetParamCreate(false);
        q.Open(QStringLiteral("SELECT 't'::regclass::oid"));
        return unsigned(q.Fields(0).AsLargeInt());
    }();
    TFDQuery q(&Conn());
    q.SetParamCreate(false);
    // The columns are selected in another order than the table declares them, so a column's place
    // in the result and in the table differ. The table is empty, so the metadata has to come
    // without a row.
    q.Open(QStringLiteral("SELECT amount, name, id, 1 AS one FROM t"));
    EXPECT_TRUE(q.CursorBased());
    EXPECT_TRUE(q.IsEmpty());
    ASSERT_EQ(q.FieldCount(), 4);
    EXPECT_EQ(q.Fields(0).TableOid(), oid);
    // Counted from 1 in the table: amount is first in the result but third in t.
    EXPECT_EQ(q.Fields(0).TableColumn(), 3);
    EXPECT_EQ(q.Fields(0).TypeOid(), 1700u);
    // For numeric the modifier packs precision and scale: (10 << 16 | 2) + 4 = 655366. For
    // varchar(20) below it is the length plus 4, that is 24.
    EXPECT_EQ(q.Fields(0).Modifier(), ((10 << 16) | 2) + 4);
    EXPECT_EQ(q.Fields(1).TableColumn(), 2);
    EXPECT_EQ(q.Fields(1).Modifier(), 20 + 4);
    EXPECT_EQ(q.Fields(2).Size(), 4);
    EXPECT_EQ(q.Fields(2).DataType(), ftInteger);
    // A computed column belongs to no table, which is reported as oid 0.
    EXPECT_EQ(q.Fields(3).TableOid(), 0u);
}

// Positions are 1-based, count characters rather than UTF-8 bytes, and refer to the text as the
// caller wrote it, even though the query sends a changed statement.
TEST_F(PgDatabaseTest, ErrorsCarrySQLStateAndPositionInTheCallersText) {
    TFDQuery q(&Conn());
    // "nosuch" starts at character 25: 7 for "SELECT ", 4 for the quoted pair of characters, 2 for
    // the comma and space, 9 for ":longname" and 2 more for the next separator. Counting bytes or
    // a shorter placeholder would give another number.
    q.SetSQL(QStringLiteral("SELECT '日本', :longname, nosuch"));
    q.ParamByName(QStringLiteral("longname")).SetAsString(QStringLiteral("x"));
    const auto e = EngineError([&] { q.Open(); });  // through the cursor prefix
    EXPECT_EQ(e.SQLState(), u"42703");
    EXPECT_EQ(e.Severity(), u"ERROR");
    EXPECT_EQ(e.Position(), 25);
    EXPECT_EQ(e.PrimaryMessage(), u"column \"nosuch\" does not exist");
    EXPECT_EQ(e.Message(), u"[FireDAC][Phys][PG][libpq] ERROR: column \"nosuch\" does not exist");
    // A failed Open leaves the query closed.
    EXPECT_FALSE(q.Active());

    const auto e2 = EngineError([&] { q.ExecSQL(QStringLiteral("INSERT INTO nosuch VALUES (:a)")); });
    EXPECT_EQ(e2.SQLState(), u"42P01");
    EXPECT_EQ(e2.Position(), 13);

    // This statement succeeds, for which EngineError reports the state "(none)". The table it
    // creates is needed by the next check.
    const auto e3 = EngineError([&] { q.ExecSQL(QStringLiteral("CREATE TABLE t (a int CHECK (a > 0))")); });
    EXPECT_EQ(e3.SQLState(), u"(none)");
    const auto e4 = EngineError([&] { q.ExecSQL(QStringLiteral("INSERT INTO t VALUES (-1)")); });
    EXPECT_EQ(e4.SQLState(), u"23514");
    // When the server sends a detail text, it follows the primary message after a full stop and a
    // line break.
    EXPECT_TRUE(e4.Message().contains(QStringLiteral(".\r\n") + e4.Detail())) << e4.what();
}

// A NUL would end a C string early and cut the statement or value short. It raises 22021 instead,
// whether it sits in the SQL text, in a parameter or at the very end.
TEST_F(PgDatabaseTest, NulCharacterRaisesInsteadOfBeingCutOff) {
    Conn().ExecSQL(QStringLiteral("CREATE TABLE t (s text)"));
    TFDQuery q(&Conn());
    q.SetParamCreate(false);
    // The length of 28 is passed because the text holds a NUL. That NUL is character 25, right
    // after the 21 characters of "INSERT INTO t VALUES " and the three of "('a".
    const auto e = EngineError([&] { q.ExecSQL(QString::fromUtf16(u"INSERT INTO t VALUES ('a\0b')", 28)); });
    EXPECT_EQ(e.SQLState(), u"22021");
    EXPECT_EQ(e.Position(), 25);
    q.SetParamCreate(true);
    q.SetSQL(QStringLiteral("INSERT INTO t VALUES (:s)"));
    q.ParamByName(QStringLiteral("s")).SetAsString(QString::fromUtf16(u"a\0b", 3));
    EXPECT_EQ(EngineError([&] { q.ExecSQL(); }).SQLState(), u"22021");
    // Eight characters of valid SQL plus a trailing NUL. Cutting it off would leave a working
    // statement, yet it is refused here too.
    EXPECT_EQ(EngineError([&] { Conn().ExecSQL(QString::fromUtf16(u"SELECT 1\0", 9)); }).SQLState(),
              u"22021");
    q.SetParamCreate(false);
    q.Open(QStringLiteral("SELECT count(*) FROM t"));
    EXPECT_EQ(q.Fields(0).AsInteger(), 0);  // nothing was sent
}

TEST_F(PgDatabaseTest, ArrayParametersInsertEveryRow) {
    Conn().ExecSQL(QStringLiteral("CREATE TABLE t (id int PRIMARY KEY, name text)"));
    TFDQuery q(&Conn());
    q.SetSQL(QStringLiteral("INSERT INTO t VALUES (:id, :name)"));
    // The array size is set before the values, giving each parameter three slots. The second
    // argument of the setters is the zero-based slot.
    q.Params().SetArraySize(3);
    for (int row = 0; row < 3; ++row) {
        q.ParamByName(QStringLiteral("id")).SetAsInteger(row + 1, row);
        q.ParamByName(QStringLiteral("name")).SetAsString(QStringLiteral("n%1").arg(row), row);
    }
    // Slot 1 is the second row, so id 2 gets a NULL name.
    q.ParamByName(QStringLiteral("name")).Clear(1);
    q.Execute(3);
    // The count is the total over the three runs, not that of the last one.
    EXPECT_EQ(q.RowsAffected(), 3);
    TFDQuery check(&Conn());
    check.SetParamCreate(false);
    // Without coalesce the NULL name would make the whole concatenation NULL, and string_agg would
    // skip that row unnoticed.
    check.Open(
        QStringLiteral("SELECT string_agg(id || '=' || coalesce(name, 'NULL'), ',' ORDER BY id) FROM t"));
    EXPECT_EQ(check.Fields(0).AsString(), u"1=n0,2=NULL,3=n2");

    // A failing row stops the run and names itself.
    q.ParamByName(QStringLiteral("id")).SetAsInteger(10, 0);
    q.ParamByName(QStringLiteral("id")).SetAsInteger(2, 1);  // duplicate key
    const auto e = EngineError([&] { q.Execute(3); });
    EXPECT_EQ(e.SQLState(), u"23505");
    EXPECT_EQ(e.RowIndex(), 1);
    EXPECT_THROW(q.Execute(4), EFDException);  // more runs than rows of values
}

// Prepare learns about the statement without running it, so :a needs no value yet.
TEST_F(PgDatabaseTest, PrepareTellsWhetherRowsComeBack) {
    TFDQuery q(&Conn());
    q.SetSQL(QStringLiteral("SELECT 1 WHERE :a = 'x'"));
    q.Prepare();
    EXPECT_TRUE(q.Prepared());
    EXPECT_TRUE(q.ReturnsRows());
    EXPECT_EQ(q.CommandKind(), TFDCommandKind::Select);
    // New text discards the prepared state of the old one.
    q.SetSQL(QStringLiteral("CREATE TABLE t (a int)"));
    EXPECT_FALSE(q.Prepared());
    q.Prepare();
    EXPECT_FALSE(q.ReturnsRows());
    EXPECT_EQ(q.CommandKind(), TFDCommandKind::Create);
    // This would fail if Prepare had already created the table.
    q.ExecSQL();
    q.ExecSQL(QStringLiteral("SELECT generate_series(1, 5)"));  // rows counted, not kept
    EXPECT_EQ(q.RowsAffected(), 5);
    EXPECT_FALSE(q.Active());
    // Open demands a result set, so a command without one raises, as does blank text.
    EXPECT_THROW(q.Open(QStringLiteral("DROP TABLE t")), EFDException);  // no result set
    EXPECT_THROW(q.Open(QStringLiteral("   ")), EFDException);
}

// With pages of 4 rows and at most 2 kept, no more than 8 of the 25 rows are in memory, so these
// moves have to fetch pages again in both directions.
TEST_F(PgDatabaseTest, NavigationAcrossPages) {
    TFDQuery q(&Conn());
    q.SetParamCreate(false);
    q.SetFetchPageSize(4);
    q.SetMaxCachedPages(2);
    q.Open(QStringLiteral("SELECT g FROM generate_series(1, 25) g"));
    ASSERT_TRUE(q.CursorBased());
    EXPECT_TRUE(q.Bof());
    EXPECT_FALSE(q.Eof());
    // The selected value equals the record number, so a row taken from the wrong page shows up at
    // once.
    auto at = [&] { return q.Fields(0).AsInteger(); };
    EXPECT_EQ(at(), 1);
    int seen = 0;
    // Eof turns true when Next tries to go beyond the last row, not on arriving there. The loop
    // body therefore runs 25 times and the current row stays at 25.
    while (!q.Eof()) {
        ++seen;
        EXPECT_EQ(at(), q.RecNo());
        EXPECT_LE(q.PagesHeld(), 2);
        q.Next();
    }
    EXPECT_EQ(seen, 25);
    EXPECT_EQ(q.RecNo(), 25);
    // Stepping back from the end lands on 24, because the current row was still 25.
    q.Prior();
    EXPECT_EQ(at(), 24);
    EXPECT_FALSE(q.Eof());
    q.First();
    EXPECT_TRUE(q.Bof());
    EXPECT_EQ(at(), 1);
    q.Prior();
    EXPECT_TRUE(q.Bof());
    EXPECT_EQ(at(), 1);
    EXPECT_EQ(q.MoveBy(13), 13);
    EXPECT_EQ(at(), 14);
    // MoveBy returns the distance really covered. From row 14 only 13 steps back are possible, and
    // stopping short sets Bof. Going 100 forward from row 1 likewise covers 24 and sets Eof.
    EXPECT_EQ(q.MoveBy(-20), -13);
    EXPECT_TRUE(q.Bof());
    EXPECT_EQ(at(), 1);
    EXPECT_EQ(q.MoveBy(100), 24);
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(at(), 25);
    q.SetRecNo(7);
    EXPECT_EQ(at(), 7);
    EXPECT_EQ(q.RecordCount(), 25);
    EXPECT_EQ(at(), 7);  // counting does not move the current row
    q.Last();
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(at(), 25);
    q.Next();
    EXPECT_EQ(at(), 25);
    q.SetRecNo(3);
    EXPECT_EQ(at(), 3);
}

// An empty result is open with its columns described. Bof and Eof hold together, the record number
// is 0 and fields read as NULL.
TEST_F(PgDatabaseTest, EmptyResult) {
    TFDQuery q(&Conn());
    q.SetParamCreate(false);
    q.Open(QStringLiteral("SELECT 1 AS a WHERE false"));
    EXPECT_TRUE(q.Active());
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_TRUE(q.Eof());
    EXPECT_TRUE(q.Bof());
    EXPECT_EQ(q.RecNo(), 0);
    EXPECT_EQ(q.RecordCount(), 0);
    EXPECT_EQ(q.FieldCount(), 1);
    EXPECT_TRUE(q.Fields(0).IsNull());
    // Moving in an empty result does nothing and does not raise.
    q.Last();
    q.Next();
    EXPECT_EQ(q.RecNo(), 0);
}

TEST_F(PgDatabaseTest, MillionRowsStayInBoundedPages) {
    TFDQuery q(&Conn());
    q.SetParamCreate(false);
    q.Open(QStringLiteral("SELECT g, 'row ' || g FROM generate_series(1, 1000000) g"));
    ASSERT_TRUE(q.CursorBased());
    // Pages grow while the rows are read on, each up to a byte budget.
    const qint64 bound = q.MaxCachedPages() * TFDQuery::MaxPageBytes * 5 / 4;
    // The bound above is the page limit times the byte budget of a page, with a quarter added as
    // slack.
    qint64 sum = 0, maxBytes = 0;
    int rows = 0, maxHeld = 0;
    for (; !q.Eof(); q.Next()) {
        sum += q.Fields(0).AsLargeInt();
        ++rows;
        maxHeld = std::max(maxHeld, q.RowsHeld());
        maxBytes = std::max(maxBytes, q.BytesHeld());
    }
    EXPECT_EQ(rows, 1000000);
    // n(n + 1) / 2 for a million rows. The sum catches a skipped row made up for by a repeated
    // one, which the count would miss. The LL suffix keeps the product out of 32-bit arithmetic.
    EXPECT_EQ(sum, 1000000LL * 1000001 / 2);
    EXPECT_LE(maxBytes, bound);
    EXPECT_LT(maxHeld, rows / 4);
    // Going back to the start must work although less than a quarter of the rows was held at a
    // time.
    q.First();
    EXPECT_EQ(q.Fields(1).AsString(), u"row 1");
}

TEST_F(PgDatabaseTest, OpenResultSurvivesOtherStatementsAndTransactionEnds) {
    Conn().ExecSQL(QStringLiteral("CREATE TABLE t (a int)"));
    Conn().ExecSQL(QStringLiteral("INSERT INTO t SELECT generate_series(1, 30)"));
    // Counts from the current row to the end. The stored values are 1 to 30, so each row adds one.
    auto readAll = [](TFDQuery& q) {
        int n = 0;
        for (; !q.Eof(); q.Next()) n += q.Fields(0).AsInteger() > 0 ? 1 : 0;
        return n;
    };

    // Opened outside a transaction; another statement and a whole transaction run meanwhile.
    TFDQuery outside(&Conn());
    outside.SetParamCreate(false);
    outside.SetFetchPageSize(5);
    outside.Open(QStringLiteral("SELECT a FROM t ORDER BY a"));
    // This rewrites each row of the table while the result is partly read. The result must still
    // deliver its 30 rows as they were when it was opened.
    Conn().ExecSQL(QStringLiteral("UPDATE t SET a = a"));
    Conn().StartTransaction();
    Conn().ExecSQL(QStringLiteral("DELETE FROM t WHERE a > 10"));
    Conn().Rollback();
    EXPECT_EQ(readAll(outside), 30);

    // Opened inside a transaction that commits before the rows are read.
    Conn().StartTransaction();
    TFDQuery inside(&Conn());
    inside.SetParamCreate(false);
    inside.SetFetchPageSize(5);
    inside.Open(QStringLiteral("SELECT a FROM t ORDER BY a"));
    // The transaction ends through plain SQL instead of a method call, and with pages of 5 most
    // rows are still to be fetched.
    Conn().ExecSQL(QStringLiteral("COMMIT"));
    EXPECT_EQ(readAll(inside), 30);

    // Opened inside a transaction that rolls back: the rows are gone, and reading on says so.
    Conn().StartTransaction();
    TFDQuery lost(&Conn());
    lost.SetParamCreate(false);
    lost.SetFetchPageSize(5);
    lost.Open(QStringLiteral("SELECT a FROM t ORDER BY a"));
    Conn().Rollback();
    // State 34000 means the cursor no longer exists. It arises when reading passes the rows
    // already fetched.
    EXPECT_EQ(EngineError([&] { readAll(lost); }).SQLState(), u"34000");
}

TEST_F(PgDatabaseTest, QueryClosedWhileReadingAheadLeavesTheConnectionClean) {
    {
        TFDQuery q(&Conn());
        q.SetParamCreate(false);
        q.SetFetchPageSize(5);
        q.Open(QStringLiteral("SELECT generate_series(1, 30)"));
        // Both queries share one connection, so opening the second must first collect the pending
        // answer of the first, and the first must still be able to use it.
        TFDQuery other(&Conn());
        other.SetParamCreate(false);
        other.SetFetchPageSize(5);
        other.Open(QStringLiteral("SELECT generate_series(1, 30)"));  // settles the first read-ahead
        // From row 1, seven steps lead to row 8, which lies in the second page of five.
        EXPECT_EQ(q.MoveBy(7), 7);
        EXPECT_EQ(q.Fields(0).AsInteger(), 8);
    }
    TFDQuery check(&Conn());
    check.SetParamCreate(false);
    // The inner scope has destroyed both queries. A count of 1 is the cursor of this very query,
    // so neither of them left one behind.
    check.Open(QStringLiteral("SELECT count(*) FROM pg_cursors WHERE name <> ''"));
    EXPECT_EQ(check.Fields(0).AsInteger(), 1);
}

TEST_F(PgDatabaseTest, HousekeepingErrorsAreMarkedAsSuch) {
    TFDQuery q(&Conn());
    q.SetParamCreate(false);
    q.Open(QStringLiteral("SELECT 1"));
    Conn().ExecSQL(QStringLiteral("CLOSE ALL"));  // drops the query's cursor behind its back
    // Installed after CLOSE ALL, so just the two errors that follow are recorded. The recorder
    // swallows them, which lets both calls return normally.
    TErrorRecorder recorder;
    // Closing sends a CLOSE for a cursor that is already gone. The caller did not ask for that
    // statement, so its error is marked Housekeeping, while the failing CLOSE below is the
    // caller's own Request.
    q.Close();
    Conn().ExecSQL(QStringLiteral("CLOSE nosuchcursor"));
    ASSERT_EQ(recorder.entries.size(), 2u);
    EXPECT_EQ(recorder.entries[0].origin, TFDErrorOrigin::Housekeeping);
    EXPECT_EQ(recorder.entries[0].sqlState, u"34000");
    EXPECT_EQ(recorder.entries[1].origin, TFDErrorOrigin::Request);
    EXPECT_TRUE(recorder.entries[1].message.contains(u"ERROR: cursor \"nosuchcursor\" does not exist"));
}

TEST_F(PgDatabaseTest, CloseInAFailedTransactionWaitsForItsEnd) {
    TFDQuery q(&Conn());
    q.SetParamCreate(false);
    q.Open(QStringLiteral("SELECT 1"));  // held cursor, outside the transaction
    Conn().StartTransaction();
    // In a failed transaction the server refuses commands until the transaction ends, so the
    // cursor cannot be dropped at this point. Close must neither raise nor forget it; the drop
    // follows the rollback.
    kxtest::FailTransaction(Conn());
    EXPECT_NO_THROW(q.Close());
    Conn().Rollback();
    TFDQuery check(&Conn());
    check.SetParamCreate(false);
    check.Open(QStringLiteral("SELECT count(*) FROM pg_cursors WHERE name <> ''"));
    EXPECT_EQ(check.Fields(0).AsInteger(), 1);  // only the check's own cursor
}

// The backend process id tells the two sessions apart.
TEST_F(PgDatabaseTest, QueryRebindsToAnotherConnection) {
    auto other = NewConnection();
    TFDQuery q(&Conn());
    q.SetParamCreate(false);
    q.Open(QStringLiteral("SELECT pg_backend_pid()"));
    EXPECT_EQ(q.Fields(0).AsInteger(), Conn().ServerProcessID());
    // Switching closes the result but keeps the SQL text, so the Open without arguments runs it in
    // the other session.
    q.SetConnection(other.get());
    EXPECT_FALSE(q.Active());
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), other->ServerProcessID());
    // A connection that is destroyed closes its queries and clears their pointer to it, so q stays
    // usable as an object.
    other.reset();  // the connection goes first
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(q.Connection(), nullptr);
}

}  // namespace
