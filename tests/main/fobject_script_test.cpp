// Object scripts: the writer classes by kind, the text rule of script streams, the paths made
// from catalog names, and OutputScript against the sandbox with the test writer.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include "core/kxsub_options.h"
#include "fobject_fixture.h"
#include "main/fobject_script.h"
#include "platform/encoding/encoding.h"
#include "script_writer.h"

namespace {

// Checks object scripts from the parts up to the whole: the writer class for a kind number, the
// bytes a stream receives, the path built from catalog names, and then OutputScript on a logged-on
// window. The first three need no database. The last creates its tables through Exec and compares
// the outcome before and after the test writer is registered, so the order of its blocks matters.
TEST(ScriptWriterClass, FollowsTheScriptTableNotTheWindowTable) {
    // An empty class means that the kind has no script writer; 73, 74 and 126 come back in the
    // OutputScript test below with HasWriter false.
    const struct {
        int Kind;
        const char16_t* Class;
    } Cases[] = {{2, u"TfrmUser"},
                 {3, u"TfrmUser"},
                 {4, u"TfrmSchema"},
                 {45, u"TfrmTable"},
                 {53, u"TfrmSource"},
                 {55, u"TfrmSource"},
                 {66, u"TfrmConst"},
                 {128, u"TfrmAggregate"},
                 {129, u"TfrmPolicy"},
                 {73, u""},
                 {74, u""},
                 {126, u""},
                 {54, u""}};
    for (const auto& C : Cases) EXPECT_EQ(ScriptClassOfKind(C.Kind), QString::fromUtf16(C.Class)) << C.Kind;
}

TEST(ScriptStream, BufferTakesUtf16AndFilesTheOptionEncodingWithoutMark) {
    // Every line gets its own CR LF, the last and the empty one too, so these two lines end in two
    // pairs. The non-ASCII letters make the encodings give different bytes.
    const QStringList Lines = {u"SELECT 'é表';"_qs, u""_qs};
    const QString Text = u"SELECT 'é表';\r\n\r\n"_qs;
    QBuffer Buffer;
    Buffer.open(QIODevice::WriteOnly);
    GlobalOption.Encoding = 2;  // the buffer ignores it
    WriteScriptLines(&Buffer, Lines);
    EXPECT_EQ(Buffer.data(), TEncoding::Unicode()->GetBytes(Text));

    QTemporaryDir Dir;
    const struct {
        int Encoding;
        const TEncoding* Expected;
    } Cases[] = {{3, TEncoding::Unicode()},
                 {2, TEncoding::UTF8()},
                 {4, TEncoding::BigEndianUnicode()},
                 {0, TEncoding::ANSI()}};
    for (const auto& C : Cases) {
        GlobalOption.Encoding = C.Encoding;
        QFile File(Dir.filePath(u"s.SQL"_qs));
        // All cases write the same file name, so it must start empty: the text is 32 bytes in
        // UTF-16 but 19 in UTF-8, and the rest of the first case would otherwise stay behind the
        // second.
        ASSERT_TRUE(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
        WriteScriptLines(&File, Lines);
        File.close();
        ASSERT_TRUE(File.open(QIODevice::ReadOnly));
        const QByteArray Bytes = File.readAll();
        EXPECT_EQ(Bytes, C.Expected->GetBytes(Text)) << C.Encoding;
        EXPECT_FALSE(Bytes.startsWith("\xFF\xFE") || Bytes.startsWith("\xEF\xBB\xBF")) << C.Encoding;
    }
    // The option is global, so it is not left at the value of the last case by accident.
    GlobalOption.Encoding = 0;
}

TEST(ScriptPath, CatalogNamesStayUnderTheFolder) {
    const QString Root = u"/tmp/out/"_qs;
    // Each part becomes one path component. Separators, colons and double quotes are dropped, so
    // a/b gives ab and ../../x.sql gives the plain file name ....x.sql. A part that is empty or
    // just .. becomes _, while ..SQL is an ordinary name and stays.
    const struct {
        QStringList Parts;
        const char16_t* Path;
    } Cases[] = {
        {{u"s"_qs, u"TABLE"_qs, u"t.SQL"_qs}, u"/tmp/out/s/TABLE/t.SQL"},
        {{u"a/b"_qs, u"TABLE"_qs, u"..SQL"_qs}, u"/tmp/out/ab/TABLE/..SQL"},
        {{u".."_qs, u"TABLE"_qs, u".."_qs}, u"/tmp/out/_/TABLE/_"},
        {{u"../../x.sql"_qs}, u"/tmp/out/....x.sql"},
        {{u"Mixed \"Q\""_qs, u"C:\\x"_qs}, u"/tmp/out/Mixed Q/Cx"},
        {{u""_qs}, u"/tmp/out/_"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(ScriptPathUnder(Root, C.Parts), QString::fromUtf16(C.Path))
            << C.Parts.join(u'|').toStdString();
    // A root without a closing slash gets one, so both spellings of the folder work.
    EXPECT_EQ(ScriptPathUnder(u"/tmp/out"_qs, {u"t.SQL"_qs}), u"/tmp/out/t.SQL"_qs);
}

class OutputScriptTest : public kxtest::ConnectionWindow {
protected:
    void Exec(const QString& Script) {
        for (const QString& S : kxtest::SplitSqlScript(Script)) Conn().ExecSQL(S);
    }
};

TEST_F(OutputScriptTest, WriterResultsAndKindsWithoutOne) {
    Exec(
        u"CREATE TABLE \"Sales\".\"Mixed \"\"Q\"\"\" (id int);"
        "COMMENT ON TABLE \"Sales\".\"Mixed \"\"Q\"\"\" IS 'it''s $$x$$';"
        "CREATE TABLE \"Sales\".boom (id int)"_qs);
    TfrmObject* W = Logon(u"Sales"_qs);
    ASSERT_TRUE(W);
    // The name as the catalog holds it, with single quote marks; the doubled ones above are SQL
    // spelling only.
    const QString Name = u"Mixed \"Q\""_qs;
    // Each run has a fresh buffer and overwrites Out, so an empty Out really means that this run
    // wrote nothing, even after one that did.
    auto Run = [&](int Kind, const QString& Table, QByteArray& Out) {
        QBuffer B;
        B.open(QIODevice::WriteOnly);
        const TScriptOutcome R =
            W->OutputScript(Kind, u"Sales"_qs, Table, &B, QString(), QString(), TOid(), QString());
        Out = B.data();
        return R;
    };
    QByteArray Out;
    {
        // Nothing registered yet: no writer, nothing written.
        const TScriptOutcome R = Run(45, Name, Out);
        EXPECT_FALSE(R.HasWriter);
        EXPECT_TRUE(Out.isEmpty());
    }
    // Declared outside the blocks so that the registration lasts to the end of the test; the block
    // above has to run before it.
    kxtest::TestTableWriterScope Writer;
    {
        const TScriptOutcome R = Run(45, Name, Out);
        EXPECT_TRUE(R.HasWriter);
        EXPECT_FALSE(R.Failed) << R.Error.toStdString();
        // Decoded as UTF-16 because a buffer receives that whatever the encoding option says.
        EXPECT_EQ(TEncoding::Unicode()->GetString(Out),
                  u"COMMENT ON TABLE \"Sales\".\"Mixed \"\"Q\"\"\" IS 'it''s $$x$$';\r\n\r\n"_qs);
    }
    {
        // A writer that fails is reported in the outcome with its message, and HasWriter stays
        // true, which tells it from a kind without a writer.
        const TScriptOutcome R = Run(45, u"boom"_qs, Out);
        EXPECT_TRUE(R.HasWriter);
        EXPECT_TRUE(R.Failed);
        EXPECT_EQ(R.Error, u"書き出しに失敗しました。"_qs);
    }
    // Partitions and partitioned indexes have no writer, even with the table class registered.
    for (int Kind : {73, 74, 126}) {
        const TScriptOutcome R = Run(Kind, Name, Out);
        EXPECT_FALSE(R.HasWriter) << Kind;
        EXPECT_TRUE(Out.isEmpty()) << Kind;
    }
    EXPECT_TRUE(HasScriptWriter(45));
    EXPECT_FALSE(HasScriptWriter(47));
}

}  // namespace
