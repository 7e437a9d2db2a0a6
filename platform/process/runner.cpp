/*
 * Runs a program and waits for it in a local event loop, passing its output on as whole lines.
 * Each channel has its own splitter in front of the sink. The program's end, a failed start or an
 * exception from the sink ends the loop; after a normal end the remaining output is read before
 * the splitters are finished, so that a last line without a line end comes out whole.
 */
#include "platform/process/runner.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include "platform/ui/escwatch.h"

TkxLineSplitter::TkxLineSplitter(TSink Sink) : m_decoder(QStringDecoder::System), m_sink(std::move(Sink)) {}

void TkxLineSplitter::Feed(const QByteArray& Bytes) {
    m_pending += m_decoder.decode(Bytes);
    qsizetype start = 0;
    for (qsizetype lf = m_pending.indexOf(u'\n'); lf >= 0; lf = m_pending.indexOf(u'\n', start)) {
        qsizetype end = lf;
        // A CR is looked at only once its LF is there, so the two may arrive in separate chunks.
        // Feeding "ab\r\ncd" delivers ab and keeps cd.
        if (end > start && m_pending.at(end - 1) == u'\r') --end;
        const QString line = m_pending.mid(start, end - start);
        start = lf + 1;
        if (m_sink) m_sink(line);
    }
    m_pending.remove(0, start);
}

void TkxLineSplitter::Finish() {
    if (m_pending.endsWith(u'\r')) m_pending.chop(1);
    if (m_pending.isEmpty()) return;
    const QString line = m_pending;
    m_pending.clear();
    if (m_sink) m_sink(line);
}

TkxProcessResult RunProcess(const TkxProcessRequest& Request, const TkxProcessLineSink& Sink) {
    TkxLongWork longWork;
    TkxProcessResult result;
    std::exception_ptr sinkError;

    QProcess process;
    process.setProgram(Request.Program);
    process.setArguments(Request.Arguments);
    if (Request.Environment) process.setProcessEnvironment(*Request.Environment);
    if (!Request.WorkingDirectory.isEmpty()) process.setWorkingDirectory(Request.WorkingDirectory);
    // A program that reads its input gets end of file at once instead of waiting.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::SeparateChannels);

    QEventLoop loop;
    // quit has no effect before exec, so done records an end that came earlier.
    bool done = false;
    auto finish = [&] {
        done = true;
        loop.quit();
    };

    auto sinkFor = [&](TkxOutputChannel channel) {
        return [&, channel](const QString& line) {
            if (Sink) Sink(line, channel);
        };
    };
    TkxLineSplitter out(sinkFor(TkxOutputChannel::StdOut));
    TkxLineSplitter err(sinkFor(TkxOutputChannel::StdErr));
    // A line sink runs inside the event loop: its exception is kept and thrown again after the loop.
    auto guarded = [&](auto&& work) {
        if (sinkError) return;
        try {
            work();
        } catch (...) {
            sinkError = std::current_exception();
            process.kill();
            finish();
        }
    };
    auto readOut = [&] { guarded([&] { out.Feed(process.readAllStandardOutput()); }); };
    auto readErr = [&] { guarded([&] { err.Feed(process.readAllStandardError()); }); };

    QTimer killTimer;
    killTimer.setSingleShot(true);
    QObject::connect(&killTimer, &QTimer::timeout, &process, &QProcess::kill);
    auto stop = [&] {
        // A second Escape must not restart the grace time.
        if (result.Stopped || process.state() == QProcess::NotRunning) return;
        result.Stopped = true;
        process.terminate();
        killTimer.start(Request.StopGraceMs);
    };

    QObject::connect(&process, &QProcess::readyReadStandardOutput, readOut);
    QObject::connect(&process, &QProcess::readyReadStandardError, readErr);
    QObject::connect(&process, &QProcess::finished, finish);
    QObject::connect(&process, &QProcess::errorOccurred, [&](QProcess::ProcessError error) {
        // A failed start is not followed by the finished signal, so the loop has to be ended here.
        if (error == QProcess::FailedToStart) finish();
    });
    // With process as the context the connection ends with it, so the watcher cannot call into
    // locals that are gone.
    QObject::connect(TkxEscWatcher::Instance(), &TkxEscWatcher::EscapeRecorded, &process, stop);

    process.start();
    if (process.error() == QProcess::FailedToStart && process.state() == QProcess::NotRunning) done = true;
    // The signal reaches stop only from the connect on, so an earlier Escape is asked for here.
    if (!done && TkxEscWatcher::EscPressed()) stop();
    if (!done) loop.exec();
    killTimer.stop();

    if (sinkError) {
        // kill does not wait for the end, and process should not be destroyed while the program
        // still runs. Output arriving meanwhile is ignored, as guarded returns once sinkError is
        // set.
        process.waitForFinished();
        std::rethrow_exception(sinkError);
    }
    if (process.error() == QProcess::FailedToStart) {
        result.ErrorText = process.errorString();
        return result;
    }
    result.Started = true;
    // Whatever the program wrote before it ended.
    readOut();
    readErr();
    guarded([&] {
        out.Finish();
        err.Finish();
    });
    if (sinkError) std::rethrow_exception(sinkError);
    result.Crashed = process.exitStatus() == QProcess::CrashExit;
    if (result.Crashed)
        result.ErrorText = process.errorString();
    else
        result.ExitCode = process.exitCode();
    return result;
}
