#include "LaunchAtLoginController.h"

#include "MainThread.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>

#include <exception>
#include <thread>

namespace zorvik {

namespace {

const QString enableAction = QStringLiteral("無法啟用登入 Mac 時自動開啟");
const QString disableAction = QStringLiteral("無法關閉登入 Mac 時自動開啟");
const QString unexpectedFailure = QStringLiteral("未預期的錯誤");
const QString notConfirmed = QStringLiteral("macOS 尚未確認登入項目已啟用，請再試一次");

// Failures that are not the service's own still carry a domain and a code in the caption.
const QString genericFailureDomain = QStringLiteral("Zorvik.Failure");
constexpr qint64 genericFailureCode = 1;

bool isRegistrable(LaunchAtLoginStatus status) {
    return status == LaunchAtLoginStatus::notRegistered || status == LaunchAtLoginStatus::notFound;
}

// Runs the registration on its own thread; the thread keeps the service alive, so it may outlive
// the controller.
QFuture<std::exception_ptr> registerInBackground(std::shared_ptr<LaunchAtLoginService> service) {
    QPromise<std::exception_ptr> promise;
    QFuture<std::exception_ptr> future = promise.future();
    std::thread([promise = std::move(promise), service = std::move(service)]() mutable {
        promise.start();
        std::exception_ptr failure;
        try {
            service->registerItem();
        } catch (...) {
            failure = std::current_exception();
        }
        promise.addResult(failure);
        promise.finish();
    }).detach();
    return future;
}

} // namespace

LaunchAtLoginController::LaunchAtLoginController(std::shared_ptr<UserDefaults> defaults,
                                                 std::unique_ptr<LaunchAtLoginService> service,
                                                 std::unique_ptr<LaunchAtLoginEligibility> eligibility,
                                                 QString preferenceKey, QString firstLaunchKey)
    : status_(service->status()), defaults_(std::move(defaults)), service_(std::move(service)),
      eligibility_(std::move(eligibility)), preferenceKey_(std::move(preferenceKey)),
      firstLaunchKey_(std::move(firstLaunchKey)) {
    wantsLaunchAtLogin_ = defaults_->boolValue(preferenceKey_).value_or(false);
    isFirstLaunch_ = !defaults_->boolValue(firstLaunchKey_).value_or(false);
}

void LaunchAtLoginController::start() {
    assertMainThread("LaunchAtLoginController::start");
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
    if (isRegistering_)
        co_return;
    clearError();
    const LaunchAtLoginStatus before = service_->status();
    if (!isEligible() || !isRegistrable(before)) {
        status_ = before;
        co_return;
    }
    storeWish(true);
    isRegistering_ = true;
    if (onStarted)
        onStarted();

    const Lifetime::Token alive = lifetime_.token();
    const std::exception_ptr failure = co_await registerInBackground(service_);
    if (!alive)
        co_return;

    bool failed = false;
    if (failure) {
        failed = true;
        try {
            std::rethrow_exception(failure);
        } catch (const LaunchAtLoginFailure& platform) {
            recordFailure(enableAction, platform.domain, platform.code, platform.localizedDescription);
        } catch (const Failure& other) {
            recordFailure(enableAction, genericFailureDomain, genericFailureCode, other.description());
        } catch (const std::exception& other) {
            recordFailure(enableAction, genericFailureDomain, genericFailureCode,
                          QString::fromLocal8Bit(other.what()));
        } catch (...) {
            // Anything at all ends the registration; it must never stay shown as running.
            recordFailure(enableAction, genericFailureDomain, genericFailureCode, unexpectedFailure);
        }
    }
    status_ = service_->status();
    if (!failed && status_ != LaunchAtLoginStatus::enabled &&
        status_ != LaunchAtLoginStatus::requiresApproval)
        lastError_ = notConfirmed;
    isRegistering_ = false;
}

void LaunchAtLoginController::disable() {
    assertMainThread("LaunchAtLoginController::disable");
    if (isRegistering_)
        return;
    storeWish(false);
    clearError();
    const LaunchAtLoginStatus before = service_->status();
    if (!isEligible()) {
        status_ = before;
        return;
    }
    if (before == LaunchAtLoginStatus::enabled || before == LaunchAtLoginStatus::requiresApproval) {
        try {
            service_->unregisterItem();
        } catch (const LaunchAtLoginFailure& platform) {
            recordFailure(disableAction, platform.domain, platform.code, platform.localizedDescription);
        } catch (const Failure& other) {
            recordFailure(disableAction, genericFailureDomain, genericFailureCode, other.description());
        }
    }
    status_ = service_->status();
}

bool LaunchAtLoginController::canRequestRegistration() const {
    return isEligible() && !isRegistering_ && isRegistrable(status_);
}

bool LaunchAtLoginController::isToggleAvailable() const {
    return isEligible() && status_ == LaunchAtLoginStatus::enabled && !isRegistering_;
}

QString LaunchAtLoginController::caption() const {
    if (isRegistering_)
        return QStringLiteral("正在向 macOS 啟用登入 Mac 時自動開啟…");
    if (status_ == LaunchAtLoginStatus::requiresApproval)
        return QStringLiteral("請到「系統設定 > 一般 > 登入項目」核准 Zorvik");
    if (lastError_)
        return *lastError_;
    switch (status_) {
    case LaunchAtLoginStatus::notFound:
        return QStringLiteral("macOS 找不到登入項目，可再試一次");
    case LaunchAtLoginStatus::unavailable:
        return QStringLiteral("這台 Mac 目前無法使用登入項目");
    case LaunchAtLoginStatus::failed:
        return QStringLiteral("無法讀取登入項目狀態");
    case LaunchAtLoginStatus::enabled:
        return QStringLiteral("登入 Mac 時會自動開啟選單列工具");
    case LaunchAtLoginStatus::notRegistered:
    case LaunchAtLoginStatus::requiresApproval:
        break;
    }
    return isEligible() ? QStringLiteral("尚未啟用，可在這裡開啟")
                        : QStringLiteral("請將已簽署的 Zorvik 移到「應用程式」後再開啟");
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
    lastError_ = action + QStringLiteral("（") + domain + QLatin1Char(' ') + QString::number(code) +
                 QStringLiteral("）：") + description;
}

void LaunchAtLoginController::storeWish(bool wanted) {
    wantsLaunchAtLogin_ = wanted;
    try {
        defaults_->setBool(preferenceKey_, wanted);
    } catch (const Failure&) {
        // The registration itself is what counts; the stored wish only remembers it.
    }
}

} // namespace zorvik
