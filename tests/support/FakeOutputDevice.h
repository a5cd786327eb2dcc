// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/CafeMuteUnavailable.h"
#include "core/OutputMuteBackend.h"
#include "core/OutputMuteFailure.h"

#include <QStringList>

#include <coroutine>
#include <optional>
#include <utility>

namespace zorvik::testing {

// The default audio output as a plain value, shared by reference so a test keeps it after handing
// the backend over. Besides failing, it can refuse muting as an unusable device does, accept a
// write that the device then ignores, and keep a read waiting.
struct FakeOutput {
    OutputMuteSnapshot state{73, false, 0.5f};
    QStringList writes; // "mute=1@73"
    int reads = 0;
    std::optional<QString> unavailable; // every read throws CafeMuteUnavailable with this text
    std::optional<QString> failRead;    // every read throws OutputMuteFailure with this text
    std::optional<QString> failWrite;   // every write throws OutputMuteFailure with this text
    bool ignoreWrites = false;          // a write succeeds, the device keeps its state
    bool hold = false;                  // a read waits until release(), as a busy sound server
    std::coroutine_handle<> held;

    // Lets the read that waits go on, from here.
    void release() {
        hold = false;
        if (std::coroutine_handle<> waiting = std::exchange(held, nullptr))
            waiting.resume();
    }
};

// Suspends a read while its output is held.
struct HeldRead {
    FakeOutput& output;
    bool await_ready() const noexcept { return !output.hold; }
    void await_suspend(std::coroutine_handle<> waiting) const { output.held = waiting; }
    void await_resume() const noexcept {}
};

class FakeOutputDeviceBackend final : public OutputMuteBackend {
public:
    explicit FakeOutputDeviceBackend(FakeOutput& output) : output_(output) {}

    // Both answer at once, as a sound server on the same machine usually does.
    // The backend may be gone once a held read goes on: it reads only the test's output then.
    QCoro::Task<OutputMuteSnapshot> read() override {
        FakeOutput& output = output_;
        ++output.reads;
        const HeldRead held{output};
        co_await held;
        if (output.unavailable)
            throw CafeMuteUnavailable(*output.unavailable);
        if (output.failRead)
            throw OutputMuteFailure(*output.failRead);
        co_return output.state;
    }

    QCoro::Task<> setMuted(bool on, std::uint32_t deviceID) override {
        if (output_.failWrite)
            throw OutputMuteFailure(*output_.failWrite);
        // A device that is no longer the default output is never changed.
        if (deviceID != output_.state.deviceID)
            throw OutputMuteFailure(QStringLiteral("音訊輸出已切換"));
        output_.writes << QStringLiteral("mute=%1@%2").arg(int(on)).arg(deviceID);
        if (!output_.ignoreWrites)
            output_.state.muted = on;
        co_return;
    }

private:
    FakeOutput& output_;
};

} // namespace zorvik::testing
