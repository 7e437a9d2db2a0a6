// External programs: lines from both channels, exit code, start failure, stop by Escape.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <stdexcept>

#include "platform/process/runner.h"
#include "platform/ui/escwatch.h"

namespace {

// ---- Line splitting (no process) ----

struct TSplitCase {
    // Becomes the last part of the gtest name, so it must be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    // One entry is one Feed call, so the place where the bytes are cut is part of the case.
    std::vector<QByteArray> chunks;
    QStringList lines;
};

class LineSplitterTest : public ::testing::TestWithParam<TSplitCase> {};

TEST_P(LineSplitterTest, Splits) {
    QStringList lines;
    TkxLineSplitter splitter([&](const QString& l) { lines << l; });
    for (const QByteArray& c : GetParam().chunks) splitter.Feed(c);
    // Hands over what is left without a line end: for "a\nb" the "b" comes from here. With nothing
    // left it adds no empty line, as the case without chunks shows.
    splitter.Finish();
    EXPECT_EQ(lines, GetParam().lines);
}

// A CR is dropped only right before an LF or at the very end of the input, so "x\ry" keeps its
// own. After a chunk ending in CR the splitter has to wait for the next byte. Characters may be
// cut as well: E3, then 81 82 E3 81, then 84 must give the two characters あい, so bytes are joined
// before they are decoded.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineSplitterTest,
    ::testing::Values(TSplitCase{"LfLines", {"a\nb\n"}, {"a", "b"}},
                      TSplitCase{"CrLfLinesLoseTheCr", {"a\r\nb\r\n"}, {"a", "b"}},
                      TSplitCase{"CrLfSplitBetweenChunks", {"a\r", "\nb\n"}, {"a", "b"}},
                      TSplitCase{"LoneCrStaysInTheLine", {"x\ry\n"}, {"x\ry"}},
                      TSplitCase{"LastLineWithoutLf", {"a\nb"}, {"a", "b"}},
                      TSplitCase{"LastLineEndingInCr", {"a\r"}, {"a"}},
                      TSplitCase{"EmptyLinesKept", {"\n\r\n\n"}, {"", "", ""}},
                      TSplitCase{"LineAcrossManyChunks", {"ab", "cd", "e\nf"}, {"abcde", "f"}},
                      // "あい" in UTF-8, cut inside both characters.
                      TSplitCase{
                          "MultibyteSplitAcrossChunks", {"\xE3", "\x81\x82\xE3\x81", "\x84\n"}, {"あい"}},
                      TSplitCase{"NothingAtAll", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Real programs ----

struct TLine {
    QString text;
    TkxOutputChannel channel;
    // Lets EXPECT_EQ compare whole vectors of lines, text and channel together.
    bool operator==(const TLine&) const = default;
};

void PrintTo(const TLine& l, std::ostream* os) {
    *os << (l.channel == TkxOutputChannel::StdOut ? "out:" : "err:") << l.text.toStdString();
}

// The lines of both channels stand in one list in the order they were delivered. Texts drops the
// channel, so it suits runs that write to one channel or do not care which.
struct TRun {
    TkxProcessResult result;
    std::vector<TLine> lines;
    QStringList Texts() const {
        QStringList t;
        for (const TLine& l : lines) t << l.text;
        return t;
    }
};

// Runs the program and gathers its lines. onLine is called from inside RunProcess, while the
// result is not yet filled in; tests use it to act on the running program. The reference it gets
// points into run.lines and holds only until the next line is added.
TRun RunCollect(TkxProcessRequest request, std::function<void(const TLine&)> onLine = {}) {
    TRun run;
    run.result = RunProcess(request, [&](const QString& text, TkxOutputChannel channel) {
        run.lines.push_back({text, channel});
        if (onLine) onLine(run.lines.back());
    });
    return run;
}

TRun Shell(const QString& script, const QStringList& args = {}) {
    TkxProcessRequest r;
    r.Program = QStringLiteral("/bin/sh");
    // With -c, the word after the script becomes $0. Without the extra "sh" the first argument
    // would land there and be missing from "$@".
    r.Arguments = QStringList{QStringLiteral("-c"), script, QStringLiteral("sh")} + args;
    return RunCollect(r);
}

TEST(RunProcess, BothChannelsInReadOrderAndNonZeroExitIsFailure) {
    // The program waits for the caller to have read each line before it writes the next, so
    // the order across the channels is fixed.
    QTemporaryDir dir;
    TkxProcessRequest r;
    r.Program = QStringLiteral("/bin/sh");
    r.Arguments = {QStringLiteral("-c"),
                   QStringLiteral("w() { while [ ! -e \"$1\" ]; do sleep 0.01; done; }\n"
                                  "echo out1; w got1; echo err1 >&2; w got2; echo out2; exit 3"),
                   QStringLiteral("sh")};
    // The script waits for got1 and got2 by relative name, so it must run in the folder where the
    // callback creates them.
    r.WorkingDirectory = dir.path();
    int seen = 0;
    const TRun run = RunCollect(r, [&](const TLine&) {
        // The first line creates got1 and lets err1 out, the second creates got2 and lets out2
        // out. The third creates got3, which nothing waits for.
        QFile f(dir.filePath(QStringLiteral("got%1").arg(++seen)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    });
    ASSERT_TRUE(run.result.Started) << run.result.ErrorText.toStdString();
    EXPECT_EQ(run.result.ExitCode, 3);
    EXPECT_FALSE(run.result.Crashed);
    EXPECT_FALSE(run.result.Stopped);
    // The program ended normally, yet an exit code of 3 alone is enough to make this false.
    EXPECT_FALSE(run.result.Succeeded());
    const std::vector<TLine> expected{{QStringLiteral("out1"), TkxOutputChannel::StdOut},
                                      {QStringLiteral("err1"), TkxOutputChannel::StdErr},
                                      {QStringLiteral("out2"), TkxOutputChannel::StdOut}};
    EXPECT_EQ(run.lines, expected);
}

TEST(RunProcess, ZeroExitSucceeds) {
    const TRun run = Shell(QStringLiteral("echo ok"));
    EXPECT_TRUE(run.result.Succeeded());
    EXPECT_EQ(run.result.ExitCode, 0);
    EXPECT_EQ(run.Texts(), QStringList{QStringLiteral("ok")});
}

TEST(RunProcess, ArgumentsReachTheProgramUnchanged) {
    // Quotes, $HOME, backquotes and separators would change if the arguments were joined into one
    // command line and parsed again. The empty argument must arrive as an argument of its own.
    const QStringList args{QStringLiteral("a b  \"c\" 'd' $HOME `x` \\ ; | &"), QString(),
                           QStringLiteral("日本語 テーブル")};
    // The brackets make blanks at the ends and the empty argument visible, which prints as "[]".
    const TRun run = Shell(QStringLiteral("for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done"), args);
    ASSERT_TRUE(run.result.Succeeded());
    QStringList expected;
    for (const QString& a : args) expected << QLatin1Char('[') + a + QLatin1Char(']');
    EXPECT_EQ(run.Texts(), expected);
}

TEST(RunProcess, MultibyteCharacterSplitAcrossWritesSurvives) {
    // "あ" is E3 81 82; the pause makes the two parts arrive in separate reads.
    const TRun run =
        Shell(QStringLiteral("printf '\\343\\201'; sleep 0.2; printf '\\202\\n'; printf '\\343'; "
                             "sleep 0.2; printf '\\201\\204' >&1"));
    ASSERT_TRUE(run.result.Succeeded());
    // The second character also lacks a line end, so it has to come through both the joining of
    // bytes and the final flush.
    EXPECT_EQ(run.Texts(), QStringList({QStringLiteral("あ"), QStringLiteral("い")}));
}

TEST(RunProcess, CrLfLinesAndLastLineWithoutLineEnd) {
    const TRun run = Shell(QStringLiteral("printf 'a\\r\\nb\\r\\n'; printf 'e1\\r\\ne2' >&2; printf 'last'"));
    ASSERT_TRUE(run.result.Succeeded());
    QStringList out, err;
    // Nothing fixes the order between the two channels here, so each is compared by itself.
    for (const TLine& l : run.lines) (l.channel == TkxOutputChannel::StdOut ? out : err) << l.text;
    EXPECT_EQ(out, QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("last")}));
    EXPECT_EQ(err, QStringList({QStringLiteral("e1"), QStringLiteral("e2")}));
}

// The 20000 lines make 208890 bytes, more than a pipe holds by default on Linux. The program would
// block for good if its output were read only after it had ended.
TEST(RunProcess, OutputLeftAtTheEndIsReadToTheEnd) {
    const TRun run =
        Shell(QStringLiteral("i=0; while [ $i -lt 20000 ]; do echo \"line $i\"; i=$((i+1)); done; "
                             "echo tail >&2"));
    ASSERT_TRUE(run.result.Succeeded());
    QStringList out;
    for (const TLine& l : run.lines)
        if (l.channel == TkxOutputChannel::StdOut) out << l.text;
    ASSERT_EQ(out.size(), 20000);
    EXPECT_EQ(out.first(), QStringLiteral("line 0"));
    EXPECT_EQ(out.last(), QStringLiteral("line 19999"));
    // Written last and on the other channel, so it must also be delivered after everything from
    // standard output.
    EXPECT_EQ(run.lines.back().text, QStringLiteral("tail"));
}

// A failed start is reported in the result, not thrown. The Escape watcher must be off again on
// this path too.
TEST(RunProcess, ProgramThatCannotStart) {
    TkxProcessRequest r;
    r.Program = QStringLiteral("/nonexistent/kxp-no-such-program");
    const TRun run = RunCollect(r);
    EXPECT_FALSE(run.result.Started);
    EXPECT_FALSE(run.result.Succeeded());
    EXPECT_FALSE(run.result.ErrorText.isEmpty());
    EXPECT_TRUE(run.lines.empty());
    EXPECT_FALSE(TkxEscWatcher::Active());
}

TEST(RunProcess, EnvironmentAndWorkingFolderOfItsOwn) {
    QTemporaryDir dir;
    TkxProcessRequest r;
    r.Program = QStringLiteral("sh");  // found in PATH
    // The form ${KX_B-unset} prints "unset" only for a variable that does not exist; one set to
    // nothing would give an empty line.
    r.Arguments = {QStringLiteral("-c"),
                   QStringLiteral("pwd; echo \"${KX_A-unset}\"; echo \"${KX_B-unset}\"")};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KX_A"), QStringLiteral("値"));
    env.remove(QStringLiteral("KX_B"));
    r.Environment = env;
    r.WorkingDirectory = dir.path();
    // Set in this process after env was copied, so the program sees it only if it inherits from
    // the parent instead of getting env alone.
    qputenv("KX_B", "inherited");
    const TRun run = RunCollect(r);
    // Comes before the first ASSERT, which could leave the test and keep the variable set for
    // later ones.
    qunsetenv("KX_B");
    ASSERT_TRUE(run.result.Succeeded());
    EXPECT_EQ(run.Texts(),
              QStringList({QDir(dir.path()).canonicalPath(), QStringLiteral("値"), QStringLiteral("unset")}));
}

TEST(RunProcess, EndedBySignalIsCrashed) {
    // $$ is the shell's own process id, so it kills itself. The line written before that must
    // still be delivered, and the exit code is -1.
    const TRun run = Shell(QStringLiteral("echo before; kill -KILL $$"));
    EXPECT_TRUE(run.result.Started);
    EXPECT_TRUE(run.result.Crashed);
    EXPECT_EQ(run.result.ExitCode, -1);
    EXPECT_FALSE(run.result.Succeeded());
    EXPECT_EQ(run.Texts(), QStringList{QStringLiteral("before")});
}

class RunProcessStop : public ::testing::Test {
protected:
    void SetUp() override { widget.show(); }
    // Presses Escape (from the event loop) once the program has written its first line.
    TRun RunAndEscape(const QString& script, int graceMs) {
        TkxProcessRequest r;
        r.Program = QStringLiteral("/bin/sh");
        r.Arguments = {QStringLiteral("-c"), script};
        // How long a program may go on after being asked to end before it is killed.
        r.StopGraceMs = graceMs;
        // The key press is queued, so it happens after this callback has returned, in the event
        // loop that runs while RunProcess waits. With the widget as the timer's context, the press
        // is dropped if the widget is gone by then.
        return RunCollect(r, [this](const TLine& l) {
            if (l.text == QStringLiteral("started"))
                QTimer::singleShot(0, &widget, [this] { QTest::keyClick(&widget, Qt::Key_Escape); });
        });
    }
    QWidget widget;
};

TEST_F(RunProcessStop, EscapeTerminatesTheProgram) {
    QElapsedTimer clock;
    clock.start();
    // exec puts sleep in the shell's place, so the signal reaches the sleeping program itself.
    // Ending in under 10000 ms, the grace time, shows that the request to terminate was enough and
    // no kill was needed.
    const TRun run = RunAndEscape(QStringLiteral("echo started; exec sleep 30"), 10000);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_TRUE(run.result.Started);
    EXPECT_TRUE(run.result.Stopped);
    EXPECT_FALSE(run.result.Succeeded());
    EXPECT_TRUE(TkxEscWatcher::EscPressed());
}

TEST_F(RunProcessStop, ProgramIgnoringTerminateIsKilledAfterTheGraceTime) {
    // An ignored signal stays ignored across exec, so sleep ignores TERM as well. The trap comes
    // before the echo because that line triggers Escape; the other way round TERM could arrive
    // first. Only the kill after 200 ms ends the program, which is why it counts as crashed.
    const TRun run = RunAndEscape(QStringLiteral("trap '' TERM; echo started; exec sleep 30"), 200);
    EXPECT_TRUE(run.result.Stopped);
    EXPECT_TRUE(run.result.Crashed);
}

TEST(RunProcess, SinkExceptionKillsTheProgramAndLeaves) {
    TkxProcessRequest r;
    r.Program = QStringLiteral("/bin/sh");
    r.Arguments = {QStringLiteral("-c"), QStringLiteral("echo first; exec sleep 30")};
    QElapsedTimer clock;
    clock.start();
    // The exception must pass through RunProcess to the caller, with the program killed on the
    // way. Waiting for it would take 30 seconds, well over the limit checked below.
    EXPECT_THROW(RunProcess(r, [](const QString&, TkxOutputChannel) { throw std::runtime_error("sink"); }),
                 std::runtime_error);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_FALSE(TkxEscWatcher::Active());
}

}  // namespace
