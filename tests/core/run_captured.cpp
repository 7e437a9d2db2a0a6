// Running the command-line tools: pg_dump against the sandbox server with the password file,
// the wait cursor, and the folder helper.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "core/kxsub_run.h"
#include "platform/db/fdconnection.h"
#include "testenv.h"

namespace {

// The tools' environment: no password in it, the password file named instead.
QProcessEnvironment ToolEnvironment(const QString& passFile) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // libpq prefers PGPASSWORD to the password file, so an inherited one would let the tools
    // connect without reading the file.
    env.remove(QStringLiteral("PGPASSWORD"));
    env.insert(QStringLiteral("PGPASSFILE"), passFile);
    return env;
}

// Builds a request for a tool from the server's own program folder, not from the search path. The
// connection options come first and the caller's arguments last, so a database name can stand at
// the end. With -w the tool never asks for a password.
TkxProcessRequest Tool(const QString& name, const QStringList& args, const QString& passFile) {
    const kxtest::PgServer& s = kxtest::Server();
    TkxProcessRequest r;
    r.Program = QDir(s.binDir).filePath(name);
    r.Arguments = QStringList{QStringLiteral("-w"),
                              QStringLiteral("-h"),
                              s.host,
                              QStringLiteral("-p"),
                              s.port,
                              QStringLiteral("-U"),
                              s.user} +
                  args;
    r.Environment = ToolEnvironment(passFile);
    return r;
}

// Runs one command string through psql. -X keeps the user's start-up file out, and ON_ERROR_STOP
// makes a failing statement end in a failure code, so Succeeded() speaks for the SQL too. Without
// a list the output is dropped.
TkxRunResult Psql(const QString& sql, QStringList* lines = nullptr) {
    const kxtest::PgServer& s = kxtest::Server();
    return RunCaptured(Tool(QStringLiteral("psql"),
                            {QStringLiteral("-X"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                             QStringLiteral("-d"), s.database, QStringLiteral("-c"), sql},
                            s.passFile),
                       [&](const QString& l) {
                           if (lines) *lines << l;
                       });
}

class PgDumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        KX_REQUIRE_SERVER();
        // The process id keeps test runs apart that use the same server at the same time.
        schema = QStringLiteral("kx_run_%1").arg(QCoreApplication::applicationPid());
        QStringList out;
        // arg() replaces both %1 markers with the schema name. psql sends the string as one
        // request, which the server runs as one transaction, so a failure leaves no schema behind.
        ASSERT_TRUE(
            Psql(QStringLiteral("CREATE SCHEMA %1; CREATE TABLE %1.dumped (id integer)").arg(schema), &out)
                .Succeeded())
            << out.join(u'\n').toStdString();
        created = true;
    }
    void TearDown() override {
        // TearDown also runs after a SetUp that failed, when there is no schema to drop.
        if (created) {
            EXPECT_TRUE(Psql(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(schema)).Succeeded());
        }
    }
    QString schema;
    bool created = false;
};

