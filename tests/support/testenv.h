#pragma once
// Shared test environment: the sandbox server's connection values and per-test folders.

#include <QByteArray>
#include <QString>

namespace kxtest {

struct PgServer {
    QString host;
    QString port;
    QString user;
    QString password;
    QString database;
    QString superUser;
    QString superPassword;
    QString passFile;
    QString binDir;  // folder of the server's command-line tools
};

// The sandbox server from the PG* variables that scripts/pg-sandbox prints.
// Fails the calling test (never skips) when no server is configured.
const PgServer& Server();

// True when the PG* variables name a server.
bool HasServer();

// A libpq connection string for the test role, optionally for another database.
QString ConnInfo(const QString& database = QString());

// Path of a program built in this tree (relative to the build folder).
QString BuiltProgram(const QString& relativePath);

// Writes bytes as the whole file folder/name (the test fails when it cannot); returns its path.
QString WriteTestFile(const QString& folder, const QString& name, const QByteArray& bytes);

}  // namespace kxtest

// Use at the top of a test that needs the sandbox server.
#define KX_REQUIRE_SERVER()                                                              \
    do {                                                                                  \
        if (!kxtest::HasServer())                                                         \
            FAIL() << "no sandbox server: run scripts/test, or eval $(scripts/pg-sandbox env)"; \
    } while (0)
