// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/LowPowerModeController.h"

#include "core/LowPowerFailure.h"

#include <QCoreApplication>

namespace zorvik {

LowPowerModeController::LowPowerModeController(std::unique_ptr<LowPowerBackend> backend)
    : backend_(std::move(backend)) {}

std::optional<LowPowerSnapshot> LowPowerModeController::refresh() {
    try {
        snapshot_ = backend_->read();
        lastError_.reset();
    } catch (const Failure& failure) {
        snapshot_.reset();
        lastError_ = QCoreApplication::translate("LowPowerModeController", "無法讀取低耗電模式：") +
                     failure.description();
    }
    return snapshot_;
}

std::optional<LowPowerSnapshot> LowPowerModeController::readOrNone() {
    try {
        return backend_->read();
    } catch (const Failure&) {
        return std::nullopt;
    }
}

bool LowPowerModeController::toggle() {
    try {
        const LowPowerSnapshot before = backend_->read();
        backend_->set(!before.enabled, before.source);
        const LowPowerSnapshot after = backend_->read();
        snapshot_ = after;
        if (after.source == before.source && after.enabled != before.enabled) {
            lastError_.reset();
            return true;
        }
        throw LowPowerFailure(QCoreApplication::translate(
            "LowPowerModeController", "低耗電模式或電源來源與要求不符；請到系統設定確認"));
    } catch (const Failure& failure) {
        snapshot_ = readOrNone();
        lastError_ = QCoreApplication::translate("LowPowerModeController", "無法切換低耗電模式：") +
                     failure.description();
        return false;
    }
}

} // namespace zorvik
