#pragma once
// External programs: started from a program and an argument list (never a shell string),
// both output channels read line by line while they run, waited for on the calling thread
// with the event loop running and user input held back; Escape stops the program.

#include <functional>
#include <optional>

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

enum class TkxOutputChannel { StdOut, StdErr };

// Cuts a byte stream into lines: decoded from the locale's encoding by a decoder that keeps
// its state between chunks, lines end at LF, a CR right before the LF is dropped.
class TkxLineSplitter {
public:
    using TSink = std::function<void(const QString&)>;
    explicit TkxLineSplitter(TSink Sink);

    // Delivers every line that Bytes completes.
    void Feed(const QByteArray& Bytes);
    // Delivers the last line when it has no line end (a trailing CR dropped).
    void Finish();

private:
    QStringDecoder m_decoder;
    QString m_pending;
    TSink m_sink;
};

struct TkxProcessRequest {
    QString Program;  // a path, or a name looked up in PATH
    QStringList Arguments;
    std::optional<QProcessEnvironment> Environment;  // the child's whole environment; unset: ours
    QString WorkingDirectory;                        // empty: ours
    int StopGraceMs = 3000;                          // after the stop request, until the kill
};

struct TkxProcessResult {
    bool Started = false;  // false: the program could not be started (see ErrorText)
    int ExitCode = -1;     // -1 unless the program ended normally
    bool Crashed = false;  // ended by a signal (also after a stop)
    bool Stopped = false;  // stopped by Escape
    QString ErrorText;     // why it did not start or did not end normally

    // Started, ended normally by itself, exit code 0.
    bool Succeeded() const { return Started && !Crashed && !Stopped && ExitCode == 0; }
};

using TkxProcessLineSink = std::function<void(const QString& Line, TkxOutputChannel Channel)>;

// Runs the program to its end and hands every output line to Sink as it arrives (each
// channel's lines in order; between channels, in the order they were read); output left
// when the program ends is read to the end. Input is held back meanwhile (TkxLongWork);
// Escape terminates the program, and kills it after StopGraceMs. An exception thrown by
// Sink kills the program and leaves this function.
TkxProcessResult RunProcess(const TkxProcessRequest& Request, const TkxProcessLineSink& Sink);
