// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/LaunchAtLoginController.h"

#include "core/MainThread.h"

#include <QCoreApplication>

#include <exception>

namespace zorvik {

namespace {

QString unexpectedFailure() {
    return QCoreApplication::translate("LaunchAtLoginController", "未預期的錯誤");
}

// Failures that are not the service's own still carry a domain and a code in the caption.
const QString genericFailureDomain = QStringLiteral("Zorvik.Failure");
constexpr qint64 genericFailureCode = 1;

// Only these two states can be registered; enabled, requiresApproval, unavailable and failed are
// left alone.
bool isRegistrable(LaunchAtLoginStatus status) {
    return status == LaunchAtLoginStatus::notRegistered || status == LaunchAtLoginStatus::notFound;
}

} // namespace

// status_ is declared first in the class, so it reads the `service` parameter before service_
// takes ownership of it.
LaunchAtLoginController::LaunchAtLoginController(std::shared_ptr<UserDefaults> defaults,
                                                 std::unique_ptr<LaunchAtLoginService> service,
                                                 std::unique_ptr<LaunchAtLoginEligibility> eligibility,
                                                 QString preferenceKey, QString firstLaunchKey,
                                                 const SystemWords& words)
    : status_(service->status()), defaults_(std::move(defaults)), service_(std::move(service)),
      eligibility_(std::move(eligibility)), preferenceKey_(std::move(preferenceKey)),
      firstLaunchKey_(std::move(firstLaunchKey)), words_(words) {
    // A missing value counts as no wish.
    wantsLaunchAtLogin_ = defaults_->boolValue(preferenceKey_).value_or(false);
    // Only a marker stored as true ends the first launch; a missing or false marker counts as
    // first.
    isFirstLaunch_ = !defaults_->boolValue(firstLaunchKey_).value_or(false);
}

void LaunchAtLoginController::start() {
    assertMainThread("LaunchAtLoginController::start");
    // Only the first call writes the marker; later calls just reread the status.
    if (!hasStarted_) {
        hasStarted_ = true;
        if (isFirstLaunch_) {
            try {
                defaults_->setBool(firstLaunchKey_, true);
            } catch (const Failure&) {
                // The marker is only a hint; without it the next start counts as a first one again.
            }
        }
    }
    status_ = service_->status();
}

void LaunchAtLoginController::refresh() {
    assertMainThread("LaunchAtLoginController::refresh");
    status_ = service_->status();
}

QCoro::Task<> LaunchAtLoginController::requestRegistration(std::function<void()> onStarted) {
    assertMainThread("LaunchAtLoginController::requestRegistration");
    // A request made while one is running is dropped, and its error and status are left as they
    // are.
    if (isRegistering_)
        co_return;
    // The error is cleared before the eligibility check, so a refused request leaves no stale
    // reason from an earlier attempt.
    clearError();
    const LaunchAtLoginStatus before = service_->status();
    if (!isEligible() || !isRegistrable(before)) {
        status_ = before;
        co_return;
    }
    // The wish is stored before the attempt, so it stays true even when the registration then
    // fails.
    storeWish(true);
    isRegistering_ = true;
    // isRegistering_ is already set, so the callback sees isRegistering() true and caption()
    // showing the running text.
    if (onStarted)
        onStarted();

    // One small local file (or its equivalent): written here, on the main thread, with no thread
    // left behind that could still be writing when the application ends.
    bool failed = false;
    {
        try {
            service_->registerItem();
        } catch (const LaunchAtLoginFailure& platform) {
            recordFailure(words_.loginEnableFailed(), platform.domain, platform.code,
                          platform.localizedDescription);
        } catch (const Failure& other) {
            recordFailure(words_.loginEnableFailed(), genericFailureDomain, genericFailureCode,
                          other.description());
        } catch (const std::exception& other) {
            recordFailure(words_.loginEnableFailed(), genericFailureDomain, genericFailureCode,
                          QString::fromLocal8Bit(other.what()));
        } catch (...) {
            // Anything at all ends the registration; it must never stay shown as running.
            recordFailure(words_.loginEnableFailed(), genericFailureDomain, genericFailureCode,
                          unexpectedFailure());
        }
        // clearError() emptied lastError_ at the start, so only a recordFailure() in this block
        // can set it.
        failed = lastError_.has_value();
    }
    status_ = service_->status();
    // A call that returned without throwing still has to show up in the status. For example,
    // notRegistered read back afterwards gives loginNotConfirmed, while requiresApproval counts as
    // success.
    if (!failed && status_ != LaunchAtLoginStatus::enabled &&
        status_ != LaunchAtLoginStatus::requiresApproval)
        lastError_ = words_.loginNotConfirmed;
    isRegistering_ = false;
}

void LaunchAtLoginController::disable() {
    assertMainThread("LaunchAtLoginController::disable");
    if (isRegistering_)
        return;
    // The wish is stored as false even when the copy is not eligible or nothing is registered.
    storeWish(false);
    clearError();
    const LaunchAtLoginStatus before = service_->status();
    if (!isEligible()) {
        status_ = before;
        return;
    }
    // Only a registered item is unregistered; every other state just rereads the status.
    if (before == LaunchAtLoginStatus::enabled || before == LaunchAtLoginStatus::requiresApproval) {
        // Only Failure types are caught here; any other exception leaves disable() to its caller.
        try {
            service_->unregisterItem();
        } catch (const LaunchAtLoginFailure& platform) {
            recordFailure(words_.loginDisableFailed(), platform.domain, platform.code,
                          platform.localizedDescription);
        } catch (const Failure& other) {
            recordFailure(words_.loginDisableFailed(), genericFailureDomain, genericFailureCode,
                          other.description());
        }
    }
    status_ = service_->status();
}

// Uses the status kept from the last read; call refresh() first to judge the service's current
// state.
bool LaunchAtLoginController::canRequestRegistration() const {
    return isEligible() && !isRegistering_ && isRegistrable(status_);
}

// requiresApproval does not count as enabled here, so the toggle stays unavailable until the user
// approves.
bool LaunchAtLoginController::isToggleAvailable() const {
    return isEligible() && status_ == LaunchAtLoginStatus::enabled && !isRegistering_;
}

QString LaunchAtLoginController::caption() const {
    // Order of precedence: a running registration, then pending approval (even over an error),
    // then the last error, then the status.
    if (isRegistering_)
        return words_.loginRegistering;
    if (status_ == LaunchAtLoginStatus::requiresApproval)
        return words_.loginRequiresApproval;
    if (lastError_)
        return *lastError_;
    switch (status_) {
    case LaunchAtLoginStatus::notFound:
        return words_.loginNotFound;
    case LaunchAtLoginStatus::unavailable:
        return words_.loginUnavailable;
    case LaunchAtLoginStatus::failed:
        return QCoreApplication::translate("LaunchAtLoginController", "無法讀取登入項目狀態");
    case LaunchAtLoginStatus::enabled:
        return words_.loginEnabled;
    case LaunchAtLoginStatus::notRegistered:
    // requiresApproval was handled above; it is listed so the switch names every enumerator.
    case LaunchAtLoginStatus::requiresApproval:
        break;
    }
    // Only notRegistered, and the unreachable requiresApproval, fall through to here.
    return isEligible() ? QCoreApplication::translate("LaunchAtLoginController", "尚未啟用，可在這裡開啟")
                        : words_.loginNotEligible;
}

void LaunchAtLoginController::clearError() {
    lastError_.reset();
    lastErrorDomain_.reset();
    lastErrorCode_.reset();
}

void LaunchAtLoginController::recordFailure(const QString& action, const QString& domain, qint64 code,
                                            const QString& description) {
    lastErrorDomain_ = domain;
    lastErrorCode_ = code;
    // Example: action A, domain Zorvik.Failure, code 1 and description D fill this as
    // "A（Zorvik.Failure 1）：D".
    lastError_ = QCoreApplication::translate("LaunchAtLoginController", "%1（%2 %3）：%4")
                     .arg(action, domain, QString::number(code), description);
}

void LaunchAtLoginController::storeWish(bool wanted) {
    // The in-memory wish is set first, so it holds even when the write below fails.
    wantsLaunchAtLogin_ = wanted;
    try {
        defaults_->setBool(preferenceKey_, wanted);
    } catch (const Failure&) {
        // The registration itself is what counts; the stored wish only remembers it.
    }
}

} // namespace zorvik
