// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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

// Reads and writes the default output's mute state. Both operations throw a Failure.
class OutputMuteBackend {
public:
    virtual ~OutputMuteBackend() = default;
    virtual OutputMuteSnapshot read() = 0;
    virtual void setMuted(bool on, std::uint32_t deviceID) = 0;
};

} // namespace zorvik
