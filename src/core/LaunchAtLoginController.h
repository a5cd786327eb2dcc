// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/LaunchAtLoginEligibility.h"
#include "core/LaunchAtLoginService.h"
#include "core/LaunchAtLoginStatus.h"
#include "core/SystemWords.h"
#include "core/UserDefaults.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace zorvik {

// Keeps the user's wish to start at login, asks the login-item service to register or unregister
// the application, keeps the service's status and words the one caption shown under the switch.
//
// Registration writes one small local file (the autostart entry), so it runs at once on the main
// thread; no worker thread is involved. requestRegistration stays a task so that a service that
// has to wait on another process can become one without changing its callers. Main thread only.
class LaunchAtLoginController {
public:
    LaunchAtLoginController(std::shared_ptr<UserDefaults> defaults,
                            std::unique_ptr<LaunchAtLoginService> service,
                            std::unique_ptr<LaunchAtLoginEligibility> eligibility, QString preferenceKey,
                            QString firstLaunchKey, const SystemWords& words);
    LaunchAtLoginController(const LaunchAtLoginController&) = delete;
    LaunchAtLoginController& operator=(const LaunchAtLoginController&) = delete;

    // Once the application has finished starting: marks that it has launched, reads the status.
    void start();
    void refresh();
    // Registers the application when that is possible and useful. `onStarted` runs on the main
    // thread once the registration has really begun. Failures end up in lastError(). If the
    // controller is destroyed meanwhile, the task ends without touching it.
    QCoro::Task<> requestRegistration(std::function<void()> onStarted = {});
    void disable();

    LaunchAtLoginStatus status() const { return status_; }
    bool wantsLaunchAtLogin() const { return wantsLaunchAtLogin_; }
    bool isFirstLaunch() const { return isFirstLaunch_; }
    const std::optional<QString>& lastError() const { return lastError_; }
    const std::optional<QString>& lastErrorDomain() const { return lastErrorDomain_; }
    const std::optional<qint64>& lastErrorCode() const { return lastErrorCode_; }
    bool isRegistering() const { return isRegistering_; }
    bool hasStarted() const { return hasStarted_; }

    bool isEnabled() const { return status_ == LaunchAtLoginStatus::enabled; }
    bool needsSystemApproval() const { return status_ == LaunchAtLoginStatus::requiresApproval; }
    bool canRequestRegistration() const;
    bool isToggleAvailable() const;
    QString caption() const;

private:
    bool isEligible() const { return eligibility_->allowsPersistentRegistration(); }
    void clearError();
    void recordFailure(const QString& action, const QString& domain, qint64 code, const QString& description);
    void storeWish(bool wanted);

    LaunchAtLoginStatus status_;
    bool wantsLaunchAtLogin_ = false;
    bool isFirstLaunch_ = true;
    std::optional<QString> lastError_;
    std::optional<QString> lastErrorDomain_;
    std::optional<qint64> lastErrorCode_;
    bool isRegistering_ = false;
    std::shared_ptr<UserDefaults> defaults_;
    std::unique_ptr<LaunchAtLoginService> service_;
    std::unique_ptr<LaunchAtLoginEligibility> eligibility_;
    QString preferenceKey_;
    QString firstLaunchKey_;
    const SystemWords& words_;
    bool hasStarted_ = false;
};

} // namespace zorvik
