// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Lifetime.h"
#include "core/LowPowerBackend.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace zorvik {

// Reports Low Power Mode and the power source, and offers a switch verified by reading back.
// refresh and toggle are tasks (the state comes from system services); the readers show what the
// last one of them found. A controller destroyed while one waits ends it without touching anything
// more. Main thread only.
class LowPowerModeController {
public:
    explicit LowPowerModeController(std::unique_ptr<LowPowerBackend> backend);

    QCoro::Task<std::optional<LowPowerSnapshot>> refresh();
    // True when Low Power Mode now has the opposite state on the same power source.
    QCoro::Task<bool> toggle();

    const std::optional<LowPowerSnapshot>& snapshot() const { return snapshot_; }
    const std::optional<QString>& lastError() const { return lastError_; }

private:
    QCoro::Task<std::optional<LowPowerSnapshot>> readOrNone();

    std::unique_ptr<LowPowerBackend> backend_;
    std::optional<LowPowerSnapshot> snapshot_;
    std::optional<QString> lastError_;
    Lifetime lifetime_;
};

} // namespace zorvik
