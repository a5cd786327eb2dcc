// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/PrivacyBreakController.h"

#include "core/Failure.h"
#include "core/MainThread.h"

#include <QCoreApplication>

#include <exception>

namespace zorvik {

namespace {

QString requestStillRunning() {
    return QCoreApplication::translate("PrivacyBreakController", "鎖定要求仍在處理中，Zorvik 不會重複送出");
}
QString breakNotUndone() {
    return QCoreApplication::translate("PrivacyBreakController",
                                       "「暫時離開」仍有尚未還原的狀態，請先結束或重試還原");
}
QString lateFailure() {
    return QCoreApplication::translate("PrivacyBreakController",
                                       "Zorvik 已結束這次「暫時離開」，但無法確認鎖定要求的結果");
}
QString endedWhileRequesting() {
    return QCoreApplication::translate(
        "PrivacyBreakController", "Zorvik 已結束暫時電源狀態，鎖定要求仍在有界時間內完成，結果可能無法確認");
}
QString unexpectedFailure() {
    return QCoreApplication::translate("PrivacyBreakController", "鎖定要求因未預期的錯誤而失敗");
}
QString releaseClaimPrefix() {
    return QCoreApplication::translate("PrivacyBreakController", "結束「暫時離開」：");
}
QString resumeDisplayPrefix() {
    return QCoreApplication::translate("PrivacyBreakController", "還原螢幕設定：");
}

} // namespace

PrivacyBreakController::PrivacyBreakController(PowerAssertionManager& power,
                                               std::unique_ptr<PrivacyScreenBackend> screen,
                                               const SystemWords& words)
    : power_(power), screen_(std::move(screen)), words_(words) {}

QCoro::Task<bool> PrivacyBreakController::begin() {
    assertMainThread("PrivacyBreakController::begin");
    // A new break is refused while the last one still needs cleanup or a lock request is in
    // flight. When both hold, the in-flight reason is reported.
    if (needsCleanup() || isRequestInProgress()) {
        lastError_ = isRequestInProgress() ? requestStillRunning() : breakNotUndone();
        co_return false;
    }
    lastError_.reset();
    lockRequestCompleted_ = false;
    // end() clears activeRequestID_, so comparing it with this fresh id after the awaits tells
    // whether this break was ended meanwhile.
    const QUuid requestID = QUuid::createUuid();
    activeRequestID_ = requestID;

    const Lifetime::Token token = lifetime_.token();
    std::optional<QString> failure;
    try {
        co_await power_.setPrivacyBreakClaim(true);
        // Checked after every await: once the token fails, the coroutine returns at once and
        // touches no member.
        if (!token)
            co_return false;
        co_await power_.setDisplaySuspended(true);
        if (!token)
            co_return false;
        // Marks the request in flight only for the lock call itself, after both power steps
        // succeeded; it is cleared below on every outcome that passes the token check.
        inFlightRequestID_ = requestID;
        co_await screen_->requestLock();
    } catch (const Failure& caught) {
        failure = caught.description();
    } catch (const std::exception& caught) {
        // Whatever a backend or a library below it throws ends the request just the same: a request
        // left in flight would block every later break and hold a quit forever.
        failure = QString::fromLocal8Bit(caught.what());
    } catch (...) {
        failure = unexpectedFailure();
    }
    if (!token)
        co_return false;

    inFlightRequestID_.reset();
    // True only if no end() ran while this request was suspended.
    const bool stillOwed = activeRequestID_ == requestID;
    if (!failure) {
        if (!stillOwed) {
            // The break was ended while waiting; its power state is already undone.
            lastError_ = words_.lockMayHaveCompleted;
            co_return false;
        }
        activeRequestID_.reset();
        lockRequestCompleted_ = true;
        // A refusal of a second click meanwhile is no longer news: this command succeeded.
        lastError_.reset();
        co_return true;
    }
    if (!stillOwed) {
        lastError_ = lateFailure();
        co_return false;
    }
    // The break is still ours, so it is undone with the display preference restored. The reported
    // error is the failure followed by any undo lines, replacing whatever end() stored.
    activeRequestID_.reset();
    QStringList lines{*failure};
    const QStringList undone = co_await end(true);
    if (!token)
        co_return false;
    lines << undone;
    lastError_ = lines.join(QLatin1Char('\n'));
    co_return false;
}

QCoro::Task<QStringList> PrivacyBreakController::end(bool restoringDisplayPreference) {
    assertMainThread("PrivacyBreakController::end");
    // Captured before the id is cleared; a begin still suspended then sees its request as no
    // longer owed.
    const bool requestOwed = activeRequestID_.has_value();
    activeRequestID_.reset();

    const Lifetime::Token token = lifetime_.token();
    QStringList lines;
    try {
        // Each undo step runs even if the other failed, and each failure becomes one prefixed
        // line.
        co_await power_.setPrivacyBreakClaim(false);
    } catch (const Failure& failure) {
        lines << releaseClaimPrefix() + failure.description();
    }
    if (!token)
        co_return lines;
    if (restoringDisplayPreference) {
        try {
            co_await power_.setDisplaySuspended(false);
        } catch (const Failure& failure) {
            lines << resumeDisplayPrefix() + failure.description();
        }
    }
    if (!token)
        co_return lines;
    lockRequestCompleted_ = false;

    // Failure lines take precedence. Without them, an end during a pending request leaves a notice
    // that the lock result may be unconfirmed; otherwise the error is cleared.
    if (!lines.isEmpty())
        lastError_ = lines.join(QLatin1Char('\n'));
    else if (requestOwed)
        lastError_ = endedWhileRequesting();
    else
        lastError_.reset();
    co_return lines;
}

} // namespace zorvik
