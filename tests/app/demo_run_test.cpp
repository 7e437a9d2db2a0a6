// scripts/run's own logon on the demo database of scripts/demo.sql, loaded by psql as the
// script loads it: the first screen lists the demo's objects.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTreeWidget>

#include "controls/kxcomctrls.h"
#include "controls/kxstsbar.h"
#include "main/flogon.h"
#include "main/fmain_cmdline.h"
#include "main/fobject_fixture.h"

namespace {

using kxtest::ConnectionWindow;

// The arguments scripts/run hands the program after starting its server, with the server's
// variables given the values of this test's server and database.
QStringList RunScriptLogonArguments(const QString& Database) {
    // A script that can't be opened and one without a matching line both end in an empty list,
    // which the test asserts against.
    QFile Script(QStringLiteral(KXP_SOURCE_DIR "/scripts/run"));
    if (!Script.open(QIODevice::ReadOnly)) return {};
    QString Line;
    // The command has to start at the very beginning of a line, so an indented one is passed over.
    // If several lines match, the last one is used.
    for (const QString& L : QString::fromUtf8(Script.readAll()).split(u'\n'))
        if (L.startsWith(u"build/app/kxp \""_qs)) Line = L;
    const kxtest::PgServer& S = kxtest::Server();
    const std::pair<const char16_t*, QString> Vars[] = {
        {u"$PGUSER", S.user}, {u"$PGDATABASE", Database}, {u"$PGHOST", S.host}, {u"$PGPORT", S.port}};
    QStringList Out;
    // Only the double-quoted parts become arguments, taken without their quotes, so the program
    // path in front drops out: build/app/kxp "a" "b" gives a and b.
    for (const QRegularExpressionMatch& M : QRegularExpression(u"\"([^\"]*)\""_qs).globalMatch(Line)) {
        QString A = M.captured(1);
        // Replaces a variable wherever it stands inside an argument, so one argument may join
        // several with fixed text.
        for (const auto& [Name, Value] : Vars) A.replace(QString::fromUtf16(Name), Value);
        Out << A;
    }
    return Out;
}

TEST_F(ConnectionWindow, TheRunScriptLandsOnTheDemoObjects) {
    QProcess Psql;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    // Only the database name is set here; psql takes its other connection settings from the
    // inherited environment.
    Env.insert(u"PGDATABASE"_qs, Database().Name());
    Psql.setProcessEnvironment(Env);
    // -X keeps a personal psqlrc out of the run. Without ON_ERROR_STOP psql would carry on after a
    // failed statement and could still exit with 0, so the exit code check relies on it.
    Psql.start(u"psql"_qs, {u"-X"_qs, u"-q"_qs, u"-v"_qs, u"ON_ERROR_STOP=1"_qs, u"-f"_qs,
                            QStringLiteral(KXP_SOURCE_DIR "/scripts/demo.sql")});
    ASSERT_TRUE(Psql.waitForFinished(60000));
    ASSERT_EQ(Psql.exitCode(), 0) << Psql.readAllStandardError().toStdString();

    const QStringList Arguments = RunScriptLogonArguments(Database().Name());
    ASSERT_FALSE(Arguments.isEmpty()) << "no program line in scripts/run";
    const TkxCommandLineLogon L = ParseCommandLine(Arguments);
    ASSERT_FALSE(L.UserID.isEmpty());
    ASSERT_TRUE(TfrmLogon::ShowWindow(L.Host, L.Port, L.DBName, L.Schema, L.UserID, L.Password, true));
    auto* W = dynamic_cast<TfrmObject*>(Main->CurrentForm());
    ASSERT_NE(W, nullptr);

    QStringList Kinds, Commented;
    for (int I = 0; I < W->lstObject->ItemCount(); ++I) {
        const TListItem* It = W->lstObject->Item(I);
        EXPECT_EQ(It->SubItems().value(0), u"sales"_qs) << It->Caption().toStdString();
        if (!Kinds.contains(It->SubItems().value(1))) Kinds << It->SubItems().value(1);
        if (It->SubItems().contains(u"顧客"_qs)) Commented << It->Caption();
    }
    for (const char16_t* Kind : {u"TABLE", u"VIEW", u"FUNCTION", u"SEQUENCE", u"INDEX", u"CONSTRAINT"})
        EXPECT_TRUE(Kinds.contains(QString::fromUtf16(Kind))) << Kinds.join(u", ").toStdString();
    // Comparing the whole list also fails when a second object carries this text.
    EXPECT_EQ(Commented, QStringList{u"customer"_qs});
    EXPECT_EQ(Main->stsMain->PanelText(2),
              QString::number(W->lstObject->ItemCount()) + u"個のオブジェクトがあります。"_qs);
}

}  // namespace
