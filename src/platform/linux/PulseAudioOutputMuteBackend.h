// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/OutputMuteBackend.h"

#include <chrono>
#include <memory>

namespace zorvik {

// The default output is the sound server's default sink, reached over libpulse (PulseAudio, or
// PipeWire's pulse server): its index is the device id, its mute flag `muted`, and its average
// channel volume as a fraction of the normal volume `volume`. PULSE_SERVER and the client
// configuration choose the server; Zorvik never starts one.
//
// Both calls are tasks on the main thread, bounded by `bound` from the call on, connection and a
// wait behind an earlier call included. libpulse runs on a loop thread of its own; its callbacks only
// record their result under the loop's lock and wake the waiting task through the main thread's
// event loop, so the main thread never waits on the loop's condition. A server that stops
// answering fails the call at its bound: the operation is cancelled and the connection dropped, so
// no late answer can reach the call. Calls run one at a time, in the order they came. The
// connection is made on first use and made again after the server went away or stopped answering.
// A backend destroyed while a call waits ends that call with "找不到目前音訊輸出".
//
// Failures (OutputMuteFailure): "找不到目前音訊輸出" when no server answers, it went away or it has
// no default sink; "音訊輸出已切換" from setMuted for a device that is no longer the default;
// otherwise "PulseAudio 錯誤 " and libpulse's error code (8 when the server did not answer in time).
class PulseAudioOutputMuteBackend final : public OutputMuteBackend {
public:
    static constexpr std::chrono::milliseconds defaultBound{2500};

    explicit PulseAudioOutputMuteBackend(std::chrono::milliseconds bound = defaultBound);
    ~PulseAudioOutputMuteBackend() override;
    PulseAudioOutputMuteBackend(const PulseAudioOutputMuteBackend&) = delete;
    PulseAudioOutputMuteBackend& operator=(const PulseAudioOutputMuteBackend&) = delete;

    QCoro::Task<OutputMuteSnapshot> read() override;
    QCoro::Task<> setMuted(bool on, std::uint32_t deviceID) override;

private:
    class Connection;
    std::unique_ptr<Connection> connection_;
};

} // namespace zorvik
