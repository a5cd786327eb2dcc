// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Failure.h"
#include "core/LaunchAtLoginStatus.h"

#include <QString>

namespace zorvik {

// A failed register or unregister call, as the platform reports it: an error domain, a code within
// that domain and the platform's own description.
class LaunchAtLoginFailure final : public Failure {
public:
    LaunchAtLoginFailure(QString domain, qint64 code, QString localizedDescription)
        : domain(std::move(domain)), code(code), localizedDescription(std::move(localizedDescription)) {}
    QString description() const override { return localizedDescription; }

    QString domain;
    qint64 code;
    QString localizedDescription;
};

// The operating system's login-item service for this application. Every call is made on the main
// thread and must be short: a local file, not a wait on another process.
class LaunchAtLoginService {
public:
    virtual ~LaunchAtLoginService() = default;
    virtual LaunchAtLoginStatus status() const = 0;
    // Both throw a LaunchAtLoginFailure (or another Failure) when the service refuses.
    virtual void registerItem() = 0;
    virtual void unregisterItem() = 0;
};

} // namespace zorvik
