// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Lifetime.h"
#include "core/OddlarkFeed.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

namespace zorvik {

// The one request the feed sends.
struct OddlarkHTTPRequest {
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    // Longest silence of the transfer before it is given up.
    std::chrono::milliseconds timeout{0};
    // The transport stops receiving once the body has grown past this many bytes.
    qint64 maximumBodyBytes = 0;
};

struct OddlarkHTTPResponse {
    // The HTTP status; none when the response did not come over HTTP.
    std::optional<int> statusCode;
    QByteArray body;
    // The body grew past the request's limit and the rest was not received.
    bool bodyExceededLimit = false;
};

// A network failure of the transport, with its URL-loading error code (-1001 timed out, -1003 host
// not found, -1004 cannot connect, -1005 connection lost, -1009 not connected, -1200 TLS failed...),
// the codes the feed's diagnostics name on every platform.
class OddlarkTransportFailure final : public Failure {
public:
    explicit OddlarkTransportFailure(qint64 code, QString text = {}) : code(code), text(std::move(text)) {}
    QString description() const override { return text; }

    qint64 code;
    QString text;
};

// Performs one HTTP request. Throws OddlarkTransportFailure when the transfer fails, any other
// exception for anything else.
class OddlarkHTTPClient {
public:
    virtual ~OddlarkHTTPClient() = default;
    virtual QCoro::Task<OddlarkHTTPResponse> data(OddlarkHTTPRequest request) = 0;
};

// Downloads the feed document and turns it into a validated feed or exactly one OddlarkError.
// Keeps nothing between calls and never retries.
class OddlarkClient {
public:
    static constexpr qint64 maximumResponseBytes = 16384;
    static constexpr std::chrono::milliseconds defaultTimeout{3000};

    // The feed endpoint this build was configured with (ZORVIK_ODDLARK_ENDPOINT), none when it was
    // configured without one. An endpoint that is not an HTTPS URL with the path "/oddlark.json"
    // stops the program at start-up.
    static std::optional<QUrl> configuredEndpoint();
    static std::optional<QUrl> endpointFrom(const QString& configured);

    OddlarkClient(QUrl endpoint, std::shared_ptr<OddlarkHTTPClient> session,
                  std::chrono::milliseconds timeout = defaultTimeout);

    // Throws only OddlarkError.
    QCoro::Task<OddlarkFeed> fetch() const;

    const QUrl& endpoint() const { return endpoint_; }

private:
    QUrl endpoint_;
    std::shared_ptr<OddlarkHTTPClient> session_;
    std::chrono::milliseconds timeout_;
};

} // namespace zorvik
