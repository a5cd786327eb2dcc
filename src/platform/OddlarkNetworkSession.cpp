// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/OddlarkNetworkSession.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>

namespace zorvik {

namespace {

// Neither sends nor keeps a cookie.
class RefusingCookieJar final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    // An empty list for every URL, so no request carries a cookie.
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    // Returning false stores nothing a response tries to set.
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
    bool insertCookie(const QNetworkCookie&) override { return false; }
};

// Errors QNetworkReply derives from an HTTP status it did receive; the response itself arrived.
bool isStatusError(QNetworkReply::NetworkError error) {
    // These are Qt's content-error block (201–299) and server-error block (401–499).
    // AuthenticationRequiredError falls in the first block, so a 401 that arrived with a status is
    // returned as a response rather than thrown as -1013.
    return (error >= QNetworkReply::ContentAccessDenied && error < QNetworkReply::ProtocolUnknownError) ||
           (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

// Shared between the coroutine and the reply's handlers through a shared_ptr. `exceeded` is also
// set by the final read, without any abort, while `abortedForSize` is set only where stop()
// aborts.
struct Received {
    QByteArray body;
    bool exceeded = false;
    bool abortedForSize = false;
};

} // namespace

// Maps Qt's error to a negative code. Several Qt errors share one code, and an error not listed
// gives -1.
qint64 OddlarkNetworkSession::urlLoadingCode(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::ProxyTimeoutError:
        return -1001; // timed out
    case QNetworkReply::ProtocolUnknownError:
        return -1002; // unsupported URL
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyNotFoundError:
        return -1003; // cannot find host
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError:
        return -1004; // cannot connect to host
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionClosedError:
        return -1005; // network connection lost
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return -1007; // too many redirects
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        return -1009; // not connected
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolInvalidOperationError:
        return -1011; // bad server response
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::AuthenticationRequiredError:
        return -1013; // authentication required
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return -1020; // data not allowed
    case QNetworkReply::SslHandshakeFailedError:
        return -1200; // secure connection failed
    default:
        return -1; // unknown
    }
}

// The jar is parented to the manager, which owns it. Replies are not auto-deleted, so a finished
// reply stays readable until the guard in data() releases it.
OddlarkNetworkSession::OddlarkNetworkSession() : manager_(std::make_unique<QNetworkAccessManager>()) {
    manager_->setCookieJar(new RefusingCookieJar(manager_.get()));
    manager_->setCache(nullptr);
    manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    manager_->setAutoDeleteReplies(false);
}

OddlarkNetworkSession::~OddlarkNetworkSession() = default;

QCoro::Task<OddlarkHTTPResponse> OddlarkNetworkSession::data(OddlarkHTTPRequest request) {
    QNetworkRequest networkRequest(request.url);
    for (const auto& [name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    // These repeat the manager's settings for this request: the network is always used, nothing is
    // cached, cookies and redirects stay manual, so a 3xx response comes back as it is.
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::ManualRedirectPolicy);
    // When no data moves for this long, Qt aborts the transfer, which shows up as
    // OperationCanceledError.
    networkRequest.setTransferTimeout(int(request.timeout.count()));

    // Taken before the await and tested after it. A token reporting false fails the call with the
    // timeout code.
    const Lifetime::Token alive = lifetime_.token();
    // The manager owns the reply and deletes it with itself, so it is released through a guard.
    const QPointer<QNetworkReply> guard(manager_->get(networkRequest));
    // Runs on every exit, a throw included. If the manager already deleted the reply, the QPointer
    // is null and nothing is done.
    const auto release = qScopeGuard([guard] {
        if (guard)
            guard->deleteLater();
    });
    auto received = std::make_shared<Received>();
    const qint64 limit = request.maximumBodyBytes;
    QNetworkReply* const raw = guard.data();

    // The limit holds while the body arrives: a body that grows past it is not received further.
    const auto stop = [raw, received] {
        received->exceeded = true;
        received->abortedForSize = true;
        raw->abort();
    };
    // Rejects an announced oversized body before any of it is read. For example, with a limit of
    // 1000, a Content-Length of 5000 and a 2xx status (or no status yet), stop() aborts at once. A
    // non-2xx body is skipped anyway, so it is left alone.
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, received, limit, stop] {
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const bool mayBeFeed = !status.isValid() || (status.toInt() >= 200 && status.toInt() <= 299);
        if (!received->exceeded && mayBeFeed && length.isValid() && length.toLongLong() > limit)
            stop();
    });
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, received, limit, stop] {
        if (received->exceeded)
            return;
        // A body that cannot become the feed is dropped as it arrives.
        const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
            raw->skip(raw->bytesAvailable());
            return;
        }
        // Asks for at most one byte past the limit. With a limit of 100 and 90 bytes held, it
        // reads up to 11; if all 11 arrive, the size is 101, which exceeds 100, and stop() aborts.
        received->body += raw->read(limit + 1 - received->body.size());
        if (received->body.size() > limit)
            stop();
    });

    // Awaits only a reply that has not finished yet.
    if (!raw->isFinished())
        co_await raw;
    if (!alive)
        throw OddlarkTransportFailure(urlLoadingCode(QNetworkReply::OperationCanceledError));
    // Picks up bytes still buffered once the reply has finished. After an abort the reply is no
    // longer open, so this is skipped.
    if (!received->exceeded && raw->isOpen()) {
        received->body += raw->read(limit + 1 - received->body.size());
        if (received->body.size() > limit)
            received->exceeded = true;
    }

    OddlarkHTTPResponse response;
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without an HTTP status (a failure before any headers arrived), statusCode keeps its default.
    if (status.isValid())
        response.statusCode = status.toInt();
    response.body = received->body;
    response.bodyExceededLimit = received->exceeded;
    // An oversized body comes back as a response with the flag set, holding at most limit + 1
    // bytes, and is not thrown, although the transfer was aborted.
    if (received->exceeded)
        co_return response;

    const QNetworkReply::NetworkError error = raw->error();
    // An error status that did arrive is returned as a response. A status-type error with no
    // status code falls through and is thrown.
    if (error == QNetworkReply::NoError || (response.statusCode && isStatusError(error)))
        co_return response;
    // This session aborts only for size, so a cancelled transfer is one the transfer timeout ended.
    if (error == QNetworkReply::OperationCanceledError)
        throw OddlarkTransportFailure(urlLoadingCode(QNetworkReply::TimeoutError), raw->errorString());
    // Every other transport error is thrown with its mapped code and Qt's message.
    throw OddlarkTransportFailure(urlLoadingCode(error), raw->errorString());
}

} // namespace zorvik
