// SPDX-License-Identifier: GPL-3.0-or-later
// The feed client against an HTTP server inside this test process (QTcpServer answering with
// scripted bytes), and against a scripted transport for what a real server cannot produce.

#include "core/OddlarkClient.h"
#include "platform/OddlarkNetworkSession.h"

#include <QCoroTask>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <variant>

using namespace zorvik;
using namespace std::chrono_literals;

namespace {

// A one-entry, version 2 feed. The rows pad it to the size limit or change its version to make it
// invalid.
const QByteArray validFeed =
    R"({"version":2,"updated_at":"2024-05-02T10:00:00Z","entries":[)"
    R"({"id":"a","title":"新功能","url":"https://zorvik.example/a","published_at":"2024-05-01T08:00:00Z"}]})";

// The valid feed padded with white space to exactly `size` bytes; still valid JSON.
QByteArray paddedFeed(qsizetype size) {
    // The padding reaches exactly size bytes. For example, 16385 adds 16385 minus the feed's
    // length in spaces, which lands one byte past the 16384 limit.
    return validFeed + QByteArray(size - validFeed.size(), ' ');
}

// This builds raw HTTP/1.1 bytes; the reason phrase is always "Status", and only the code varies.
QByteArray response(int status, const QByteArray& body, const QByteArray& contentType = "application/json",
                    const QByteArray& extraHeaders = {}) {
    QByteArray text = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n";
    // 204 and 304 get no Content-Type, no Content-Length and no body, because those statuses carry
    // none.
    if (status != 204 && status != 304)
        text += "Content-Type: " + contentType + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                "\r\n";
    // Each extra header must end in "\r\n". Connection: close makes the server disconnect after
    // writing.
    text += extraHeaders + "Connection: close\r\n\r\n";
    return status == 204 || status == 304 ? text : text + body;
}

// Answers every request with the same bytes, or not at all.
class ScriptedServer : public QObject {
public:
    // These bytes are written as they are in answer to each request.
    QByteArray reply;
    // When stall is set, the request is recorded but nothing is sent back, so the client can only
    // time out.
    bool stall = false;
    // Each request's header block, in the order received.
    QList<QByteArray> requests;

    ScriptedServer() {
        // Listening on loopback without a port lets the system pick a free one, which url() reads
        // back.
        QVERIFY(server_.listen(QHostAddress::LocalHost));
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                // The buffer is shared with the lambda so that partial reads accumulate across
                // readyRead signals for this socket.
                auto buffer = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    // A request counts once its headers end with a blank line. A GET carries no
                    // body, so nothing more is awaited.
                    if (!buffer->contains("\r\n\r\n"))
                        return;
                    requests << *buffer;
                    // Clearing the buffer lets a second request on the same connection be recorded
                    // separately.
                    buffer->clear();
                    if (stall)
                        return;
                    socket->write(reply);
                    // Only replies with Connection: close end the connection. The chunked row has
                    // none, so its body never ends.
                    if (reply.contains("Connection: close"))
                        socket->disconnectFromHost();
                });
            }
        });
    }
    QUrl url(const QString& path = QStringLiteral("/oddlark.json")) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }

private:
    QTcpServer server_;
};

using Outcome = std::variant<OddlarkFeed, OddlarkError>;

// A thrown OddlarkError becomes a value so that each test compares one string; any other exception
// still propagates.
QCoro::Task<Outcome> outcomeOf(const OddlarkClient& client) {
    try {
        co_return co_await client.fetch();
    } catch (const OddlarkError& error) {
        co_return error;
    }
}

// Errors give their diagnostic code, such as "invalid_response" or "network_-1001", and feeds give
// "feed with N entries".
QString describe(const Outcome& outcome) {
    if (const auto* error = std::get_if<OddlarkError>(&outcome))
        return error->diagnosticCode();
    return QStringLiteral("feed with %1 entries").arg(std::get<OddlarkFeed>(outcome).entries.size());
}

// Each call makes a fresh client and network session, and waitFor runs an event loop until the
// fetch ends.
QString fetchOnce(const QUrl& url, std::chrono::milliseconds timeout = OddlarkClient::defaultTimeout) {
    const OddlarkClient client(url, std::make_shared<OddlarkNetworkSession>(), timeout);
    return describe(QCoro::waitFor(outcomeOf(client)));
}

