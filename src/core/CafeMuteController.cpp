// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/CafeMuteController.h"

#include "core/CafeMuteUnavailable.h"
#include "core/MainThread.h"
#include "core/OutputMuteFailure.h"

#include <QCoreApplication>

namespace zorvik {

CafeMuteController::CafeMuteController(std::unique_ptr<OutputMuteBackend> backend,
                                       std::shared_ptr<PersistentSettingRecovery> recovery)
    : backend_(std::move(backend)), recovery_(std::move(recovery)) {}

bool CafeMuteController::matchesOwned(const OutputMuteSnapshot& snapshot) const {
    // Volumes are compared exactly: any change by the user counts.
    return owned_ && snapshot.deviceID == owned_->deviceID && snapshot.muted &&
           snapshot.volume == owned_->volume;
}

void CafeMuteController::dropClaim() {
    if (recovery_)
        recovery_->clearMute();
    owned_.reset();
}

QCoro::Task<> CafeMuteController::start(bool enabled) {
    assertMainThread("CafeMuteController::start");
    if (owned_)
        throw OutputMuteFailure(QCoreApplication::translate("CafeMuteController", "咖啡廳靜音尚未還原"));
    // A new session: what an earlier one left here is no longer news, also when this start fails.
    lastError_.reset();
    notice_.reset();
    if (!enabled)
        co_return;
    const Lifetime::Token alive = lifetime_.token();
    const OutputMuteSnapshot snapshot = co_await backend_->read();
    if (!alive)
        co_return;
    if (snapshot.muted)
        co_return; // already silent: nothing to do and nothing to undo
    // Without a volume a later change of the output could not be recognised.
    if (!snapshot.volume)
        throw CafeMuteUnavailable(QCoreApplication::translate(
            "CafeMuteController", "目前音訊輸出無法讀取音量，Zorvik 不會自動靜音"));
    if (recovery_)
        recovery_->recordMute(snapshot);
    // Responsible from here on, so that a failed or unconfirmed mute is still undone.
    owned_ = snapshot;
    co_await backend_->setMuted(true, snapshot.deviceID);
    if (!alive)
        co_return;
    const OutputMuteSnapshot after = co_await backend_->read();
    if (!alive)
        co_return;
    if (!matchesOwned(after))
        throw OutputMuteFailure(
            QCoreApplication::translate("CafeMuteController", "無法確認咖啡廳靜音狀態；請檢查目前輸出裝置"));
}

QCoro::Task<> CafeMuteController::observe() {
    assertMainThread("CafeMuteController::observe");
    if (!owned_)
        co_return;
    const Lifetime::Token alive = lifetime_.token();
    std::optional<QString> failed;
    try {
        const OutputMuteSnapshot current = co_await backend_->read();
        if (!alive)
            co_return;
        if (matchesOwned(current))
            co_return;
        // The user changed something: the device stays as the user set it.
        dropClaim();
        lastError_.reset();
        notice_ = QCoreApplication::translate("CafeMuteController",
                                              "音訊輸出或音量已變更，Zorvik 不會自動取消靜音");
    } catch (const Failure& failure) {
        failed = failure.description();
    }
    if (failed && alive)
        lastError_ = QCoreApplication::translate("CafeMuteController",
                                                 "無法確認音訊輸出，Zorvik 會保留靜音復原紀錄：") +
                     *failed;
}

QCoro::Task<QStringList> CafeMuteController::restore() {
    assertMainThread("CafeMuteController::restore");
    if (!owned_) {
        lastError_.reset();
        co_return QStringList();
    }
    const Lifetime::Token alive = lifetime_.token();
    std::optional<QString> failed;
    try {
        const OutputMuteSnapshot current = co_await backend_->read();
        if (!alive)
            co_return QStringList();
        if (!matchesOwned(current)) {
            // Whoever changed it, the output is not as Zorvik left it: it stays as it is.
            dropClaim();
            lastError_.reset();
            notice_ = QCoreApplication::translate("CafeMuteController",
                                                  "音訊狀態已變更，Zorvik 沒有取消靜音；請自行確認");
            co_return QStringList();
        }
        co_await backend_->setMuted(false, owned_->deviceID);
        if (!alive)
            co_return QStringList();
        const OutputMuteSnapshot after = co_await backend_->read();
        if (!alive)
            co_return QStringList();
        if (after.deviceID != owned_->deviceID || after.muted || after.volume != owned_->volume)
            throw OutputMuteFailure(QCoreApplication::translate("CafeMuteController", "無法確認已取消靜音"));
        dropClaim();
        lastError_.reset();
        co_return QStringList();
    } catch (const Failure& failure) {
        failed = failure.description();
    }
    if (!alive)
        co_return QStringList();
    // Still responsible, journal entry included; the next restore() starts over.
    lastError_ = QCoreApplication::translate("CafeMuteController", "咖啡廳靜音還原失敗：") + *failed;
    const QStringList lines(*lastError_);
    co_return lines;
}

} // namespace zorvik
