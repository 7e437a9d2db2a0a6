#pragma once
// A database of its own holding tests/fixtures/catalog_kinds.sql and edb_imitation.sql, with a
// superuser connection to it.

#include <memory>

#include <QString>

#include <gtest/gtest.h>

#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "sqlfixture.h"
#include "testenv.h"

namespace kxtest {

class CatalogDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        KX_REQUIRE_SERVER();
        m_db = std::make_unique<TPgTempDatabase>(QStringLiteral("kxt_catalog"));
        m_conn = m_db->ConnectSuperuser();
        RunSqlFile(*m_conn, KX_FIXTURE("catalog_kinds.sql"));
        RunSqlFile(*m_conn, KX_FIXTURE("edb_imitation.sql"));
        m_version = QueryText(QStringLiteral("SHOW server_version_num")).toInt();
    }
    void TearDown() override {
        m_conn.reset();
        m_db.reset();
    }

    TFDConnection& Conn() { return *m_conn; }
    // major * 10000 + minor * 100 + patch, as the connection window holds it.
    int ServerVersion() const { return m_version; }

    // The first column of the first row, as text.
    QString QueryText(const QString& sql) {
        TFDQuery q(m_conn.get());
        q.SetParamCreate(false);
        q.Open(sql);
        return q.Eof() ? QString() : q.Fields(0).AsString();
    }
    void UseEdbImitation(bool on) {
        m_conn->ExecSQL(on ? QStringLiteral("SET search_path = edbsim, pg_catalog")
                           : QStringLiteral("RESET search_path"));
    }

private:
    std::unique_ptr<TPgTempDatabase> m_db;
    std::unique_ptr<TFDConnection> m_conn;
    int m_version = 0;
};

}  // namespace kxtest
