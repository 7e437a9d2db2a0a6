// A table's rows as INSERT statements: exact value texts and wrapping without a server, the
// data file paths, and on the sandbox rows read through the cursor replayed under another time
// zone give back the same rows.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "family_fixture.h"
#include "objwin/table/ftable_script_rows.h"
#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"

using namespace Qt::StringLiterals;

// Joining both lists with newlines makes gtest compare one multi-line string, so a mismatch is
// shown line by line. A list element that itself held a newline would look the same as two
// elements.
#define EXPECT_LINES(A, B) EXPECT_EQ((A).join(u'\n').toStdString(), (B).join(u'\n').toStdString())

namespace {

// The named built-in types have fixed OIDs in PostgreSQL, so they can be constants. A user-defined
// type gets its OID when it is created, so Enum is just a number outside the built-in range and
// checks the path for types the formatter does not know.
constexpr unsigned Bool = 16, Bytea = 17, Int4 = 23, Float8 = 701, Numeric = 1700, Text = 25, Date = 1082,
                   Time = 1083, TimeTz = 1266, Timestamp = 1114, TimestampTz = 1184, Uuid = 2950,
                   Enum = 99999;

// Each case gives the text the server prints for a value and the SQL literal expected for it.
// Finite numbers stay bare, while NaN and the infinities need quotes to be valid SQL. Dates and
// times go through to_date or to_timestamp only when the template can carry them; BC years,
// infinities, 24:00:00, timetz values and offsets with seconds stay quoted as the server printed
// them.
TEST(TableRows, ValuesByType) {
    const TRowValueFormat F;  // the default notations
    struct TCase {
        // The flag alone decides for null: with it false, even a default-constructed QString
        // becomes '' and not null.
        bool Null;
        QString Text;
        unsigned Oid;
        QString Sql;
    };
    // Two rules show in the time cases. A fraction is padded to six digits for US, so 10:11:12.25
    // becomes 10:11:12.250000. A timestamp at exactly midnight loses its time part, but one
    // microsecond later the full form comes back.
    const QList<TCase> Cases = {
        {true, {}, Int4, u"null"_s},
        {true, {}, Bytea, u"null"_s},
        {false, u"-12"_s, Int4, u"-12"_s},
        {false, u"1.50"_s, Numeric, u"1.50"_s},
        {false, u"NaN"_s, Numeric, u"'NaN'"_s},
        {false, u"Infinity"_s, Float8, u"'Infinity'"_s},
        {false, u"-Infinity"_s, Float8, u"'-Infinity'"_s},
        {false, u"t"_s, Bool, u"true"_s},
        {false, u"f"_s, Bool, u"false"_s},
        {false, u"00FF"_s, Bytea, u"'\\x00ff'"_s},
        {false, QString(), Text, u"''"_s},
        {false, u"x'); DROP TABLE t; --"_s, Enum, u"'x''); DROP TABLE t; --'"_s},
        {false, u"{1,\"a b\"}"_s, 1007, u"'{1,\"a b\"}'"_s},
        {false, u"0b7e1c9e-3f0a-4a8e-9d2c-2b1d6f1e7a10"_s, Uuid, u"'0b7e1c9e-3f0a-4a8e-9d2c-2b1d6f1e7a10'"_s},
        {false, u"2024-01-05"_s, Date, u"to_date('2024/01/05', 'yyyy/MM/dd')"_s},
        {false, u"0044-03-15 BC"_s, Date, u"'0044-03-15 BC'"_s},
        {false, u"infinity"_s, Date, u"'infinity'"_s},
        {false, u"10:11:12"_s, Time, u"to_timestamp('10:11:12', 'hh24:mi:ss')"_s},
        {false, u"10:11:12.25"_s, Time, u"to_timestamp('10:11:12.250000', 'hh24:mi:ss.US')"_s},
        {false, u"24:00:00"_s, Time, u"'24:00:00'"_s},
        {false, u"10:11:12+09"_s, TimeTz, u"'10:11:12+09'"_s},
        {false, u"2024-01-05 10:11:12"_s, Timestamp,
         u"to_timestamp('2024/01/05 10:11:12', 'yyyy/MM/dd hh24:mi:ss')"_s},
        {false, u"2024-01-05 00:00:00"_s, Timestamp, u"to_timestamp('2024/01/05', 'yyyy/MM/dd')"_s},
        {false, u"2024-01-05 00:00:00.000001"_s, Timestamp,
         u"to_timestamp('2024/01/05 00:00:00.000001', 'yyyy/MM/dd hh24:mi:ss.US')"_s},
        {false, u"2024-01-05 10:11:12+09"_s, TimestampTz,
         u"to_timestamp('2024/01/05 10:11:12 +09:00', 'yyyy/MM/dd hh24:mi:ss TZH:TZM')"_s},
        {false, u"2024-01-05 00:00:00.5-05:30"_s, TimestampTz,
         u"to_timestamp('2024/01/05 00:00:00.500000 -05:30', 'yyyy/MM/dd hh24:mi:ss.US TZH:TZM')"_s},
        {false, u"1900-01-01 00:00:00+09:18:59"_s, TimestampTz, u"'1900-01-01 00:00:00+09:18:59'"_s},
        {false, u"-infinity"_s, Timestamp, u"'-infinity'"_s},
        {false, u"2024-01-05 10:11:12 BC"_s, Timestamp, u"'2024-01-05 10:11:12 BC'"_s},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(FormatRowValue(C.Null, C.Text, C.Oid, F).toStdString(), C.Sql.toStdString())
            << C.Text.toStdString();

    // Other notations of the options.
    TRowValueFormat Us;
    // DateFormat serves twice, to print the value and as the template in the SQL. The time needs
    // two patterns, because in a PostgreSQL template hh is the 12-hour clock and mm is the month:
    // TimeFormat prints 10:11 and TimeOracle is written as hh24:mi.
    Us.DateFormat = u"MM/dd/yyyy"_s;
    Us.TimeFormat = u"hh:mm"_s;
    Us.TimeOracle = u"hh24:mi"_s;
    EXPECT_EQ(FormatRowValue(false, u"2024-01-05 10:11:00"_s, Timestamp, Us),
              u"to_timestamp('01/05/2024 10:11', 'MM/dd/yyyy hh24:mi')");
}

// A line is closed after the comma of the value that takes it past 70 characters, so lines may be
// longer than 70 but no value is split. Here the first line ends at 74; the second stands at 66
// after 1.50, takes the bytea and ends at 75.
TEST(TableRows, StatementsWrapAt70) {
    const TRowValueFormat F;
    const QStringList Values = {
        FormatRowValue(false, u"1"_s, Int4, F),
        FormatRowValue(false, u"O'Brien"_s, Text, F),
        FormatRowValue(false, u"2024-01-05"_s, Date, F),
        FormatRowValue(false, u"2024-01-05 10:11:12"_s, Timestamp, F),
        FormatRowValue(false, u"1.50"_s, Numeric, F),
        FormatRowValue(false, u"00ff"_s, Bytea, F),
        FormatRowValue(true, QString(), Text, F),
    };
    QStringList Lines;
    AppendInsertLines(u"app.t"_s, false, Values, Lines);
    EXPECT_LINES(
        Lines, (QStringList{u"INSERT INTO app.t VALUES(1,'O''Brien',to_date('2024/01/05', 'yyyy/MM/dd'),"_s,
                            u"to_timestamp('2024/01/05 10:11:12', 'yyyy/MM/dd hh24:mi:ss'),1.50,'\\x00ff',"_s,
                            u"null)"_s, u";"_s}));

    // A long value stands on its own line and the parenthesis may stand alone.
    const QString Long = u"'"_s + QString(80, u'x') + u"'"_s;
    Lines.clear();
    // The opening up to "1," is 58 characters, still under the limit, so the 82-character value
    // joins it and the break comes after. The true argument adds OVERRIDING SYSTEM VALUE, without
    // which PostgreSQL refuses explicit values for a GENERATED ALWAYS identity column.
    AppendInsertLines(u"\"Mixed Case\""_s, true, {u"1"_s, Long}, Lines);
    EXPECT_LINES(Lines, (QStringList{u"INSERT INTO \"Mixed Case\" OVERRIDING SYSTEM VALUE VALUES(1,"_s + Long,
                                     u")"_s, u";"_s}));
    Lines.clear();
    // With no values to write the statement must switch to DEFAULT VALUES, since PostgreSQL does
    // not accept an empty VALUES().
    AppendInsertLines(u"t"_s, false, {}, Lines);
    EXPECT_LINES(Lines, (QStringList{u"INSERT INTO t DEFAULT VALUES"_s, u";"_s}));
}

// In mode 1 every table has its own file and SchemaFirst orders the schema and DATA folders. In
// mode 2 the file is _DATA.SQL, directly under the root or, with Dir, in a folder named after the
// schema or TABLE. Mode 0 yields an empty path and no folders.
TEST(TableRows, DataFilePaths) {
    struct TCase {
        int Mode;
        bool Dir;
        bool SchemaFirst;
        QString Schema, Table;
        bool First;
        QString File;
        // Parents come before children, so the folders can be made in list order; the root itself
        // is not listed.
        QStringList Folders;
        // True only in mode 2 for a table that is not the first; mode 1 expects false even when
        // First is false.
        bool Append;
    };
    const QString P = u"/out"_s;
    // In the hostile names the slash is dropped, so a/b becomes ab and ../x becomes the plain file
    // name ..x, while a name that is only .. becomes an underscore.
    const QList<TCase> Cases = {
        {1,
         false,
         true,
         u"app"_s,
         u"t"_s,
         false,
         u"/out/app/DATA/t.SQL"_s,
         {u"/out/app"_s, u"/out/app/DATA"_s},
         false},
        {1,
         true,
         false,
         u"app"_s,
         u"t"_s,
         true,
         u"/out/DATA/app/t.SQL"_s,
         {u"/out/DATA"_s, u"/out/DATA/app"_s},
         false},
        {2, true, true, u"app"_s, u"t"_s, false, u"/out/app/_DATA.SQL"_s, {u"/out/app"_s}, true},
        {2, true, false, u"app"_s, u"t"_s, true, u"/out/TABLE/_DATA.SQL"_s, {u"/out/TABLE"_s}, false},
        {2, false, false, u"app"_s, u"t"_s, false, u"/out/_DATA.SQL"_s, {}, true},
        // Catalog names never leave the folder.
        {1,
         false,
         false,
         u"a/b"_s,
         u"../x"_s,
         true,
         u"/out/DATA/ab/..x.SQL"_s,
         {u"/out/DATA"_s, u"/out/DATA/ab"_s},
         false},
        {1,
         false,
         true,
         u".."_s,
         u"t"_s,
         true,
         u"/out/_/DATA/t.SQL"_s,
         {u"/out/_"_s, u"/out/_/DATA"_s},
         false},
        {0, false, false, u"app"_s, u"t"_s, true, QString(), {}, false},
    };
    for (const TCase& C : Cases) {
        const TRowDataFile R = RowDataFile(P, C.Mode, C.Dir, C.SchemaFirst, C.Schema, C.Table, C.First);
        EXPECT_EQ(R.File.toStdString(), C.File.toStdString())
            << C.Schema.toStdString() << '.' << C.Table.toStdString();
        EXPECT_EQ(R.Folders, C.Folders) << C.File.toStdString();
        EXPECT_EQ(R.Append, C.Append) << C.File.toStdString();
    }
}

TEST(TableRows, DataFilesOpened) {
    QTemporaryDir Root;
    ASSERT_TRUE(Root.isValid());
    // The QFile is local to the lambda, so its destructor flushes and closes it before a later
    // Read opens the same path.
    auto Write = [&](int Mode, const QString& Schema, const QString& Table, bool First,
                     const QByteArray& Text) {
        QFile F;
        const TRowDataFile R = RowDataFile(Root.path(), Mode, false, false, Schema, Table, First);
        EXPECT_TRUE(OpenRowDataFile(R, F)) << R.File.toStdString();
        F.write(Text);
        return R.File;
    };
    // The word "missing" keeps a file that cannot be opened apart from one that is empty.
    auto Read = [](const QString& Name) {
        QFile F(Name);
        return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray("missing");
    };
    // One _DATA.SQL a run: the tables after the first append, the next run starts empty.
    const QString Data = Write(2, u"app"_s, u"t1"_s, true, "a\n");
    Write(2, u"app"_s, u"t2"_s, false, "b\n");
    EXPECT_EQ(Read(Data), "a\nb\n");
    Write(2, u"app"_s, u"t1"_s, true, "c\n");
    EXPECT_EQ(Read(Data), "c\n");
    // A file per table, made anew, its folders made, under the root whatever the names say.
    const QString One = Write(1, u"a/b"_s, u"../x"_s, false, "d\n");
    // First is false here too, yet the old content must go: per-table files are not appended to.
    Write(1, u"a/b"_s, u"../x"_s, false, "e\n");
    // The slash after the root matters, as a sibling folder whose name merely begins with the
    // root's would otherwise pass.
    EXPECT_TRUE(One.startsWith(Root.path() + u'/')) << One.toStdString();
    EXPECT_EQ(Read(One), "e\n");
}

// Rows of every sort read through the cursor, replayed into the emptied table under another
// time zone, are the rows that were there; an empty table gives no statement.
class TableRowsReplay : public kxtest::PgDatabaseTest {};

TEST_F(TableRowsReplay, RowsComeBack) {
    KX_REQUIRE_SERVER();
    TFDConnection& C = Conn();
    // The rows are read under this zone and the script sets another, so timestamptz values survive
    // only if their offsets are written out.
    C.ExecSQL(u"SET TimeZone = 'Asia/Tokyo'"_s);
    C.ExecSQL(u"CREATE SCHEMA app"_s);
    C.ExecSQL(u"CREATE TYPE app.mood AS ENUM ('ok', 'x''); DROP TABLE t; --')"_s);
    // The table name holds a quote and a semicolon to exercise quoting. The first and last of the
    // 16 columns, id and g, are the ones the server fills itself.
    C.ExecSQL(
        u"CREATE TABLE app.\"a\"\"b;c\" (id integer GENERATED ALWAYS AS IDENTITY, n numeric, f float8, b "
        u"boolean, "
        u"by bytea, d date, tm time(6), ttz timetz, ts timestamp, tz timestamptz, m app.mood, u uuid, "
        u"arr varchar(20)[], j jsonb, txt text, g integer GENERATED ALWAYS AS (id * 2) STORED)"_s);
    C.ExecSQL(
        u"INSERT INTO app.\"a\"\"b;c\" (n, f, b, by, d, tm, ttz, ts, tz, m, u, arr, j, txt) VALUES "
        u"(1.50, 'NaN', true, '\\x00ff', '2024-01-05', '10:11:12.123456', '10:11:12+05:30', '2024-01-05 "
        u"10:11:12', "
        u"'2024-01-05 10:11:12.5+02', 'x''); DROP TABLE t; --', '0b7e1c9e-3f0a-4a8e-9d2c-2b1d6f1e7a10', "
        u"'{a,\"b c\",NULL}', '{\"k\": \"v''s\"}', repeat('long ', 30)), "
        u"('NaN', '-Infinity', false, '', '0044-03-15 BC', '00:00:00', NULL, '2024-01-05 00:00:00', "
        u"'infinity', 'ok', NULL, '{}', 'null', ''), "
        u"(NULL, 'Infinity', NULL, NULL, 'infinity', NULL, NULL, '-infinity', '1900-01-01 "
        u"00:00:00+09:18:59', "
        u"NULL, NULL, NULL, NULL, NULL)"_s);
    C.ExecSQL(u"INSERT INTO app.\"a\"\"b;c\" (n) SELECT g FROM generate_series(1, 1200) g"_s);
    C.ExecSQL(u"CREATE TABLE app.empty (id integer)"_s);

    // The whole row is cast to text, so each column counts, ids included. Ordering by id makes the
    // two snapshots comparable, as a table has no order of its own.
    const QString Rows = u"SELECT string_agg(t::text, E'\\n' ORDER BY id) FROM app.\"a\"\"b;c\" t"_s;
    auto Snapshot = [&] {
        TFDQuery Q(&C);
        Q.Open(Rows);
        return Q.Fields(0).AsString();
    };
    const QString Before = Snapshot();

    // Entries are matched to columns by position: 0 is id and 15 is g. PostgreSQL rejects explicit
    // values for a stored generated column, so g has to be marked.
    QList<TRowColumnPlan> Plan(16);
    Plan[0].IdentityAlways = true;
    Plan[15].Generated = true;
    QStringList Script = {u"SET TimeZone = 'America/St_Johns';"_s};
    // The name is passed twice, once raw as the catalog holds it and once quoted for use in SQL.
    const qint64 Count = WriteTableRows(C, u"app"_s, u"a\"b;c"_s, u"app.\"a\"\"b;c\""_s, Plan,
                                        TRowValueFormat(), [&](const QStringList& Lines) {
                                            for (const QString& L : Lines) Script << L;
                                        });
    // Three handwritten rows plus 1200 from generate_series.
    EXPECT_EQ(Count, 1203);
    // Counts callback calls, as returning 0 is not enough: an empty table must not call back even
    // with an empty list.
    int Calls = 0;
    EXPECT_EQ(WriteTableRows(C, u"app"_s, u"empty"_s, u"app.empty"_s, {}, TRowValueFormat(),
                             [&](const QStringList&) { ++Calls; }),
              0);
    EXPECT_EQ(Calls, 0);

    // TRUNCATE leaves the identity sequence where it stood, so the old ids return only because the
    // script writes them explicitly.
    C.ExecSQL(u"TRUNCATE app.\"a\"\"b;c\""_s);
    EXPECT_EQ(kxtest::ReplayScript(Database(), Script.join(u'\n')).toStdString(), std::string());
    EXPECT_EQ(Snapshot().toStdString(), Before.toStdString());
}

}  // namespace
