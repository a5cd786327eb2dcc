// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoroTask>

#include <cstdint>
#include <optional>

namespace zorvik {

// The state of the default audio output.
struct OutputMuteSnapshot {
    std::uint32_t deviceID = 0;
    bool muted = false;
    std::optional<float> volume; // absent when the device has no volume control
    bool operator==(const OutputMuteSnapshot&) const = default;
};

// Reads and writes the default output's mute state. Both wait on the sound server, so each is a
// task on the main thread whose wait the backend bounds; a failure is thrown through the task. A
// backend destroyed while a task waits ends that task with a failure and leaves nothing behind that
// could reach it later.
class OutputMuteBackend {
public:
    virtual ~OutputMuteBackend() = default;
    virtual QCoro::Task<OutputMuteSnapshot> read() = 0;
    virtual QCoro::Task<> setMuted(bool on, std::uint32_t deviceID) = 0;
};

} // namespace zorvik
