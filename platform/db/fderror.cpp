/*
 * Composes the texts of data-access errors and hands each error to one process-wide routine.
 * RaiseFDError throws the error itself when no routine is installed; otherwise the routine decides
 * whether to throw. That routine is shared state, read and replaced only under g_procMutex.
 */
#include "platform/db/fderror.h"

#include <mutex>

#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"

QString TFDServerMessage::Text() const {
    QString text = QString::fromUtf16(FDErrorPrefix) + Severity + QStringLiteral(": ") + Message;
    if (Severity != QLatin1String("NOTICE")) {
        if (!Detail.isEmpty()) text += QStringLiteral(".\r\n") + Detail;
        if (!Hint.isEmpty()) text += QStringLiteral(".\r\n") + Hint;
    }
    return text;
}

EFDException::EFDException(QString message) : EKxException(std::move(message)) {}

EFDException::~EFDException() = default;

// A throw copies the static type of *this, so a derived class must override Raise or its own part
// is sliced off.
void EFDException::Raise() const {
    throw *this;
}

EFDDBEngineException::EFDDBEngineException(const TFDServerMessage& facts, int rowIndex)
    : EFDException(facts.Text()), m_facts(facts), m_rowIndex(rowIndex) {}

EFDDBEngineException::EFDDBEngineException(const QString& sqlState, const QString& clientMessage)
    : EFDException(QString::fromUtf16(FDErrorPrefix) + clientMessage) {
    m_facts.SQLState = sqlState;
    m_facts.Message = clientMessage;
}

void EFDDBEngineException::Raise() const {
    throw *this;
}

namespace {
std::mutex g_procMutex;

TFDRaiseErrorProc& CurrentProc() {
    static TFDRaiseErrorProc proc;
    return proc;
}
}  // namespace

void RaiseFDError(QObject* initiator, const EFDException& error, TFDErrorOrigin origin) {
    // The routine is copied under the lock and called after the lock is released, so it may itself
    // call SetRaiseFDErrorProc without deadlocking on this non-recursive mutex.
    TFDRaiseErrorProc proc;
    {
        std::lock_guard lock(g_procMutex);
        proc = CurrentProc();
    }
    // Raise never returns, so an empty proc is not called below.
    if (!proc) error.Raise();
    proc(initiator, error, origin);
}

TFDRaiseErrorProc SetRaiseFDErrorProc(TFDRaiseErrorProc proc) {
    std::lock_guard lock(g_procMutex);
    TFDRaiseErrorProc old = std::move(CurrentProc());
    CurrentProc() = std::move(proc);
    return old;
}

bool FDTracingOf(const QObject* initiator) {
    if (auto* conn = qobject_cast<const TFDConnection*>(initiator)) return conn->Tracing();
    if (auto* query = qobject_cast<const TFDQuery*>(initiator))
        return query->Connection() && query->Connection()->Tracing();
    return false;
}
