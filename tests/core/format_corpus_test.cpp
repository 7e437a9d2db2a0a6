// A corpus of statements in the style of the server's regression scripts: formatted under every
// setting, each keeps its tokens; prepared on the server before and after formatting, each
// succeeds both times or fails both times with the same SQLSTATE.

#include <gtest/gtest.h>

#include <QFile>

#include "core/kxsub_format.h"
#include "format_fixture.h"
#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "sqlfixture.h"

namespace {

QStringList CorpusStatements() {
    QFile f(KX_FIXTURE("format_corpus.sql"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return kxtest::PgStatements(QString::fromUtf8(f.readAll()));
}

class FormatCorpus : public kxtest::FormatTest {};

TEST_F(FormatCorpus, EveryStatementKeepsItsTokensUnderEverySetting) {
    const QStringList corpus = CorpusStatements();
    ASSERT_GE(corpus.size(), 300) << "corpus file missing or short";
    kxtest::ExpectTokensKeptUnderEverySetting(corpus);
}

class FormatCorpusServer : public kxtest::PgDatabaseTest {
protected:
    void SetUp() override {
        PgDatabaseTest::SetUp();
        saved_ = GlobalFormatOption;
        Conn().ExecSQL(QStringLiteral("CREATE SCHEMA format_corpus"));
        Conn().ExecSQL(QStringLiteral("SET search_path TO format_corpus"));
        kxtest::RunSqlFile(Conn(), KX_FIXTURE("format_corpus_schema.sql"));
    }
    void TearDown() override {
        GlobalFormatOption = saved_;
        PgDatabaseTest::TearDown();
    }

    // "ok", or the SQLSTATE the server refused the statement with.
    QString PrepareOutcome(const QString& sql) {
        TFDQuery q(&Conn());
        q.SetParamCreate(false);
        q.SetSQL(sql);
        try {
            q.Prepare();
        } catch (const EFDDBEngineException& e) {
            return e.SQLState();
        }
        return QStringLiteral("ok");
    }

private:
    TFormatOption saved_;
};

TEST_F(FormatCorpusServer, FormattedStatementsPrepareAsTheirInputDid) {
    const QStringList corpus = CorpusStatements();
    ASSERT_GE(corpus.size(), 300);
    QStringList before;
    for (const QString& sql : corpus) before << PrepareOutcome(sql);
    EXPECT_GT(before.count(QStringLiteral("ok")), corpus.size() / 2) << "the schema fixture did not load";

    // The stored defaults, and settings that move every comma, AND and clause word.
    TFormatOption lowerAtLineEnds = kxtest::DefaultFormatOption();
    lowerAtLineEnds.CommaPos = lowerAtLineEnds.AndPos = lowerAtLineEnds.ReservePos = 1;
    lowerAtLineEnds.ReserveTrans = lowerAtLineEnds.ItemTrans = 1;
    TFormatOption oneLineUpper = kxtest::DefaultFormatOption();
    oneLineUpper.ItemReturn = 1;
    oneLineUpper.Indent = 0;
    oneLineUpper.ItemTrans = 0;
    int failures = 0;
    for (const TFormatOption& o : {kxtest::DefaultFormatOption(), lowerAtLineEnds, oneLineUpper}) {
        GlobalFormatOption = o;
        for (qsizetype k = 0; k < corpus.size() && failures < 10; ++k) {
            const QString out = FormatSQL(corpus[k]);
            const QString after = PrepareOutcome(out);
            if (after != before[k]) {
                ++failures;
                ADD_FAILURE() << "before: " << kxtest::U8(before[k]) << ", after: " << kxtest::U8(after)
                              << "\ninput:\n"
                              << kxtest::U8(corpus[k]) << "\noutput:\n"
                              << kxtest::U8(out);
            }
        }
    }
}

}  // namespace
