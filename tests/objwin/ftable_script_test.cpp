// The table's script writer on the sandbox through the real connection window: DDL, rows,
// indexes and a partition's ATTACH written, replayed by psql and compared with the original.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <memory>

#include "controls/kxcomctrls.h"
#include "core/kxsub.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_quote.h"
#include "core/kxsub_records.h"
#include "main/fmain.h"
#include "main/fmain_windows.h"
#include "main/fobject.h"
#include "main/fobject_script.h"
#include "objwin/objwin.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/ui/msgbox.h"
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
        // The main window has read the stored options; the tests after these get them back.
        SavedOption = GlobalOption;
        SavedScriptOption = GlobalScriptOption;
        GlobalScriptOption.Owner = 0;
        GlobalScriptOption.Index = true;
        GlobalScriptOption.Insert = true;
        GlobalScriptOption.Storage = true;
        GlobalScriptOption.InsertMode = 0;
        GlobalScriptOption.OneScript = false;
        GlobalScriptOption.NullLine = false;
    }
    void TearDown() override {
        // Before the main window stores them.
        GlobalOption = SavedOption;
        GlobalScriptOption = SavedScriptOption;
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
    TkxOption SavedOption;
    TScriptOption SavedScriptOption;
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

// Under another schema and name: the CREATE and the rows name the copy (its keys named after
// it without the index option), a partition is written without its ATTACH, and the script
// builds the copy beside the original.
TEST_F(TableScriptServer, UnderAnotherName) {
    kxtest::TTableDdlDatabase F;
    GlobalOption.UpdateToCommit = true;
    TfrmObject* W = Logon(F.Db, u"app"_s);
    ASSERT_TRUE(W);
    GlobalScriptOption.Index = false;
    auto Copy = [&](const QString& Name, const QString& NewName) {
        QBuffer B;
        B.open(QIODevice::WriteOnly);
        const TScriptOutcome R =
            W->OutputScript(okTable, u"app"_s, Name, &B, u"pre"_s, NewName, TOid(), QString());
        EXPECT_FALSE(R.Failed) << R.Error.toStdString();
        return Utf16(B.data());
    };
    const QString T = Copy(u"t"_s, u"t copy"_s);
    EXPECT_TRUE(T.startsWith(u"CREATE TABLE \"pre\".\"t copy\"\r\n"_s)) << T.toStdString();
    EXPECT_TRUE(T.contains(u"INSERT INTO \"pre\".\"t copy\" VALUES(1,'O''Brien','abc',5)\r\n"_s))
        << T.toStdString();
    const QString P = Copy(u"pt_2024"_s, u"pt copy"_s);
    EXPECT_TRUE(P.startsWith(u"CREATE TABLE \"pre\".\"pt copy\"\r\n"_s)) << P.toStdString();
    EXPECT_FALSE(P.contains(u"ATTACH"_s)) << P.toStdString();
    EXPECT_FALSE(GlobalOption.flgCallFromTbl);
    ASSERT_EQ(F.Replay(T + P), QString()) << (T + P).toStdString();
    EXPECT_EQ(F.Rows(u"pre.\"t copy\""_s), F.Rows(u"app.t"_s));
    EXPECT_EQ(F.Rows(u"pre.\"pt copy\""_s), F.Rows(u"app.pt_2024"_s));
}

// A table's rows through the real window with default options (the connection's transaction
// open, names quoted only where needed): each value by its type, wrapped after 70 characters.
TEST_F(TableScriptServer, Rows) {
    kxtest::TPgTempDatabase Db(u"kxrows"_s);
    {
        auto C = Db.Connect();
        C->ExecSQL(u"CREATE SCHEMA app"_s);
        C->ExecSQL(
            u"CREATE TABLE app.t (id integer, name text, d date, ts timestamp, n numeric(4,2), b bytea,"
            u" x text)"_s);
        C->ExecSQL(
            u"INSERT INTO app.t VALUES (1, 'O''Brien', '2024-01-05', '2024-01-05 10:11:12', 1.50,"
            u" '\\x00ff', NULL)"_s);
        C->ExecSQL(u"CREATE TABLE app.\"Empty\" (id integer)"_s);
    }
    GlobalOption.UseLowerName = false;
    GlobalScriptOption.Index = false;
    TfrmObject* W = Logon(Db, u"app"_s);
    ASSERT_TRUE(W);
    const QStringList Lines = Script(W, okTable, u"app"_s, u"t"_s).split(u"\r\n"_s);
    const qsizetype At =
        Lines.indexOf(u"INSERT INTO app.t VALUES(1,'O''Brien',to_date('2024/01/05', 'yyyy/MM/dd'),"_s);
    ASSERT_GE(At, 0) << Lines.join(u'\n').toStdString();
    EXPECT_EQ(Lines.mid(At),
              (QStringList{u"INSERT INTO app.t VALUES(1,'O''Brien',to_date('2024/01/05', 'yyyy/MM/dd'),"_s,
                           u"to_timestamp('2024/01/05 10:11:12', 'yyyy/MM/dd hh24:mi:ss'),1.50,'\\x00ff',"_s,
                           u"null)"_s, u";"_s, QString()}));
    // An empty table writes no INSERT.
    EXPECT_FALSE(Script(W, okTable, u"app"_s, u"Empty"_s).contains(u"INSERT"_s));
}

// The data files of InsertMode 1 and 2 through the script command: hostile catalog names stay
// under Path, an empty table opens no file, the rows of a run's tables collect in one _DATA.SQL
// that a second run starts anew, and the script itself holds no rows.
class TableScriptFiles : public TableScriptServer {
protected:
    void SetUp() override {
        TableScriptServer::SetUp();
        if (IsSkipped()) return;
        Db = std::make_unique<kxtest::TPgTempDatabase>(u"kxfiles"_s);
        auto C = Db->Connect();
        for (const QString& S :
             {u"CREATE SCHEMA \"a/b\""_s, u"CREATE TABLE \"a/b\".\"../x\" (id integer)"_s,
              u"INSERT INTO \"a/b\".\"../x\" VALUES (1), (2)"_s,
              u"CREATE TABLE \"a/b\".\"Empty\" (id integer)"_s, u"CREATE TABLE \"a/b\".t2 (v text)"_s,
              u"INSERT INTO \"a/b\".\"t2\" VALUES ('v')"_s})
            C->ExecSQL(S);
        Root = Out.path() + u"/out/"_s;
        GlobalScriptOption.Index = false;
        GlobalScriptOption.Dir = false;
        GlobalScriptOption.SameName = true;
        GlobalScriptOption.Grant = false;
        GlobalScriptOption.Path = Root;
        // The options dialog as accepted with these options.
        RegisterWindowOpener(u"TfrmScriptOption"_s, [](const TkxOpenArgs&) { return true; });
        W = Logon(*Db, u"a/b"_s);
    }
    void TearDown() override {
        RegisterWindowOpener(u"TfrmScriptOption"_s, {});
        TableScriptServer::TearDown();
        Db.reset();
    }
    // The script command on the tables Names of schema a/b.
    void Run(const QStringList& Names) {
        QTreeWidgetItem* Node = W->lstTree->currentItem();
        while (Node && Node->text(0) != u"a/b") Node = Node->parent();
        ASSERT_NE(Node, nullptr);
        for (int I = 0; I < Node->childCount(); ++I)
            if (Node->child(I)->text(0) == u"TABLE") W->lstTree->setCurrentItem(Node->child(I));
        W->ShowObject(false);
        for (int I = 0; I < W->lstObject->ItemCount(); ++I) {
            TListItem* It = W->lstObject->Item(I);
            It->SetSelected(Names.contains(It->Caption()));
        }
        ASSERT_EQ(W->lstObject->SelCount(), Names.size());
        TkxMsgAnswerScope Msg;
        W->actScriptExecute();
        ASSERT_EQ(Msg.Requests.size(), 1);
        EXPECT_EQ(Msg.Requests[0].Text, u"スクリプトが出力されました。"_s);
    }
    // Every file below the temporary folder, relative to it.
    QStringList Files() const {
        QStringList L;
        QDirIterator It(Out.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (It.hasNext()) L << QDir(Out.path()).relativeFilePath(It.next());
        L.sort();
        return L;
    }
    QString Read(const QString& Rel) const {
        QFile F(Out.path() + u'/' + Rel);
        return F.open(QIODevice::ReadOnly) ? QString::fromUtf8(F.readAll()) : u"<missing>"_s;
    }

    std::unique_ptr<kxtest::TPgTempDatabase> Db;
    QTemporaryDir Out;
    QString Root;
    TfrmObject* W = nullptr;
};

TEST_F(TableScriptFiles, OneFilePerTable) {
    ASSERT_TRUE(W);
    GlobalScriptOption.InsertMode = 1;
    Run({u"../x"_s, u"Empty"_s});
    // The window lists schemas first: <schema>/DATA/<table>.SQL, each name one safe part; no
    // file for the empty table's rows, and no rows in the scripts.
    EXPECT_EQ(Files(), (QStringList{u"out/..x.SQL"_s, u"out/Empty.SQL"_s, u"out/ab/DATA/..x.SQL"_s}));
    EXPECT_EQ(
        Read(u"out/ab/DATA/..x.SQL"_s),
        u"INSERT INTO \"a/b\".\"../x\" VALUES(1)\r\n;\r\nINSERT INTO \"a/b\".\"../x\" VALUES(2)\r\n;\r\n"_s);
    EXPECT_FALSE(Read(u"out/..x.SQL"_s).contains(u"INSERT"_s));
    EXPECT_TRUE(Read(u"out/..x.SQL"_s).startsWith(u"CREATE TABLE \"a/b\".\"../x\""_s));
}

TEST_F(TableScriptFiles, OneDataFileForTheRun) {
    ASSERT_TRUE(W);
    GlobalScriptOption.InsertMode = 2;
    const QString Rows =
        u"INSERT INTO \"a/b\".\"../x\" VALUES(1)\r\n;\r\nINSERT INTO \"a/b\".\"../x\" VALUES(2)\r\n;\r\n"
        u"INSERT INTO \"a/b\".\"t2\" VALUES('v')\r\n;\r\n"_s;
    // The empty table first: the file starts with the first table that has rows.
    for (int Round = 0; Round < 2; ++Round) {
        Run({u"Empty"_s, u"../x"_s, u"t2"_s});
        EXPECT_EQ(Read(u"out/_DATA.SQL"_s), Rows) << Round;
    }
    // Without overwriting the scripts, a new run still starts the data file anew.
    GlobalScriptOption.SameName = false;
    Run({u"t2"_s});
    EXPECT_EQ(Read(u"out/_DATA.SQL"_s), u"INSERT INTO \"a/b\".\"t2\" VALUES('v')\r\n;\r\n"_s);
}

}  // namespace
