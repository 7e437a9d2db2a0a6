// Type texts against the sandbox server: a column rebuilt from FormatTypeName has the type it
// was read from, and the size of an information-schema row comes from its fields.

#include <gtest/gtest.h>

#include "core/kxsub_catalog_types.h"
#include "core/kxsub_options.h"
#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"

namespace {

// Each test gets the table src, whose columns cover modifiers, arrays, quoted type names and a
// type from another schema. UseLowerName is global and is therefore saved in SetUp and restored in
// TearDown.
class TypesServerTest : public kxtest::PgDatabaseTest {
protected:
    void SetUp() override {
        // The base class goes first, since the statements below need its connection.
        PgDatabaseTest::SetUp();
        m_saved = GlobalOption.UseLowerName;
        Conn().ExecSQL(u"CREATE SCHEMA other"_qs);
        Conn().ExecSQL(u"CREATE TYPE other.\"Mood Type\" AS ENUM ('a', 'b')"_qs);
        Conn().ExecSQL(u"CREATE TYPE \"MyType\" AS (x int)"_qs);
        // The negative scale of c2 is accepted by PostgreSQL from version 15 on; an older server
        // refuses the statement.
        Conn().ExecSQL(
            u"CREATE TABLE src (c1 varchar(10), c2 numeric(5,-2), c3 bit varying(7), c4 timestamptz(0)[], "
            "c5 interval day to second(3), c6 \"MyType\", c7 other.\"Mood Type\"[], c8 char(5), "
            "c9 numeric(10,2)[], c10 interval second(0), c11 interval year to month, c12 time(2))"_qs);
    }
    void TearDown() override {
        GlobalOption.UseLowerName = m_saved;
        PgDatabaseTest::TearDown();
    }

    struct TColumn {
        QString Name, BareType, FullType;
        int Typmod;
    };
    // Reads the columns in table order, leaving out the system columns, whose attnum is negative.
    // format_type with NULL gives the name without its modifier, the input for FormatTypeName;
    // with atttypmod it gives the server's own full text, which serves as the measure.
    std::vector<TColumn> Columns(const QString& table) {
        TFDQuery q(&Conn());
        q.SetSQL(
            u"SELECT attname, format_type(atttypid, NULL), atttypmod, format_type(atttypid, atttypmod) "
            "FROM pg_attribute WHERE attrelid = CAST(:T AS regclass) AND attnum > 0 ORDER BY attnum"_qs);
        q.ParamByName(u"T"_qs).SetAsString(table);
        q.Open();
        std::vector<TColumn> columns;
        // Fields 2 and 3 are swapped on purpose: the query returns the modifier before the full
        // type, while TColumn holds it last.
        for (; !q.Eof(); q.Next())
            columns.push_back({q.Fields(0).AsString(), q.Fields(1).AsString(), q.Fields(3).AsString(),
                               q.Fields(2).AsInteger()});
        return columns;
    }

private:
    bool m_saved = false;
};

TEST_F(TypesServerTest, ColumnsRebuiltFromTheTypeTextKeepTheirType) {
    const std::vector<TColumn> source = Columns(u"src"_qs);
    ASSERT_EQ(source.size(), 12u);
    // A type text must name the same type whatever the option says, so each setting builds its own
    // table.
    for (bool option : {true, false}) {
        GlobalOption.UseLowerName = option;
        QStringList defs;
        // For c1 the bare type "character varying" with modifier 14 becomes "c1 character
        // varying(10)".
        for (const TColumn& c : source) defs << c.Name + u' ' + FormatTypeName(c.BareType, c.Typmod);
        const QString table = option ? u"copy_on"_qs : u"copy_off"_qs;
        Conn().ExecSQL(u"CREATE TABLE "_qs + table + u" ("_qs + defs.join(u", "_qs) + u')');
        const std::vector<TColumn> copy = Columns(table);
        ASSERT_EQ(copy.size(), source.size());
        // Compares the server's texts for both tables, not the text that was built, so a different
        // spelling of the same type passes.
        for (size_t i = 0; i < source.size(); ++i)
            EXPECT_EQ(copy[i].FullType, source[i].FullType) << defs[int(i)].toStdString();
    }
}

TEST_F(TypesServerTest, ColumnSizeFromInformationSchemaFields) {
    TFDQuery q(&Conn());
    q.SetSQL(
        u"SELECT C.column_name, T.typname, C.character_maximum_length, C.numeric_precision, C.numeric_scale "
        "FROM information_schema.columns AS C JOIN pg_attribute AS A ON A.attrelid = CAST('src' AS regclass) "
        "AND A.attname = C.column_name JOIN pg_type AS T ON T.oid = A.atttypid "
        "WHERE C.table_name = 'src' ORDER BY C.ordinal_position"_qs);
    q.Open();
    // One entry per column, with nothing after the equals sign where the fields give no size. The
    // scale of c2 is held in 11 bits, so -2 reads as 2048 - 2 = 2046. Arrays, intervals and
    // time(2) stay empty here, although their types carry modifiers.
    QStringList sizes;
    for (; !q.Eof(); q.Next())
        sizes << q.Fields(0).AsString() + u'=' +
                     FormatColumnSize(q.Fields(1).AsString(), q.Fields(2), q.Fields(3), q.Fields(4));
    // c2's scale is the server's unsigned reading of -2.
    EXPECT_EQ(sizes, QStringList({u"c1=10"_qs, u"c2=5,2046"_qs, u"c3=7"_qs, u"c4="_qs, u"c5="_qs, u"c6="_qs,
                                  u"c7="_qs, u"c8=5"_qs, u"c9="_qs, u"c10="_qs, u"c11="_qs, u"c12="_qs}));
}

}  // namespace
