// The table's script writer on the sandbox through the real connection window: DDL, rows,
// indexes and a partition's ATTACH written, replayed by psql and compared with the original.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "core/kxsub.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_options.h"
#include "core/kxsub_quote.h"
#include "core/kxsub_records.h"
#include "main/fmain.h"
#include "main/fobject.h"
#include "main/fobject_script.h"
#include "objwin/objwin.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "table_ddl_fixture.h"

using namespace Qt::StringLiterals;

namespace {

// The fixture loads whole: every app table in the listed order, and the grant given by a role
// that is not the owner.
TEST(TableDdlFixture, Loads) {
    KX_REQUIRE_SERVER();
    kxtest::TTableDdlDatabase F;
    auto C = F.Db.Connect();
    TFDQuery Q(C.get());
    Q.SetSQL(
        u"SELECT string_agg(relname, ',' ORDER BY oid) FROM pg_class"
        u" WHERE relnamespace = 'app'::regnamespace AND relkind IN ('r', 'p', 'f')"_s);
    Q.Open();
    EXPECT_EQ(Q.Fields(0).AsString(), kxtest::TableDdlAppTables().join(u','));
    Q.Close();
    Q.SetSQL(u"SELECT relacl::text FROM pg_class WHERE oid = 'rf.t_gr'::regclass"_s);
    Q.Open();
    EXPECT_TRUE(Q.Fields(0).AsString().contains(F.B + u"=r/"_s + F.Alice))
        << Q.Fields(0).AsString().toStdString();
}

QString Utf16(const QByteArray& Bytes) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(Bytes.constData()), Bytes.size() / 2);
}

// The lines only one of two dumps holds: "-" before, "+" after.
std::string DumpDifference(const QStringList& Before, const QStringList& After) {
    QStringList D;
    for (const QString& L : Before)
        if (!After.contains(L)) D << u"- "_s + L;
    for (const QString& L : After)
        if (!Before.contains(L)) D << u"+ "_s + L;
    return D.join(u'\n').toStdString();
}

QStringList Column(TFDConnection& C, const QString& SQL, const QString& Param = QString()) {
    TFDQuery Q(&C);
    Q.SetSQL(SQL);
    if (!Param.isNull()) Q.ParamByName(u"P"_s).SetAsString(Param);
    QStringList Values;
    for (Q.Open(); !Q.Eof(); Q.Next()) Values << Q.Fields(0).AsString();
    return Values;
}

// A main window and a connection window with the registered windows of this folder; the
// script options of the round trip: indexes, rows and storage clauses, schema names written.
class TableScriptServer : public ::testing::Test {
protected:
    void SetUp() override {
        KX_REQUIRE_SERVER();
        InitializeCoreServices();
        RegisterObjWinWindows();
        Main = std::make_unique<TfrmMain>();
        // The main window has read the stored options.
        GlobalScriptOption.Owner = 0;
        GlobalScriptOption.Index = true;
        GlobalScriptOption.Insert = true;
        GlobalScriptOption.Storage = true;
        GlobalScriptOption.InsertMode = 0;
        GlobalScriptOption.OneScript = false;
        GlobalScriptOption.NullLine = false;
    }
    void TearDown() override {
        if (Main) Main->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Main.reset();
        FinalizeCoreServices();
    }
    TfrmObject* Logon(const kxtest::TPgTempDatabase& Db, const QString& Schema) {
        const kxtest::PgServer& S = kxtest::Server();
        auto* W =
            new TfrmObject(Main.get(), S.host, S.port, Db.Name(), Schema, S.user, S.password, 0x00F0CAA6);
        QCoreApplication::processEvents();
        return W;
    }
    // The script OutputScript writes; a failed writer fails the test.
    static QString Script(TfrmObject* W, int Kind, const QString& Schema, const QString& Name,
                          const QString& Table = QString()) {
        QBuffer B;
        B.open(QIODevice::WriteOnly);
        const TScriptOutcome R = W->OutputScript(Kind, Schema, Name, &B, QString(), QString(), TOid(), Table);
        EXPECT_TRUE(R.HasWriter) << Kind;
        EXPECT_FALSE(R.Failed) << Name.toStdString() << ": " << R.Error.toStdString();
        return Utf16(B.data());
    }

