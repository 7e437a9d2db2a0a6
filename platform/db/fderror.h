#pragma once
// Errors of the data-access layer: one exception type that keeps the server's facts, raised
// only through one replaceable routine (RaiseFDError), so a filter can hook in there.

#include "platform/exception.h"
#include <exception>
#include <functional>

#include <QByteArray>
#include <QMetaType>
#include <QString>

class QObject;

// The prefix of every message text the layer produces for a server or client-library error.
inline constexpr char16_t FDErrorPrefix[] = u"[FireDAC][Phys][PG][libpq] ";

// One message from the server: an error or a notice.
struct TFDServerMessage {
    QString Severity;  // as the server words it (ERROR, FATAL, NOTICE, WARNING ...)
    QString SQLState;  // five characters; empty when unknown
    QString Message;   // primary message
    QString Detail;
    QString Hint;
    int Position = 0;  // 1-based code point in the statement text the caller gave; 0 when none

    // Prefix, severity, ": ", primary message; for severities other than NOTICE the detail and
    // the hint follow, each after "." and CR LF.
    QString Text() const;
};
Q_DECLARE_METATYPE(TFDServerMessage)

// Base of the layer's exceptions: a message text.
class EFDException : public EKxException {
public:
    explicit EFDException(QString message);
    ~EFDException() override;

    // Throws a copy of this object with its dynamic type.
    [[noreturn]] virtual void Raise() const;
};

// A failure reported by the server or the client library, or a statement refused before it
// was sent (a NUL character in the text).
class EFDDBEngineException : public EFDException {
public:
    explicit EFDDBEngineException(const TFDServerMessage& facts, int rowIndex = -1);
    // A client-side failure without server facts (connection lost, connect failed ...).
    EFDDBEngineException(const QString& sqlState, const QString& clientMessage);

    const QString& SQLState() const { return m_facts.SQLState; }
    const QString& Severity() const { return m_facts.Severity; }
    const QString& PrimaryMessage() const { return m_facts.Message; }
    const QString& Detail() const { return m_facts.Detail; }
    const QString& Hint() const { return m_facts.Hint; }
    int Position() const { return m_facts.Position; }
    // Row of an array execution that failed; -1 otherwise.
    int RowIndex() const { return m_rowIndex; }
    const TFDServerMessage& Facts() const { return m_facts; }

    [[noreturn]] void Raise() const override;

private:
    TFDServerMessage m_facts;
    int m_rowIndex = -1;
};

// Who asked for the call that failed.
enum class TFDErrorOrigin {
    Request,       // a statement or an operation that someone asked for
    Housekeeping,  // the layer's own upkeep: closing its cursor, dropping its prepared statement
};

using TFDRaiseErrorProc =
    std::function<void(QObject* initiator, const EFDException& error, TFDErrorOrigin origin)>;

// Every error of the layer passes through here. The installed routine raises the error
// (error.Raise()) or returns, which drops it: the call that failed then returns normally.
// initiator is the TFDConnection or TFDQuery that detected the error (may be null).
void RaiseFDError(QObject* initiator, const EFDException& error, TFDErrorOrigin origin);

// Replaces the routine; an empty one restores the default (raise everything). Returns the
// routine that was installed before.
TFDRaiseErrorProc SetRaiseFDErrorProc(TFDRaiseErrorProc proc);

// True when the connection behind initiator (a TFDConnection or a TFDQuery) has tracing on.
bool FDTracingOf(const QObject* initiator);
