#pragma once
// A main window and logons of connection windows against the sandbox, each test in its own
// database with a schema "Sales".

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTreeWidget>

#include <memory>

#include "core/kxsub.h"
#include "core/kxsub_options.h"
#include "main/fmain.h"
#include "main/fobject.h"
#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "sqlfixture.h"
#include "testenv.h"

namespace kxtest {

class ConnectionWindow : public kxtest::PgDatabaseTest {
protected:
    void SetUp() override {
        KX_REQUIRE_SERVER();
        PgDatabaseTest::SetUp();
        InitializeCoreServices();
        Conn().ExecSQL(u"CREATE SCHEMA \"Sales\""_qs);
        Main = std::make_unique<TfrmMain>();
        GlobalOption.UpdateToCommit = true;
    }
    void TearDown() override {
        if (Main) Main->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Main.reset();
        FinalizeCoreServices();
        PgDatabaseTest::TearDown();
    }

    TfrmObject* Logon(const QString& Schema, const QString& Password = kxtest::Server().password) {
        const kxtest::PgServer& S = kxtest::Server();
        return new TfrmObject(Main.get(), S.host, S.port, Database().Name(), Schema, S.user, Password,
                              0x00F0CAA6);
    }
    // Selects the node of Kind under the schema node Schema above the tree's current node, and
    // fills the object list from it.
    static void SelectKind(TfrmObject* W, const QString& Schema, const QString& Kind) {
        QTreeWidgetItem* Node = W->lstTree->currentItem();
        while (Node && Node->text(0) != Schema) Node = Node->parent();
        ASSERT_NE(Node, nullptr);
        for (int I = 0; I < Node->childCount(); ++I)
            if (Node->child(I)->text(0) == Kind) W->lstTree->setCurrentItem(Node->child(I));
        W->ShowObject(false);
    }
    static QString Scalar(TFDConnection& C, const QString& Sql) {
        TFDQuery Q(&C);
        Q.Open(Sql);
        return Q.Fields(0).AsString();
    }
    int Backends() {
        return Scalar(Conn(), u"SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"_qs)
            .toInt();
    }

    std::unique_ptr<TfrmMain> Main;
};

// The objects of every listed kind (tests/main/objects.sql): schemas s1, s2 and "Mixed Case"
// with tables, triggers, types, routines, sequences and the rest, run on C.
#define KX_OBJECTS_SQL QStringLiteral(KXP_SOURCE_DIR "/tests/main/objects.sql")
inline void LoadObjects(TFDConnection& C) {
    RunSqlFile(C, KX_OBJECTS_SQL);
}

// The imitated EDB catalogs (tests/fixtures/edb_imitation.sql) in Db, readable by the test
// role; with SearchPath the database's own search path puts them ahead of pg_catalog, so that a
// window under a forced EDB identity reads them from its first statement on.
inline void LoadEdbImitation(const TPgTempDatabase& Db, bool SearchPath) {
    auto Super = Db.ConnectSuperuser();
    RunSqlFile(*Super, KX_FIXTURE("edb_imitation.sql"));
    const QString Role = u"\""_qs + Server().user + u"\""_qs;
    Super->ExecSQL(u"GRANT USAGE ON SCHEMA edbsim TO "_qs + Role);
    Super->ExecSQL(u"GRANT SELECT ON ALL TABLES IN SCHEMA edbsim TO "_qs + Role);
    if (SearchPath)
        Super->ExecSQL(u"ALTER DATABASE \"%1\" SET search_path = edbsim, pg_catalog"_qs.arg(Db.Name()));
}

// Forces the server identity of the connections opened while it lives.
class TForcedServer {
public:
    explicit TForcedServer(const char* VersionText) { qputenv("KXP_FORCE_SERVER_VERSION", VersionText); }
    ~TForcedServer() { qunsetenv("KXP_FORCE_SERVER_VERSION"); }
    TForcedServer(const TForcedServer&) = delete;
    TForcedServer& operator=(const TForcedServer&) = delete;
};

}  // namespace kxtest
