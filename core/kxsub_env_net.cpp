/*
 * Answers questions about the network, time values and a file behind a URL, falling back to
 * defaults instead of reporting errors. The URL query starts an asynchronous GET and waits in a
 * local event loop until the headers, the end of the reply or a timeout stops it, so it looks
 * synchronous to its caller. A time that cannot be told becomes the value of ZeroDateTime.
 */
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "core/kxsub_env.h"
#include "platform/registry/registry.h"

namespace {

// The system's proxy settings for every request of one manager, without changing the
// application-wide factory.
class TSystemProxyFactory final : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& Query) override {
        return systemProxyForQuery(Query);
    }
};

// A reply without an HTTP status yields 0 here and so does not count as a redirect.
bool IsRedirect(const QNetworkReply& Reply) {
    const int status = Reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 300 && status < 400;
}

}  // namespace

bool IsInternetConnected() {
    // Without a backend the state is unknown, and unknown counts as connected, as in the default
    // case below.
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend()) return true;
    const QNetworkInformation* info = QNetworkInformation::instance();
    if (!info) return true;
    switch (info->reachability()) {
        case QNetworkInformation::Reachability::Disconnected:
        case QNetworkInformation::Reachability::Local:
            return false;
        default:  // Online, Site, Unknown
            return true;
    }
}

QDateTime ZeroDateTime() {
    return RegDoubleToDateTime(0.0);
}

QDateTime UtcSystemTimeToLocal(const QDateTime& T) {
    if (!T.isValid()) return ZeroDateTime();
    return T.toLocalTime();
}

void GetUrlFileInfo(const QString& Url, TUrlFileInfo& Info, int TimeoutMs) {
    // The defaults go in first, so an invalid URL, a timeout or an error still leaves a defined
    // result.
    Info.LastModified = ZeroDateTime();
    Info.Size = 0;
    const QUrl url(Url);
    if (!url.isValid()) return;

    QNetworkAccessManager manager;
    // The manager takes ownership of the factory.
    manager.setProxyFactory(new TSystemProxyFactory);
    QNetworkReply* reply = manager.get(QNetworkRequest(url));

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    bool headersSeen = false;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        if (IsRedirect(*reply)) return;  // the manager follows it
        headersSeen = true;
        loop.quit();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(TimeoutMs);
    // A reply that has already finished would not signal again, and the loop would then run until
    // the timeout.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);

    const bool answered = headersSeen || (reply->isFinished() && reply->error() == QNetworkReply::NoError);
    if (answered) {
        const QDateTime modified = reply->header(QNetworkRequest::LastModifiedHeader).toDateTime();
        bool sized = false;
        const qint64 size = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&sized);
        // Date and size are taken together or not at all.
        if (modified.isValid() && sized) {
            Info.LastModified = UtcSystemTimeToLocal(modified);
            Info.Size = size;
        }
    }
    // The body is not wanted.
    reply->abort();
    delete reply;
}