// A transport that returns or throws what the test says.
class ScriptedTransport final : public OddlarkHTTPClient {
public:
    // This is called on each data() call and may throw to imitate a transport failure.
    std::function<OddlarkHTTPResponse()> answer;
    // Keeps the request the client built, so the test can check its URL, timeout, size limit and
    // headers.
    OddlarkHTTPRequest lastRequest;
    QCoro::Task<OddlarkHTTPResponse> data(OddlarkHTTPRequest request) override {
        lastRequest = request;
        co_return answer();
    }
};

// A Failure that is neither an OddlarkError nor a transport failure, used to show that it maps to
// request_failed.
struct Plain final : Failure {
    QString description() const override { return QStringLiteral("plain"); }
};

} // namespace

class OddlarkClientTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void responsesOfARealServer_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("timeoutMs");
        QTest::newRow("200") << response(200, validFeed) << QStringLiteral("feed with 1 entries") << 3000;
        QTest::newRow("200 as text/plain")
            << response(200, validFeed, "text/plain") << QStringLiteral("feed with 1 entries") << 3000;
        // A status without a body is invalid, even though it is a success class.
        QTest::newRow("204") << response(204, {}) << QStringLiteral("invalid_response") << 3000;
        QTest::newRow("304") << response(304, {}) << QStringLiteral("invalid_response") << 3000;
        // A non-2xx status is invalid even when the body is a valid feed.
        QTest::newRow("404 with a valid feed")
            << response(404, validFeed) << QStringLiteral("invalid_response") << 3000;
        QTest::newRow("500 with a valid feed")
            << response(500, validFeed) << QStringLiteral("invalid_response") << 3000;
        // A followed redirect would reach the same path and succeed; invalid_response together
        // with the single request below shows the redirect is not followed.
        QTest::newRow("redirect not followed")
            << response(302, {}, "text/html", "Location: /oddlark.json\r\n")
            << QStringLiteral("invalid_response") << 3000;
        // 16384 bytes, exactly the limit, is accepted; one byte more is response_too_large.
        QTest::newRow("16384 bytes") << response(200, paddedFeed(16384))
                                     << QStringLiteral("feed with 1 entries") << 3000;
        QTest::newRow("16385 bytes") << response(200, paddedFeed(16385))
                                     << QStringLiteral("response_too_large") << 3000;
        // The status is judged before the size: an oversized 404 is reported as invalid_response.
        QTest::newRow("16385 bytes of a 404")
            << response(404, paddedFeed(16385)) << QStringLiteral("invalid_response") << 3000;
        QTest::newRow("rule broken") << response(200, QByteArray(validFeed).replace("\"version\":2",
                                                                                    "\"version\":3"))
                                     << QStringLiteral("invalid_feed") << 3000;
        QTest::newRow("not JSON") << response(200, "<html></html>", "text/html")
                                  << QStringLiteral("invalid_feed") << 3000;
        // Without a length, the body is cut off once it passes the limit. The server never ends
        // it and the time-out is far beyond the test's own, so a client that waited for the end
        // would hang this test until its watchdog fails it.
        QTest::newRow("endless chunked body")
            << QByteArray(
                   "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n" +
                   QByteArray::number(16385, 16) + "\r\n" + paddedFeed(16385) + "\r\n")
            << QStringLiteral("response_too_large") << 3600 * 1000;
    }
    void responsesOfARealServer() {
        QFETCH(QByteArray, reply);
        QFETCH(int, timeoutMs);
        ScriptedServer server;
        server.reply = reply;
        QTEST(fetchOnce(server.url(), std::chrono::milliseconds(timeoutMs)), "outcome");
        // One request per fetch, so there is no retry and no redirect.
        QCOMPARE(server.requests.size(), 1);
    }

    void theRequestAsksForJsonAndCarriesNoCookie() {
        ScriptedServer server;
        // The first reply sets a cookie; the second request must not send it back.
        server.reply = response(200, validFeed, "application/json", "Set-Cookie: session=1; Path=/\r\n");
        const OddlarkClient client(server.url(), std::make_shared<OddlarkNetworkSession>());
        QCOMPARE(describe(QCoro::waitFor(outcomeOf(client))), QStringLiteral("feed with 1 entries"));
        QCOMPARE(describe(QCoro::waitFor(outcomeOf(client))), QStringLiteral("feed with 1 entries"));
        QCOMPARE(server.requests.size(), 2);
        for (const QByteArray& request : std::as_const(server.requests)) {
            QVERIFY2(request.startsWith("GET /oddlark.json HTTP/1.1\r\n"), request.constData());
            QVERIFY(request.contains("\r\nAccept: application/json\r\n"));
            QVERIFY(!request.toLower().contains("\r\ncookie:"));
            // Both checks lowercase the request, since header names ignore case. No conditional
            // "If-" headers are sent even though a feed was already received.
            QVERIFY(!request.toLower().contains("\r\nif-"));
        }
    }

    // A build is configured with a feed document or with none; the default has none.
    void configuredEndpoint() {
        // The default build has no endpoint, and an empty string also gives none.
        QCOMPARE(OddlarkClient::configuredEndpoint(), std::optional<QUrl>());
        QCOMPARE(OddlarkClient::endpointFrom(QString()), std::optional<QUrl>());
        QCOMPARE(OddlarkClient::endpointFrom(QStringLiteral("https://news.example.org/oddlark.json")),
                 std::optional(QUrl(QStringLiteral("https://news.example.org/oddlark.json"))));
    }

    void transportFailures() {
        ScriptedServer stalled;
        stalled.stall = true;
        // With the server stalled and a 200 ms timeout, the fetch ends as network_-1001 after the
        // request has arrived.
        QCOMPARE(fetchOnce(stalled.url(), 200ms), QStringLiteral("network_-1001"));
        QCOMPARE(stalled.requests.size(), 1);

        quint16 closedPort = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            closedPort = probe.serverPort();
        }
        QCOMPARE(fetchOnce(QUrl(QStringLiteral("http://127.0.0.1:%1/oddlark.json").arg(closedPort))),
                 QStringLiteral("network_-1004"));
    }

    void aResponseThatIsNotHttpIsInvalid() {
        // A data URL answers without any HTTP status.
        QCOMPARE(fetchOnce(QUrl(QStringLiteral("data:application/json,") +
                                QString::fromUtf8(validFeed.toPercentEncoding()))),
                 QStringLiteral("invalid_response"));
    }

    void transportOutcomesAreMapped_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("outcome");
        // kind selects a case in the answer switch below.
        QTest::newRow("no HTTP status") << 0 << QStringLiteral("invalid_response");
        // A 200 status that fits the limit is still too large when the transport reports it cut
        // the body off.
        QTest::newRow("cut off by the transport") << 1 << QStringLiteral("response_too_large");
        QTest::newRow("network failure") << 2 << QStringLiteral("network_-1009");
        // An OddlarkError thrown by the transport is passed on unchanged.
        QTest::newRow("feed error passed on") << 3 << QStringLiteral("invalid_feed");
        QTest::newRow("any other failure") << 4 << QStringLiteral("request_failed");
        QTest::newRow("not even a Failure") << 5 << QStringLiteral("request_failed");
        // A status of 299 is accepted, so success is not limited to 200.
        QTest::newRow("299") << 6 << QStringLiteral("feed with 1 entries");
    }
    void transportOutcomesAreMapped() {
        QFETCH(int, kind);
        auto transport = std::make_shared<ScriptedTransport>();
        transport->answer = [kind]() -> OddlarkHTTPResponse {
            switch (kind) {
            case 0:
                return {std::nullopt, validFeed, false};
            case 1:
                return {200, validFeed, true};
            case 2:
                throw OddlarkTransportFailure(-1009);
            case 3:
                throw OddlarkError(OddlarkError::Kind::invalidFeed);
            case 4:
                throw Plain();
            case 5:
                throw std::runtime_error("x");
            default:
                return {299, validFeed, false};
            }
        };
        const QUrl endpoint(QStringLiteral("https://zorvik.example/oddlark.json"));
        const OddlarkClient client(endpoint, transport, 1500ms);
        QTEST(describe(QCoro::waitFor(outcomeOf(client))), "outcome");
        QCOMPARE(transport->lastRequest.url, endpoint);
        QCOMPARE(transport->lastRequest.timeout, 1500ms);
        // The client asks the transport for the same 16384-byte limit that the server rows
        // exercise.
        QCOMPARE(transport->lastRequest.maximumBodyBytes, 16384);
        // Accept: application/json is the only header the client adds.
        QCOMPARE(transport->lastRequest.headers,
                 (QList<QPair<QByteArray, QByteArray>>{{"Accept", "application/json"}}));
    }
};

QTEST_GUILESS_MAIN(OddlarkClientTest)
#include "tst_OddlarkClient.moc"
