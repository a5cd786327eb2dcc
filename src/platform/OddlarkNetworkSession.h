// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Lifetime.h"
#include "core/OddlarkClient.h"

#include <QNetworkReply>

#include <memory>

class QNetworkAccessManager;

namespace zorvik {

// The transport over QNetworkAccessManager: always from the network, nothing cached, no cookie
// sent or kept, redirects returned instead of followed. Network errors are thrown with the
// URL-loading code that matches QNetworkReply's error.
class OddlarkNetworkSession final : public OddlarkHTTPClient {
public:
    static qint64 urlLoadingCode(QNetworkReply::NetworkError error);

    OddlarkNetworkSession();
    ~OddlarkNetworkSession() override;
    QCoro::Task<OddlarkHTTPResponse> data(OddlarkHTTPRequest request) override;

private:
    std::unique_ptr<QNetworkAccessManager> manager_;
    Lifetime lifetime_;
};

} // namespace zorvik
