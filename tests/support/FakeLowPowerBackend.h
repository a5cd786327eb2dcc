// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/LowPowerBackend.h"

namespace zorvik::testing {

// Low Power Mode as a plain value shared with the test; switching it always works.
class FakeLowPowerBackend final : public LowPowerBackend {
public:
    explicit FakeLowPowerBackend(LowPowerSnapshot& state) : state_(state) {}
    QCoro::Task<LowPowerSnapshot> read() override { co_return state_; }
    QCoro::Task<> set(bool enabled, LowPowerSource source) override {
        state_ = LowPowerSnapshot{source, enabled};
        co_return;
    }

private:
    LowPowerSnapshot& state_;
};

} // namespace zorvik::testing
