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
#include "edbimitation.h"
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

}  // namespace kxtest
