// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/LowPowerModeController.h"

#include "core/LowPowerFailure.h"
#include "core/MainThread.h"

#include <QCoreApplication>

namespace zorvik {

LowPowerModeController::LowPowerModeController(std::unique_ptr<LowPowerBackend> backend)
    : backend_(std::move(backend)) {}

QCoro::Task<std::optional<LowPowerSnapshot>> LowPowerModeController::refresh() {
    assertMainThread("LowPowerModeController::refresh");
    // The token is taken before the first co_await and checked after each one, so a destroyed
    // controller is never touched again.
    const Lifetime::Token alive = lifetime_.token();
    std::optional<QString> failed;
    try {
        const LowPowerSnapshot read = co_await backend_->read();
        // A destroyed controller gives nullopt even when the read succeeded.
        if (!alive)
            co_return std::nullopt;
        snapshot_ = read;
        lastError_.reset();
    } catch (const Failure& failure) {
        failed = failure.description();
    }
    if (!alive)
        co_return std::nullopt;
    if (failed) {
        // After a failed read the old snapshot is dropped, so a stale state is not shown as
        // current.
        snapshot_.reset();
        lastError_ = QCoreApplication::translate("LowPowerModeController", "無法讀取低耗電模式：") + *failed;
    }
    co_return snapshot_;
}

QCoro::Task<std::optional<LowPowerSnapshot>> LowPowerModeController::readOrNone() {
    try {
        // Read failures are swallowed here, so after a failed toggle error() reports the toggle's
        // reason and not the re-read's.
        const LowPowerSnapshot read = co_await backend_->read();
        co_return read;
    } catch (const Failure&) {
    }
    co_return std::nullopt;
}

QCoro::Task<bool> LowPowerModeController::toggle() {
    assertMainThread("LowPowerModeController::toggle");
    const Lifetime::Token alive = lifetime_.token();
    std::optional<QString> failed;
    try {
        const LowPowerSnapshot before = co_await backend_->read();
        if (!alive)
            co_return false;
        // The source read before is passed back unchanged; only the enabled flag is flipped.
        co_await backend_->set(!before.enabled, before.source);
        if (!alive)
            co_return false;
        const LowPowerSnapshot after = co_await backend_->read();
        if (!alive)
            co_return false;
        snapshot_ = after;
        // Success needs the same source and a flipped flag. For example, before {charger, false}
        // and after {battery, true} fails, even though the flag did flip.
        if (after.source == before.source && after.enabled != before.enabled) {
            lastError_.reset();
            co_return true;
        }
        throw LowPowerFailure(QCoreApplication::translate(
            "LowPowerModeController", "低耗電模式或電源來源與要求不符；請到系統設定確認"));
    } catch (const Failure& failure) {
        failed = failure.description();
    }
    if (!alive)
        co_return false;
    // The re-read happens outside the handler, since a handler cannot wait; a failed re-read
    // leaves snapshot_ empty.
    const std::optional<LowPowerSnapshot> current = co_await readOrNone();
    if (!alive)
        co_return false;
    snapshot_ = current;
    lastError_ = QCoreApplication::translate("LowPowerModeController", "無法切換低耗電模式：") + *failed;
    co_return false;
}

} // namespace zorvik