TEST_F(PgDumpTest, SchemaOnlyDumpReadsThePasswordFile) {
    const kxtest::PgServer& s = kxtest::Server();
    QStringList lines;
    // Starts as a different shape, so BusyCursor can only come from an override that the sink saw.
    Qt::CursorShape cursorWhileRunning = Qt::ArrowCursor;
    const TkxRunResult result =
        RunCaptured(Tool(QStringLiteral("pg_dump"),
                         {QStringLiteral("-s"), QStringLiteral("-n"), schema, s.database}, s.passFile),
                    [&](const QString& l) {
                        // The sink is called from within RunCaptured, so this is the moment to
                        // look at the cursor; after the return it has been restored.
                        lines << l;
                        if (const QCursor* c = QGuiApplication::overrideCursor())
                            cursorWhileRunning = c->shape();
                    });
    ASSERT_TRUE(result.Succeeded()) << result.ExitCode << " " << lines.join(u'\n').toStdString();
    // The list is searched for a whole item, so the sink must get each line without its line
    // ending.
    EXPECT_TRUE(lines.contains(QStringLiteral("CREATE TABLE %1.dumped (").arg(schema)))
        << lines.join(u'\n').toStdString();
    // This comes at the end of the dump, so the output was captured to its end.
    EXPECT_TRUE(lines.contains(QStringLiteral("-- PostgreSQL database dump complete")));
    EXPECT_EQ(cursorWhileRunning, Qt::BusyCursor);
    // A null pointer means that no override is left on the stack.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(RunCaptured, ToolFailureIsReportedWithItsMessages) {
    KX_REQUIRE_SERVER();
    QTemporaryDir dir;
    const QString emptyPassFile = dir.filePath(QStringLiteral("pgpass"));
    {
        QFile f(emptyPassFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // libpq ignores a password file that others can read and prints a warning about it. That
    // warning also contains "password" and would satisfy the last check for the wrong reason.
    QFile::setPermissions(emptyPassFile, QFile::ReadOwner | QFile::WriteOwner);
    // Without a password the tool must fail at once (-w), not wait for one.
    QStringList lines;
    const TkxRunResult result = RunCaptured(
        Tool(QStringLiteral("pg_dump"), {QStringLiteral("-s"), kxtest::Server().database}, emptyPassFile),
        [&](const QString& l) { lines << l; });
    // The program did start; the failure is in its exit code. This sets the case apart from a
    // program that cannot be started.
    EXPECT_TRUE(result.Started);
    EXPECT_NE(result.ExitCode, 0);
    EXPECT_FALSE(result.Succeeded());
    // The tool writes its error to the error channel, so finding it here shows that this channel
    // reaches the sink.
    EXPECT_TRUE(lines.join(u'\n').contains(QStringLiteral("password"))) << lines.join(u'\n').toStdString();
}

TEST(RunCaptured, ProgramThatCannotStartRestoresTheCursor) {
    QStringList lines;
    const TkxRunResult result = RunCaptured(QStringLiteral("/nonexistent/pg_dump"), {QStringLiteral("-w")},
                                            [&](const QString& l) { lines << l; });
    // A failed start is reported through Started and ErrorText. The sink gets nothing, and the
    // cursor must be restored on this path as well.
    EXPECT_FALSE(result.Started);
    EXPECT_FALSE(result.ErrorText.isEmpty());
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(RunCaptured, LinesOfBothChannelsReachTheSink) {
    QStringList lines;
    const TkxRunResult result = RunCaptured(
        QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo a; echo b >&2; exit 2")},
        [&](const QString& l) { lines << l; });
    EXPECT_EQ(result.ExitCode, 2);
    EXPECT_FALSE(result.Succeeded());
    // The two channels are separate pipes, so the order in which a and b arrive is not fixed.
    lines.sort();
    EXPECT_EQ(lines, QStringList({QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(GetShortPathDir, ExistingFolderWithTrailingSlash) {
    QTemporaryDir tmp;
    // Blanks and Japanese characters must come back as they are, neither shortened nor quoted.
    const QString folder = tmp.filePath(QStringLiteral("a b 日本"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(tmp.filePath(QStringLiteral("file.sql")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    // The result ends with exactly one slash, whether or not the input had one, and the root stays
    // a single slash. A missing folder, a plain file and an empty name all give an empty string.
    EXPECT_EQ(GetShortPathDir(folder), folder + u'/');
    EXPECT_EQ(GetShortPathDir(folder + u'/'), folder + u'/');
    EXPECT_EQ(GetShortPathDir(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(GetShortPathDir(tmp.filePath(QStringLiteral("missing"))), QString());
    EXPECT_EQ(GetShortPathDir(file.fileName()), QString());
    EXPECT_EQ(GetShortPathDir(QString()), QString());
    // A relative name is taken from the current folder.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(tmp.path()));
    const QString relative = GetShortPathDir(QStringLiteral("a b 日本"));
    // The current folder belongs to the whole process, so it is put back right after the call,
    // before the temporary folder is deleted.
    QDir::setCurrent(previous);
    EXPECT_EQ(relative, QDir(tmp.path()).absoluteFilePath(QStringLiteral("a b 日本")) + u'/');
}

// The text has the form user/password@database, followed by AS and the mode unless the mode is
// missing, empty or NORMAL.
TEST(GetConnectText, UserPasswordDatabaseAndAuthMode) {
    struct TCase {
        const char* authMode;  // nullptr: no such parameter
        const char* expected;
    };
    const TCase cases[] = {
        {nullptr, "scott/tiger@sales"},   // no AS for a missing mode
        {"", "scott/tiger@sales"},        // nor for an empty one
        {"normal", "scott/tiger@sales"},  // NORMAL in any letter case
        {"Normal", "scott/tiger@sales"},
        {"SYSDBA", "scott/tiger@sales AS SYSDBA"},
        {"sysoper", "scott/tiger@sales AS sysoper"},  // the value as given
    };
    for (const TCase& c : cases) {
        // A new connection for each case keeps the AuthMode of the case before from carrying over.
        TFDConnection connection;
        // Parameter names are matched without regard to case.
        connection.Params().SetValue(QStringLiteral("user_name"), QStringLiteral("scott"));
        connection.Params().SetValue(QStringLiteral("PASSWORD"), QStringLiteral("tiger"));
        connection.Params().SetValue(QStringLiteral("Database"), QStringLiteral("sales"));
        // Leaving the parameter out and setting it to an empty text are two separate cases.
        if (c.authMode)
            connection.Params().SetValue(QStringLiteral("AuthMode"), QString::fromUtf8(c.authMode));
        EXPECT_EQ(GetConnectText(connection), QString::fromUtf8(c.expected))
            << (c.authMode ? c.authMode : "(none)");
    }
}

}  // namespace
