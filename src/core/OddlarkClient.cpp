// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/OddlarkClient.h"

#include "core/OddlarkValidator.h"

namespace zorvik {

// Empty text means the build has no feed. Any other text must parse strictly as https with a host
// and exactly the path /oddlark.json; otherwise qFatal stops the process.
std::optional<QUrl> OddlarkClient::endpointFrom(const QString& configured) {
    if (configured.isEmpty())
        return std::nullopt;
    const QUrl endpoint(configured, QUrl::StrictMode);
    if (!endpoint.isValid() || endpoint.scheme() != QLatin1String("https") || endpoint.host().isEmpty() ||
        endpoint.path() != QLatin1String("/oddlark.json"))
        qFatal("ZORVIK_ODDLARK_ENDPOINT is not an HTTPS URL ending in /oddlark.json: %s",
               qPrintable(configured));
    return endpoint;
}

std::optional<QUrl> OddlarkClient::configuredEndpoint() {
    // The macro is expanded into a string literal at compile time, so this check runs on the value
    // the build was configured with.
    return endpointFrom(QStringLiteral(ZORVIK_ODDLARK_ENDPOINT));
}

OddlarkClient::OddlarkClient(QUrl endpoint, std::shared_ptr<OddlarkHTTPClient> session,
                             std::chrono::milliseconds timeout)
    : endpoint_(std::move(endpoint)), session_(std::move(session)), timeout_(timeout) {}

// Accepts a status from 200 to 299 other than 204 and 205, and a body of at most
// maximumResponseBytes, before the body is decoded. Every exception is mapped to exactly one
// OddlarkError.
QCoro::Task<OddlarkFeed> OddlarkClient::fetch() const {
    OddlarkHTTPRequest request;
    request.url = endpoint_;
    request.headers << qMakePair(QByteArray("Accept"), QByteArray("application/json"));
    request.timeout = timeout_;
    request.maximumBodyBytes = maximumResponseBytes;
    // The session stays alive with this task, also if the client does not.
    const std::shared_ptr<OddlarkHTTPClient> session = session_;

    try {
        const OddlarkHTTPResponse response = co_await session->data(std::move(request));
        // No Content and Reset Content are successes that by definition carry no document.
        if (!response.statusCode || *response.statusCode < 200 || *response.statusCode > 299 ||
            *response.statusCode == 204 || *response.statusCode == 205)
            throw OddlarkError(OddlarkError::Kind::invalidResponse);
        // Checks both the transport's flag and the actual size, so an oversized body is caught
        // even when a transport does not honour maximumBodyBytes.
        if (response.bodyExceededLimit || response.body.size() > maximumResponseBytes)
            throw OddlarkError(OddlarkError::Kind::responseTooLarge);
        co_return OddlarkValidator::decode(response.body);
    } catch (const OddlarkError&) {
        throw;
    } catch (const OddlarkTransportFailure& failure) {
        throw OddlarkError::network(failure.code);
    } catch (...) {
        throw OddlarkError(OddlarkError::Kind::requestFailed);
    }
}

} // namespace zorvik
