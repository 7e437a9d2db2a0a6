// A web file's date and size, read from a loopback server.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <ctime>
#include <memory>

#include "core/kxsub_env.h"

namespace {

// Sets TZ for the life of the guard.
class TTimeZone {
public:
    // Both members take the old state before the body overwrites TZ. FHad is needed besides the
    // text because qgetenv returns an empty array both for an unset variable and for an empty one.
    explicit TTimeZone(const char* Zone) : FHad(qEnvironmentVariableIsSet("TZ")), FOld(qgetenv("TZ")) {
        qputenv("TZ", Zone);
        // Makes the C library read TZ again; changing the variable alone need not change the zone
        // it already uses.
        tzset();
    }
    ~TTimeZone() {
        if (FHad)
            qputenv("TZ", FOld);
        else
            qunsetenv("TZ");
        // Needed after the restore as well, or later tests could go on in the guard's zone.
        tzset();
    }

private:
    bool FHad;
    QByteArray FOld;
};

// Answers every request with Response once the request's headers are in; a null Response
// keeps silent.
class TLoopbackServer {
public:
    explicit TLoopbackServer(QByteArray Response) : FResponse(std::move(Response)) {
        QObject::connect(&FServer, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = FServer.nextPendingConnection()) {
                // With the socket as context object, the connection ends when the socket is
                // destroyed.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request may arrive in several pieces, so they are gathered until the blank
                    // line that ends the headers.
                    FRequest += socket->readAll();
                    if (!FResponse.isNull() && FRequest.contains("\r\n\r\n")) socket->write(FResponse);
                });
            }
        });
        // No port is given, so the system picks a free one and Url reads it back. Listening should
        // therefore be checked before Url is used.
        FServer.listen(QHostAddress::LocalHost);
    }
    QString Url(const char* Path = "/tips.html") const {
        return u"http://127.0.0.1:%1%2"_qs.arg(FServer.serverPort()).arg(QLatin1String(Path));
    }
    bool Listening() const { return FServer.isListening(); }
    const QByteArray& Request() const { return FRequest; }

private:
    QTcpServer FServer;
    QByteArray FResponse;
    QByteArray FRequest;
};

// Headers must end each of its lines with CRLF, because the Connection line is appended directly.
// The body length is independent of any Content-Length passed in, so a test has to keep the two in
// step.
QByteArray Response(const QByteArray& Headers, int BodyBytes = 1234) {
    return "HTTP/1.1 200 OK\r\n" + Headers + "Connection: close\r\n\r\n" + QByteArray(BodyBytes, 'x');
}

TEST(EnvUrlFileInfo, HeadersGiveLocalTimeAndSize) {
    TTimeZone tokyo("Asia/Tokyo");
    TLoopbackServer server(
        Response("Last-Modified: Wed, 21 Oct 2015 07:28:00 GMT\r\nContent-Length: 1234\r\n"));
    ASSERT_TRUE(server.Listening());
    TUrlFileInfo info;
    GetUrlFileInfo(server.Url(), info, 5000);
    EXPECT_EQ(info.LastModified.date(), QDate(2015, 10, 21));
    // Tokyo is nine hours ahead of GMT, so 07:28 becomes 16:28 on the same day.
    EXPECT_EQ(info.LastModified.time(), QTime(16, 28, 0));
    EXPECT_EQ(info.LastModified.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(info.Size, 1234);
    // The date and size are expected to come from a GET, not from a HEAD request.
    EXPECT_TRUE(server.Request().startsWith("GET /tips.html HTTP/1.1\r\n")) << server.Request().constData();
}

TEST(EnvUrlFileInfo, AMissingHeaderGivesZeroAndZero) {
    // In turn: no date, no length, and a date that cannot be parsed. One unusable header is enough
    // to zero both results, even when the other is good.
    const QByteArray responses[] = {
        Response("Content-Length: 1234\r\n"),
        Response("Last-Modified: Wed, 21 Oct 2015 07:28:00 GMT\r\n", 0),
        Response("Last-Modified: yesterday\r\nContent-Length: 1234\r\n"),
    };
    for (const QByteArray& response : responses) {
        TLoopbackServer server(response);
        TUrlFileInfo info;
        // A start value other than zero shows that the call resets Size and does not merely leave
        // it alone.
        info.Size = 99;
        GetUrlFileInfo(server.Url(), info, 5000);
        EXPECT_EQ(info.LastModified, ZeroDateTime()) << response.left(60).constData();
        EXPECT_EQ(info.Size, 0) << response.left(60).constData();
    }
    EXPECT_EQ(ZeroDateTime(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
}

TEST(EnvUrlFileInfo, FailuresGiveZeroAndZero) {
    quint16 closedPort = 0;
    {
        // The probe obtains a free port and releases it at the end of this block, so a connection
        // to that port should then be refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    // A refused connection, a text that is no URL and an empty one must all end in the same zero
    // result, without an exception.
    for (const QString& url : {u"http://127.0.0.1:%1/x"_qs.arg(closedPort), u"not a url ::"_qs, QString()}) {
        TUrlFileInfo info;
        GetUrlFileInfo(url, info, 2000);
        EXPECT_EQ(info.LastModified, ZeroDateTime()) << url.toStdString();
        EXPECT_EQ(info.Size, 0) << url.toStdString();
    }
}

TEST(EnvUrlFileInfo, SilentServerTimesOutWhileTheEventLoopRuns) {
    TLoopbackServer server{QByteArray()};
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    // At 20 ms a tick, a wait of 300 ms has room for about 15 ticks. Requiring only 3 allows for a
    // slow machine, while a wait that blocked the event loop would give none.
    ticker.start(20);
    QElapsedTimer clock;
    clock.start();
    TUrlFileInfo info;
    GetUrlFileInfo(server.Url(), info, 300);
    // The limit lies a little below the 300 ms time-out because timers may fire slightly early.
    EXPECT_GE(clock.elapsed(), 250);  // it waited for the time-out
    EXPECT_GE(ticks, 3);
    EXPECT_EQ(info.LastModified, ZeroDateTime());
    EXPECT_EQ(info.Size, 0);
}

TEST(EnvUrlFileInfo, UtcTimeToLocal) {
    TTimeZone tokyo("Asia/Tokyo");
    // 23:30 plus nine hours is 08:30 on the next day, so the date has to move along with the time.
    const QDateTime local = UtcSystemTimeToLocal(QDateTime(QDate(2015, 10, 21), QTime(23, 30), Qt::UTC));
    EXPECT_EQ(local.date(), QDate(2015, 10, 22));
    EXPECT_EQ(local.time(), QTime(8, 30));
    // An invalid date-time gives the zero date, the same value that a failed request reports.
    EXPECT_EQ(UtcSystemTimeToLocal(QDateTime()), ZeroDateTime());
}

}  // namespace
