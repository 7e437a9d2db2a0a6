// Routine arguments read from the catalog fixture and formatted by mode selection.

#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "core/kxsub_catalog.h"
#include "core/kxsub_options.h"
#include "platform/db/fderror.h"

namespace {

// Runs with the upper-case-names option as given, and puts it back afterwards.
class TUseLowerName {
public:
    // The member is set before the body runs, so it holds the old value and not the new one.
    explicit TUseLowerName(bool on) : m_was(GlobalOption.UseLowerName) { GlobalOption.UseLowerName = on; }
    // Runs on an early return from a failed assertion as well, so the global option does not leak
    // into the next test.
    ~TUseLowerName() { GlobalOption.UseLowerName = m_was; }

private:
    bool m_was;
};

// Looks up fixture routines by signature and reads their arguments over the test connection, so
// the tests need a database server.
class CatalogArgs : public kxtest::CatalogDatabaseTest {
protected:
    // The regprocedure cast resolves the name together with its argument types, so overloads stay
    // apart, and an unknown signature is a server error. The text goes between single quotes as it
    // is and must not contain one itself.
    unsigned Oid(const char* routine) {
        return QueryText(QStringLiteral("SELECT '%1'::regprocedure::oid").arg(QString::fromUtf8(routine)))
            .toUInt();
    }
    // A version of 0 means that of the connected server; another number makes the reader act as it
    // would for that version. The query has to be closed again on return, so that callers can
    // reuse it.
    FncArgArray Read(unsigned oid, int version = 0) {
        TFDQuery q(&Conn());
        FncArgArray args;
        EXPECT_TRUE(ReadFunctionArgs(oid, q, args, version ? version : ServerVersion()));
        EXPECT_FALSE(q.Active());
        return args;
    }
};

// The selection is a plain number, so a row can also pass a value that matches no mode.
struct TFormatCase {
    const char* routine;
    unsigned char selection;
    const char* schema;
    const char* text;
};

TEST_F(CatalogArgs, FormatsTheSelectedModes) {
    // Type names come from the catalog: quoted whatever the option.
    TUseLowerName off(false);
    // f_modes has one argument of each mode: in, inout, out and variadic. Input therefore takes
    // all but the out one and gives int4, text and _int4, while selection 7 matches nothing and
    // gives an empty text. A type from pg_catalog or from the given schema has no prefix, any
    // other has one, as the two f_other rows show. The aggregate mode has no direct argument, so
    // its text starts with the blank before ORDER BY.
    const TFormatCase cases[] = {
        {"catkinds.f(int4)", ArgSelInput, "catkinds", "\"int4\""},
        {"catkinds.f(int4)", ArgSelOut, "catkinds", "\"text\""},
        {"catkinds.f2(int4)", ArgSelInput, "catkinds", "\"int4\""},
        {"catkinds.f2(int4)", ArgSelAll, "catkinds", "\"int4\",\"int4\",\"text\""},
        {"catkinds.f2(int4)", ArgSelTable, "catkinds", "\"int4\",\"text\""},
        {"catkinds.f3(int4, text[])", ArgSelInput, "catkinds", "\"int4\",\"_text\""},
        {"catkinds.f_modes(int4, text, int4[])", ArgSelInput, "catkinds", "\"int4\",\"text\",\"_int4\""},
        {"catkinds.f_modes(int4, text, int4[])", ArgSelIn, "catkinds", "\"int4\""},
        {"catkinds.f_modes(int4, text, int4[])", ArgSelOut, "catkinds", "\"int4\""},
        {"catkinds.f_modes(int4, text, int4[])", ArgSelInOut, "catkinds", "\"text\""},
        {"catkinds.f_modes(int4, text, int4[])", ArgSelVariadic, "catkinds", "\"_int4\""},
        {"catkinds.f_modes(int4, text, int4[])", 7, "catkinds", ""},
        {"catkinds.f_other(catkinds_other.\"Pt\")", ArgSelInput, "catkinds", "\"catkinds_other\".\"Pt\""},
        {"catkinds.f_other(catkinds_other.\"Pt\")", ArgSelInput, "catkinds_other", "\"Pt\""},
        {"catkinds.total(int4)", ArgSelInput, "catkinds", "\"int4\""},
        {"catkinds.pct(float8, float8)", ArgSelInput, "catkinds", "\"float8\" ORDER BY \"float8\""},
        {"pg_catalog.mode(anyelement)", ArgSelInput, "public", " ORDER BY \"anyelement\""},
        {"catkinds.f_none()", ArgSelAll, "catkinds", ""},
    };
    for (const TFormatCase& c : cases) {
        const FncArgArray args = Read(Oid(c.routine));
        EXPECT_EQ(FormatFunctionArgs(args, c.selection, QString::fromUtf8(c.schema)).toStdString(), c.text)
            << c.routine << " selection " << int(c.selection);
    }
}

TEST_F(CatalogArgs, ReadsModesNamesAndTypes) {
    const FncArgArray args = Read(Oid("catkinds.f_modes(int4, text, int4[])"));
    // Fatal, because the loop below indexes four entries.
    ASSERT_EQ(args.size(), 4u);
    const char* modes[] = {"i", "b", "o", "v"};
    const char* names[] = {"a", "b", "c", "d"};
    // The display name differs from the catalog name used for formatting: the last type reads
    // integer[] here but _int4 there.
    const char* display[] = {"integer", "text", "integer", "integer[]"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(args[i].strMode.toStdString(), modes[i]) << i;
        EXPECT_EQ(args[i].strArgName.toStdString(), names[i]) << i;
        EXPECT_EQ(args[i].strTypeNaCon.toStdString(), display[i]) << i;
        EXPECT_EQ(args[i].strSchema.toStdString(), "pg_catalog") << i;
        EXPECT_FALSE(args[i].blnOrder) << i;
    }
    EXPECT_EQ(args[3].intOid, 1007u);  // int4[]

    const FncArgArray plain = Read(Oid("catkinds.total(int4)"));  // no modes, no names
    ASSERT_EQ(plain.size(), 1u);
    // PostgreSQL stores no modes when all arguments are plain input ones, so the reader has to
    // fill in "i" itself.
    EXPECT_EQ(plain[0].strMode.toStdString(), "i");
    EXPECT_TRUE(plain[0].strArgName.isEmpty());
}

// The first argument of pct is direct and the second is the aggregated one, so only the second
// carries the order mark that later becomes ORDER BY.
TEST_F(CatalogArgs, OrderedSetAggregateMarksItsAggregatedArguments) {
    const FncArgArray args = Read(Oid("catkinds.pct(float8, float8)"));
    ASSERT_EQ(args.size(), 2u);
    EXPECT_FALSE(args[0].blnOrder);
    EXPECT_TRUE(args[1].blnOrder);
    EXPECT_TRUE(args[1].strArgName.isEmpty());

    // Before 9.4 the catalog knows no direct arguments: nothing is marked.
    TUseLowerName off(false);
    // The server stays the same and only the version passed in is older. Both arguments then come
    // out as one plain list without ORDER BY.
    EXPECT_EQ(FormatFunctionArgs(Read(Oid("catkinds.pct(float8, float8)"), 90300), ArgSelInput, "catkinds")
                  .toStdString(),
              "\"float8\",\"float8\"");
}

TEST_F(CatalogArgs, QuotesTypesWithTheOptionOn) {
    TUseLowerName on(true);
    // The given schema "x" is not the type's own, so the prefix has to appear, quoted like the
    // type.
    EXPECT_EQ(FormatFunctionArgs(Read(Oid("catkinds.f_other(catkinds_other.\"Pt\")")), ArgSelInput, "x")
                  .toStdString(),
              "\"catkinds_other\".\"Pt\"");
    EXPECT_EQ(
        FormatFunctionArgs(Read(Oid("catkinds.f3(int4, text[])")), ArgSelInput, "catkinds").toStdString(),
        "\"int4\",\"_text\"");
}

// A missing routine is not an error: Read() still expects success and a closed query. 4000000000
// is above 2147483647 and would turn negative if it were handled as a signed 32-bit number.
TEST_F(CatalogArgs, MissingRoutineGivesNoArguments) {
    // Also above the signed 32-bit range of oids.
    for (unsigned oid : {1u, 4000000000u, 4294967295u}) EXPECT_TRUE(Read(oid).empty()) << oid;
}

TEST_F(CatalogArgs, ServerErrorsPropagate) {
    Conn().StartTransaction();
    kxtest::FailTransaction(Conn());
    TFDQuery q(&Conn());
    FncArgArray args;
    try {
        ReadFunctionArgs(Oid("catkinds.f(int4)"), q, args, ServerVersion());
        // Records the failure without leaving the test, so the rollback below still runs.
        ADD_FAILURE() << "no error in a failed transaction";
    } catch (const EFDDBEngineException& e) {
        // PostgreSQL reports this state for commands sent in a transaction that has already
        // failed.
        EXPECT_EQ(e.SQLState().toStdString(), "25P02");
    }
    // The connection refuses further queries until the failed transaction is ended.
    Conn().Rollback();
}

// Works on hand-made arguments and needs no database.
TEST(CatalogFormatArgs, SchemaComparedByCaseAndOrderArgumentsJoined) {
    TUseLowerName off(false);
    auto arg = [](const char* mode, const char* schema, const char* type, bool order = false) {
        TFuncArgument a;
        a.strMode = QString::fromUtf8(mode);
        a.strSchema = QString::fromUtf8(schema);
        a.strTypeNaOri = QString::fromUtf8(type);
        a.blnOrder = order;
        return a;
    };
    // Schemas are compared by case, so "Public" keeps its prefix while "public" loses it. The out
    // argument t2 is not input and drops out, and the two ordered ones share a single ORDER BY.
    const FncArgArray args = {arg("i", "public", "t1"), arg("o", "public", "t2"),
                              arg("i", "Public", "t3"), arg("i", "pg_catalog", "int4"),
                              arg("i", "s", "a", true), arg("i", "s", "b", true)};
    EXPECT_EQ(FormatFunctionArgs(args, ArgSelInput, QStringLiteral("public")).toStdString(),
              "\"t1\",\"Public\".\"t3\",\"int4\" ORDER BY \"a\",\"b\"");
    // An empty list gives an empty text, with no stray ORDER BY.
    EXPECT_EQ(FormatFunctionArgs({}, ArgSelAll, QStringLiteral("public")).toStdString(), "");
}

}  // namespace
