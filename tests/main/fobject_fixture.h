#pragma once
// A main window and logons of connection windows against the sandbox, each test in its own
// database with a schema "Sales".

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <memory>

#include "core/kxsub.h"
#include "core/kxsub_options.h"
#include "main/fmain.h"
#include "main/fobject.h"
#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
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

}  // namespace kxtest
