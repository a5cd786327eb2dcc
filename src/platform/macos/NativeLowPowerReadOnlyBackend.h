// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/CommandExecuting.h"
#include "core/LowPowerBackend.h"

#include <functional>
#include <memory>

namespace zorvik {

// Reads the power source from `pmset -g batt` and Low Power Mode from the system's flag. Switching
// needs administrator rights this application does not have, so set() always fails.
class NativeLowPowerReadOnlyBackend final : public LowPowerBackend {
public:
    NativeLowPowerReadOnlyBackend(std::unique_ptr<CommandExecuting> commands,
                                  std::function<bool()> lowPowerModeFlag);

    QCoro::Task<LowPowerSnapshot> read() override;
    QCoro::Task<> set(bool enabled, LowPowerSource source) override;

private:
    std::unique_ptr<CommandExecuting> commands_;
    std::function<bool()> lowPowerModeFlag_;
};

} // namespace zorvik
