/*
 * Decides what becomes of an error from the data layer: it is dropped, replaced by a
 * lost-connection error or raised unchanged. InstallFDErrorFilter hooks FilterRaiseFDError into
 * the layer, which then matches the message text and looks at the initiator's connection.
 */
#include "core/kxsub_fderror.h"

#include <QThread>

#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"

namespace {
// The name or encoding between the two fragments varies, so the fixed parts are looked for
// separately.
bool ContainsBoth(const QString& text, const QString& a, const QString& b) {
    return text.contains(a) && text.contains(b);
}
}  // namespace

bool IsFilteredFDErrorText(const QString& text) {
    if (text == QLatin1String(" : ")) return true;
    const QString jaEncoding = QStringLiteral("ERROR: 符号化方式");
    return ContainsBoth(text, jaEncoding, QStringLiteral("で無効なバイトシーケンスです: 0x00")) ||
           ContainsBoth(text, jaEncoding, QStringLiteral("に対する不正なバイト列です: 0x00")) ||
           ContainsBoth(text, QStringLiteral("ERROR: invalid byte sequence for encoding "),
                        QStringLiteral(": 0x00")) ||
           ContainsBoth(text, QStringLiteral("ERROR: カーソル"), QStringLiteral("は存在しません")) ||
           ContainsBoth(text, QStringLiteral("ERROR: cursor "), QStringLiteral(" does not exist"));
}

EFDConnectionLost::EFDConnectionLost(const QString& Database)
    : EFDException(QStringLiteral("データベース%1への接続が切断されました。").arg(Database)) {}

// Throwing from this override keeps the full type, so handlers for EFDConnectionLost can catch it.
void EFDConnectionLost::Raise() const {
    throw *this;
}

void FilterRaiseFDError(QObject* initiator, const EFDException& error, TFDErrorOrigin origin) {
    if (FDTracingOf(initiator)) QThread::msleep(50);
    // This test comes before the one for a lost connection, so a filtered housekeeping error stays
    // silent even then.
    if (origin == TFDErrorOrigin::Housekeeping && IsFilteredFDErrorText(error.Message())) return;
    const TFDConnection* connection = qobject_cast<const TFDConnection*>(initiator);
    // The initiator may be the connection itself or a query on it; for other objects the pointer
    // stays null and the error is raised as it is.
    if (auto* query = qobject_cast<const TFDQuery*>(initiator)) connection = query->Connection();
    if (connection && connection->Lost())
        EFDConnectionLost(connection->Params().Value(QStringLiteral("Database"))).Raise();
    error.Raise();
}

TFDRaiseErrorProc InstallFDErrorFilter() {
    return SetRaiseFDErrorProc(&FilterRaiseFDError);
}
