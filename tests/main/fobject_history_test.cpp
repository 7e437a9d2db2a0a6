// The DDL history on a real connection window: file names, numbering, the name table, the
// header, the save dialog, and what the files hold around a real change.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/kxsub_records.h"
#include "fobject_fixture.h"
#include "main/fobject_history.h"
#include "platform/exception.h"
#include "script_writer.h"

using namespace Qt::StringLiterals;

// Checks the source files a connection window writes around a DDL change. The fixture creates
// schema s with a commented table t, sets the history options to fixed values with two temporary
// roots, and logs a window on. A test then switches single options, calls SaveBeforeSource or
// SaveAfterSource, and reads the files back as raw bytes, since encoding and line ends count too.
// The options are global state, so the fixture assigns them before a test changes one.
static void PrintTo(const QString& S, std::ostream* Out) {
    *Out << '"' << S.toStdString() << '"';
}

namespace {

class HistoryTest : public kxtest::ConnectionWindow {
protected:
    void SetUp() override {
        ConnectionWindow::SetUp();
        // A fatal failure or skip in the base SetUp only leaves that function, so without this
        // line the statements below would run on an unprepared fixture.
        if (HasFatalFailure() || IsSkipped()) return;
        ASSERT_TRUE(Dir.isValid());
        Conn().ExecSQL(u"CREATE SCHEMA s"_s);
        Conn().ExecSQL(u"CREATE TABLE s.t (id int)"_s);
        Conn().ExecSQL(u"COMMENT ON TABLE s.t IS 'old'"_s);
        GlobalOption.Encoding = 2;
        GlobalOption.SaveBeforeSrc = GlobalOption.SaveAfterSrc = true;
        GlobalOption.SaveBeforeSrcDialog = GlobalOption.SaveAfterSrcDialog = false;
        GlobalOption.SaveBeforeSrcRenum = GlobalOption.SaveAfterSrcRenum = false;
        GlobalOption.SaveBeforeSrcHead = GlobalOption.SaveAfterSrcHead = false;
        // Both roots end in a slash because the tests append relative paths directly.
        GlobalOption.SaveBeforeSrcDir = Before = Dir.path() + u"/before/"_s;
        GlobalOption.SaveAfterSrcDir = After = Dir.path() + u"/after/"_s;
        GlobalScriptOption.NameTable.clear();
        W = Logon(u"s"_s);
    }
    void TearDown() override {
        // The dialog test's hooks capture its locals by reference; clearing them here keeps a
        // later test from calling into a dead frame.
        SetHistorySaveDialogHook({});
        ConnectionWindow::TearDown();
    }
    static QByteArray Read(const QString& Path) {
        QFile F(Path);
        return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray("(missing)");
    }
    // The files below Root, relative to it.
    static QStringList Files(const QString& Root) {
        // Looks exactly two directories deep, schema then kind. A file directly under Root is not
        // listed, and a missing Root gives an empty list.
        QStringList R;
        QDir D(Root);
        for (const QString& S : D.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const QString& K : QDir(Root + S).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                for (const QString& F : QDir(Root + S + u'/' + K).entryList(QDir::Files))
                    R << S + u'/' + K + u'/' + F;
        return R;
    }
    void SaveBefore(const QString& Schema = u"s"_s, const QString& Name = u"t"_s) {
        // Kind number 45 leads to the TABLE directory in the paths checked below.
        W->SaveBeforeSource(Schema, Name, 45, -1, QString());
    }

    kxtest::TestTableWriterScope Writer;
    QTemporaryDir Dir;
    QString Before, After;
    TfrmObject* W = nullptr;
};

const QByteArray kOldComment = "COMMENT ON TABLE \"s\".\"t\" IS 'old';\r\n";

TEST_F(HistoryTest, NumberedFilesKeepEveryVersionAndPlainOnesAreReplaced) {
    GlobalOption.SaveBeforeSrcRenum = true;
    SaveBefore();
    SaveBefore();
    EXPECT_EQ(Files(Before), (QStringList{u"s/TABLE/t_00.SQL"_s, u"s/TABLE/t_01.SQL"_s}));
    EXPECT_TRUE(Read(Before + u"s/TABLE/t_01.SQL"_s).startsWith(kOldComment));

    // Past _99 the numbers go on; nothing is replaced.
    for (int N = 2; N < 100; ++N) {
        // Pads to two digits, so N = 2 gives t_02.SQL. With 00 and 01 already written, every
        // number up to 99 is then taken.
        QFile F(Before + u"s/TABLE/t_%1.SQL"_s.arg(N, 2, 10, QChar(u'0')));
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    }
    SaveBefore();
    SaveBefore();
    EXPECT_TRUE(QFile::exists(Before + u"s/TABLE/t_100.SQL"_s));
    EXPECT_TRUE(QFile::exists(Before + u"s/TABLE/t_101.SQL"_s));
    EXPECT_EQ(Files(Before).size(), 102);

    GlobalOption.SaveBeforeSrcRenum = false;
    SaveBefore();
    Conn().ExecSQL(u"COMMENT ON TABLE s.t IS 'new'"_s);
    SaveBefore();
    // Both unnumbered saves went to t.SQL, so the second text has replaced 'old'.
    EXPECT_TRUE(Read(Before + u"s/TABLE/t.SQL"_s).startsWith("COMMENT ON TABLE \"s\".\"t\" IS 'new';\r\n"));
}

TEST_F(HistoryTest, TheNameTableGivesTheBaseName) {
    Conn().ExecSQL(
        u"CREATE TABLE \"Sales\".\"Names\" (owner text, object_name text, object_type text,"
        " script_name text)"_s);
    Conn().ExecSQL(u"INSERT INTO \"Sales\".\"Names\" VALUES ('s', 't', 'TABLE', 'ddl_t')"_s);
    // An entry reads database=schema.table; the row found there turns t into ddl_t, while the
    // directories stay s/TABLE.
    GlobalScriptOption.NameTable = {Database().Name() + u"=Sales.Names"_s};
    SaveBefore();
    GlobalOption.SaveBeforeSrcRenum = true;
    SaveBefore();
    EXPECT_EQ(Files(Before), (QStringList{u"s/TABLE/ddl_t.SQL"_s, u"s/TABLE/ddl_t_00.SQL"_s}));
}

TEST_F(HistoryTest, HeaderInUtf16WithoutByteOrderMark) {
    GlobalOption.Encoding = 3;
    GlobalOption.SaveAfterSrcHead = true;
    W->SaveAfterSource(u"s"_s, u"t"_s, 45, -1, QString());
    const QByteArray Bytes = Read(After + u"s/TABLE/t.SQL"_s);
    ASSERT_GE(Bytes.size(), 2);
    // The length is given because the literal holds a NUL. A byte order mark would stand in front
    // of the "-".
    EXPECT_EQ(Bytes.left(2), QByteArray("-\0", 2));
    const QString Text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(Bytes.constData()), Bytes.size() / 2);
    const QStringList Lines = Text.split(u"\r\n"_s);
    ASSERT_GE(Lines.size(), 2);
    EXPECT_TRUE(Lines[0].startsWith(u"-- "_s) && Lines[0].endsWith(u" 変更後ソース"_s))
        << Lines[0].toStdString();
    EXPECT_EQ(Lines[1], u"COMMENT ON TABLE \"s\".\"t\" IS 'old';"_s);
}

TEST_F(HistoryTest, TheSaveDialogProposesTheNameAndCancelWritesNothing) {
    GlobalOption.SaveBeforeSrcDialog = true;
    QString Title, Proposed;
    SetHistorySaveDialogHook([&](QWidget*, const QString& T, const QString& F) {
        Title = T;
        Proposed = F;
        // An empty file name stands for Cancel, which must neither raise nor write.
        return QString();
    });
    EXPECT_NO_THROW(SaveBefore());
    EXPECT_EQ(Title, u"変更前ソースの保存"_s);
    EXPECT_EQ(QDir::cleanPath(Proposed), QDir::cleanPath(Before + u"s/TABLE/t.SQL"_s));
    EXPECT_TRUE(Files(Before).isEmpty());

    // The chosen path lies outside the history root and is used as it is.
    const QString Chosen = Dir.path() + u"/chosen.sql"_s;
    SetHistorySaveDialogHook([&](QWidget*, const QString&, const QString&) { return Chosen; });
    SaveBefore();
    EXPECT_TRUE(Read(Chosen).startsWith(kOldComment));
}

TEST_F(HistoryTest, BeforeAndAfterARealCommentChange) {
    SaveBefore();
    Conn().ExecSQL(u"COMMENT ON TABLE s.t IS 'it''s new'"_s);
    W->SaveAfterSource(u"s"_s, u"t"_s, 45, -1, QString());
    EXPECT_TRUE(Read(Before + u"s/TABLE/t.SQL"_s).startsWith(kOldComment));
    EXPECT_TRUE(
        Read(After + u"s/TABLE/t.SQL"_s).startsWith("COMMENT ON TABLE \"s\".\"t\" IS 'it''s new';\r\n"));

    // Off: nothing at all.
    GlobalOption.SaveAfterSrc = false;
    // Removes the file of the first save, which would otherwise still exist and fail the check
    // below.
    QFile::remove(After + u"s/TABLE/t.SQL"_s);
    W->SaveAfterSource(u"s"_s, u"t"_s, 45, -1, QString());
    EXPECT_FALSE(QFile::exists(After + u"s/TABLE/t.SQL"_s));
}

TEST_F(HistoryTest, AFailingWriterRaisesAndLeavesNoFile) {
    Conn().ExecSQL(u"CREATE TABLE s.boom (id int)"_s);
    // With the header on there is text ahead of the failing source, so the check also rules out a
    // file holding just the header.
    GlobalOption.SaveBeforeSrcHead = true;
    try {
        SaveBefore(u"s"_s, u"boom"_s);
        ADD_FAILURE() << "no error";
    } catch (const EKxException& E) {
        EXPECT_EQ(E.Message(), u"書き出しに失敗しました。"_s);
    }
    EXPECT_FALSE(QFile::exists(Before + u"s/TABLE/boom.SQL"_s));
}

TEST_F(HistoryTest, CatalogNamesStayOneFileNameUnderTheRoot) {
    Conn().ExecSQL(u"CREATE SCHEMA \"a/b\""_s);
    Conn().ExecSQL(u"CREATE TABLE \"a/b\".\"..\" (id int)"_s);
    SaveBefore(u"a/b"_s, u".."_s);
    // The slash is dropped from "a/b" and ".." becomes "_", so neither name can add or climb a
    // directory level.
    EXPECT_EQ(Files(Before), QStringList{u"ab/TABLE/_.SQL"_s});
}

}  // namespace
