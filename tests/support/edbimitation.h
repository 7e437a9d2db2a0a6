#pragma once
// The imitated EDB catalogs and a forced server identity, for the EDB paths of any window.

#include <QByteArray>
#include <QString>

#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "sqlfixture.h"
#include "testenv.h"

namespace kxtest {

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
