// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Lifetime.h"
#include "core/OutputMuteBackend.h"
#include "core/PersistentSettingRecovery.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

namespace zorvik {

// Mutes the current audio output while cafe mode runs and unmutes it at the end — but only the
// device it muted, and only while that device still shows exactly what cafe mode left (same
// device, still muted, same volume). If the user switched output, changed the volume or unmuted
// meanwhile, the claim is dropped, the audio is left alone and the user is told: that is a notice,
// not a failure, since nothing is left to undo.
//
// The state found is journaled before muting, so a crash while muted can be undone at the next
// start under the same rule. The controller never journals a second mute while it is responsible
// for one: the journal replaces a mute entry as a whole, and the first state found is the one to
// go back to.
//
// start, observe and restore are tasks: the output is read and switched through the sound server.
// Their caller runs one at a time (the store's commands run in turn). A controller destroyed while
// one waits ends it without touching anything more. Main thread only.
class CafeMuteController {
public:
    // Without a journal nothing is journaled.
    CafeMuteController(std::unique_ptr<OutputMuteBackend> backend,
                       std::shared_ptr<PersistentSettingRecovery> recovery);
    CafeMuteController(const CafeMuteController&) = delete;
    CafeMuteController& operator=(const CafeMuteController&) = delete;

    // Mutes the current output when `enabled` and it is audible. Throws CafeMuteUnavailable when
    // this output cannot be muted safely (nothing changed then), or any other failure of the
    // backend or the journal. Once the journal entry is written the controller is responsible, so a
    // later failure leaves it responsible and restore() tries to undo it.
    QCoro::Task<> start(bool enabled);
    // The periodic check: drops the claim if the user changed the output (a notice). Never throws.
    QCoro::Task<> observe();
    // Unmutes when the output is still as left. Returns one line when unmuting failed (the claim
    // and the journal entry then stay for a retry); an output the user changed is left alone with
    // a notice and no line. Never throws.
    QCoro::Task<QStringList> restore();

    // The last failure to read or unmute the output.
    const std::optional<QString>& lastError() const { return lastError_; }
    // The user changed the output this session, so Zorvik left it alone; until taken.
    const std::optional<QString>& notice() const { return notice_; }
    // The notice, once: a retried end or the next session does not repeat it.
    std::optional<QString> takeNotice() { return std::exchange(notice_, std::nullopt); }
    bool needsCleanup() const { return owned_.has_value(); }

private:
    // The output still shows what this controller left: same device, muted, same volume.
    bool matchesOwned(const OutputMuteSnapshot& snapshot) const;
    void dropClaim();

    std::unique_ptr<OutputMuteBackend> backend_;
    std::shared_ptr<PersistentSettingRecovery> recovery_;
    // The state read just before muting; present exactly while this controller has to unmute.
    // Always audible and with a volume.
    std::optional<OutputMuteSnapshot> owned_;
    std::optional<QString> lastError_;
    std::optional<QString> notice_;
    Lifetime lifetime_;
};

} // namespace zorvik
