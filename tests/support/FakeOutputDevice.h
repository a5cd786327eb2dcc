// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/CafeMuteUnavailable.h"
#include "core/OutputMuteBackend.h"
#include "core/OutputMuteFailure.h"

#include <QStringList>

#include <optional>

namespace zorvik::testing {

// The default audio output as a plain value, shared by reference so a test keeps it after handing
// the backend over. Besides failing, it can refuse muting as an unusable device does, and accept a
// write that the device then ignores.
struct FakeOutput {
    OutputMuteSnapshot state{73, false, 0.5f};
    QStringList writes; // "mute=1@73"
    int reads = 0;
    std::optional<QString> unavailable; // every read throws CafeMuteUnavailable with this text
    std::optional<QString> failRead;    // every read throws OutputMuteFailure with this text
    std::optional<QString> failWrite;   // every write throws OutputMuteFailure with this text
    bool ignoreWrites = false;          // a write succeeds, the device keeps its state
};

class FakeOutputDeviceBackend final : public OutputMuteBackend {
public:
    explicit FakeOutputDeviceBackend(FakeOutput& output) : output_(output) {}

    OutputMuteSnapshot read() override {
        ++output_.reads;
        if (output_.unavailable)
            throw CafeMuteUnavailable(*output_.unavailable);
        if (output_.failRead)
            throw OutputMuteFailure(*output_.failRead);
        return output_.state;
    }

    void setMuted(bool on, std::uint32_t deviceID) override {
        if (output_.failWrite)
            throw OutputMuteFailure(*output_.failWrite);
        // A device that is no longer the default output is never changed.
        if (deviceID != output_.state.deviceID)
            throw OutputMuteFailure(QStringLiteral("音訊輸出已切換"));
        output_.writes << QStringLiteral("mute=%1@%2").arg(int(on)).arg(deviceID);
        if (!output_.ignoreWrites)
            output_.state.muted = on;
    }

private:
    FakeOutput& output_;
};

} // namespace zorvik::testing