    std::unique_ptr<TfrmMain> Main;
};

// Every app table's script with its indexes and rows, then its triggers', rules' and policies'
// scripts and its grants, replayed under another time zone over the dropped tables (their
// serial sequences kept), give back the same schema and the same rows. The connection window
// is logged on to app, so that server-printed texts would lose the schema if a reader let them.
TEST_F(TableScriptServer, ScriptDdlRoundTrip) {
    kxtest::TTableDdlDatabase F;
    GlobalOption.UpdateToCommit = true;
    TfrmObject* W = Logon(F.Db, u"app"_s);
    ASSERT_TRUE(W);
    auto C = F.Db.Connect();
    QString All = u"SET TimeZone = 'Pacific/Chatham';\n"_s;
    QStringList Qualified;
    for (const QString& Name : kxtest::TableDdlAppTables()) {
        const QString Q = u"app."_s + QuoteRawIdent(Name);
        Qualified << Q;
        const QString Table = Script(W, okTable, u"app"_s, Name);
        EXPECT_TRUE(Table.startsWith(u"CREATE"_s)) << Name.toStdString() << "\n" << Table.toStdString();
        All += Table;
        for (const QString& T : Column(*C,
                                       u"SELECT tgname FROM pg_trigger WHERE tgrelid = CAST(:P AS regclass)"
                                       u" AND NOT tgisinternal AND tgparentid = 0 ORDER BY tgname"_s,
                                       Q))
            All += Script(W, okTrigger, u"app"_s, T, Name);
        for (const QString& R :
             Column(*C,
                    u"SELECT rulename FROM pg_rewrite WHERE ev_class = CAST(:P AS regclass)"
                    u" AND rulename <> '_RETURN' ORDER BY rulename"_s,
                    Q))
            All += Script(W, okRule, u"app"_s, R, Name);
        for (const QString& P :
             Column(*C,
                    u"SELECT polname FROM pg_policy WHERE polrelid = CAST(:P AS regclass) ORDER BY polname"_s,
                    Q))
            All += Script(W, okPolicy, u"app"_s, P, Name);
        QBuffer G;
        G.open(QIODevice::WriteOnly);
        W->OutputGrant(u"app"_s, Name, &G, 1, u"TABLE"_s, QString());
        All += Utf16(G.data());
    }
    const QStringList Before = F.Dump();
    QList<QStringList> Rows;
    for (const QString& Q : Qualified) Rows << F.Rows(Q);

    // Serial sequences stay; the tables go.
    for (const QString& S : Column(*C,
                                   u"SELECT format('%I.%I', n.nspname, s.relname) FROM pg_depend d"
                                   u" JOIN pg_class s ON s.oid = d.objid AND s.relkind = 'S'"
                                   u" JOIN pg_namespace n ON n.oid = s.relnamespace"
                                   u" WHERE d.deptype = 'a' AND n.nspname = 'app'"_s))
        C->ExecSQL(u"ALTER SEQUENCE "_s + S + u" OWNED BY NONE"_s);
    C->ExecSQL(u"DROP FOREIGN TABLE app.ft"_s);
    C->ExecSQL(
        u"DROP TABLE "_s +
        Column(*C,
               u"SELECT format('app.%I', relname) FROM pg_class WHERE relnamespace = 'app'::regnamespace"
               u" AND relkind IN ('r', 'p') AND NOT relispartition"_s)
            .join(u", "_s) +
        u" CASCADE"_s);
    ASSERT_EQ(F.Replay(All), QString()) << All.toStdString();
    const QStringList After = F.Dump();
    EXPECT_EQ(After, Before) << DumpDifference(Before, After);
    for (qsizetype I = 0; I < Qualified.size(); ++I)
        EXPECT_EQ(F.Rows(Qualified[I]), Rows[I]) << Qualified[I].toStdString();
}

}  // namespace
