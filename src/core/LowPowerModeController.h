// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/LowPowerBackend.h"

#include <memory>
#include <optional>

namespace zorvik {

// Reports Low Power Mode and the power source, and offers a switch verified by reading back.
class LowPowerModeController {
public:
    explicit LowPowerModeController(std::unique_ptr<LowPowerBackend> backend);

    std::optional<LowPowerSnapshot> refresh();
    // True when Low Power Mode now has the opposite state on the same power source.
    bool toggle();

    const std::optional<LowPowerSnapshot>& snapshot() const { return snapshot_; }
    const std::optional<QString>& lastError() const { return lastError_; }

private:
    std::optional<LowPowerSnapshot> readOrNone();

    std::unique_ptr<LowPowerBackend> backend_;
    std::optional<LowPowerSnapshot> snapshot_;
    std::optional<QString> lastError_;
};

} // namespace zorvik
