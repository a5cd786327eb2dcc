// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AgentActivityCoordinator.h"
#include "core/AgentAwayController.h"
#include "core/AgentLifecycle.h"
#include "core/AgentLifecycleRegistry.h"
#include "core/AppearanceChoice.h"
#include "core/CafeMuteController.h"
#include "core/CafePresetStore.h"
#include "core/CafeWorkController.h"
#include "core/CommandQueue.h"
#include "core/Lifetime.h"
#include "core/LowPowerModeController.h"
#include "core/PowerAssertionManager.h"
#include "core/PowerMode.h"
#include "core/PresentationAppearancePreference.h"
#include "core/PresentationModeController.h"
#include "core/PrivacyBreakController.h"
#include "core/PrivacyScreenBackend.h"
#include "core/PrivacySessionReturnState.h"
#include "core/ProductCapabilities.h"
#include "core/ReversibleSystemStateManager.h"
#include "core/ScreenshotCleaner.h"
#include "core/ScreenshotCleanupTypes.h"
#include "core/ScreenshotFolderAuthorization.h"
#include "core/ScreenshotFolderBookmarks.h"
#include "core/ScreenshotRecycling.h"
#include "core/SharedModeVisualOwnership.h"
#include "core/SystemClock.h"
#include "core/SystemWords.h"
#include "core/UserDefaults.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace zorvik {

// What the screenshot clean-up reaches the system through. The core cannot pick these itself; the
// application hands in the platform's. Whatever is left empty is filled in by the store: the
// defaults with the cafe preset's domain and the two services with ones that fail every request
// (the clean-up then reports why it moved nothing instead of guessing at a trash). An empty desktop
// folder stays empty: the core does not guess where a system keeps it.
struct ScreenshotServices {
    std::shared_ptr<UserDefaults> defaults;
    QUrl desktopFolder;
    std::unique_ptr<ScreenshotFolderBookmarks> bookmarks;
    std::unique_ptr<ScreenshotRecycling> recycler;
};

// The one object through which the shell drives every work mode. It owns the mode controllers,
// routes the user's switches to the right one, refuses to start a mode while another still has
// something to undo, and keeps the last failure in lastError(). Commands return true on success;
// false leaves the reason in lastError(). The store never throws to the shell, with the one
// exception of screenshotPlan(). Main thread only.
//
// Commands are tasks (a keep-awake service may take its time) and run one at a time, in the order
// they arrived: one that comes while another is suspended waits its turn. The readers always show
// the confirmed state: a switch reads "on" only once its hold is held. A command whose store is
// destroyed before it ends (the user quit) returns false without touching anything.
class StateStore {
public:
    // clock() reads `clocks.uptime`, cafeClock() `clocks.continuous`.
    StateStore(std::shared_ptr<PowerAssertionManager> power,
               std::shared_ptr<ReversibleSystemStateManager> systemState, WorkModeClocks clocks,
               std::shared_ptr<UserDefaults> cafeDefaults, std::shared_ptr<CafeMuteController> cafeMute,
               std::shared_ptr<LowPowerModeController> lowPower,
               std::unique_ptr<PrivacyScreenBackend> privacyScreen, ProductCapabilities capabilities,
               const SystemWords& words, ScreenshotServices screenshots = {});
    StateStore(const StateStore&) = delete;
    StateStore& operator=(const StateStore&) = delete;
    ~StateStore();

    const ProductCapabilities& capabilities() const { return capabilities_; }
    // What this system's menus and settings are called.
    const SystemWords& words() const { return words_; }
    const std::optional<QString>& lastError() const { return lastError_; }
    PowerAssertionManager& power() const { return *power_; }
    ReversibleSystemStateManager& systemState() const { return *systemState_; }
    const PresentationModeController& presentation() const { return *presentation_; }
    const AgentAwayController& agentAway() const { return *agentAway_; }
    const CafeWorkController& cafeWork() const { return *cafeWork_; }
    CafePresetStore& cafePresets() const { return *cafePresets_; }
    LowPowerModeController& lowPower() const { return *lowPower_; }
    const PrivacyBreakController& privacyBreak() const { return *privacyBreak_; }
    const AgentLifecycleRegistry& lifecycle() const { return lifecycle_; }
    const PrivacySessionReturnState& privacySessionReturn() const { return privacySessionReturn_; }
    ScreenshotFolderAuthorization& screenshotFolder() const { return *screenshotFolder_; }
    const ScreenshotCleaner& screenshotCleaner() const { return screenshotCleaner_; }

    // The general clock (agent timing) and cafe mode's deadline clock.
    double clock() const { return clock_(); }
    double cafeClock() const { return cafeClock_(); }

    // Keep-awake.
    bool isEnabled(PowerMode mode) const { return power_->isActive(mode); }
    bool isManualPowerEnabled(PowerMode mode) const { return power_->isManualActive(mode); }
    bool hasCafePowerClaim(PowerMode mode) const { return power_->hasCafeClaim(mode); }
    // The user's manual keep-awake switch.
    QCoro::Task<bool> toggle(PowerMode mode);

    // Called after a keep-awake hold changed by itself (lost, or held again), once lastError says
    // so, for the shell to redraw the panel.
    void setHoldsChangedHandler(std::function<void()> handler) { holdsChanged_ = std::move(handler); }

    // Desktop icons and appearance, by hand.
    bool isHideDesktopActive() const { return systemState_->isHideDesktopActive(); }
    const std::optional<AppearanceChoice>& activeAppearanceOverride() const {
        return systemState_->activeAppearanceOverride();
    }
    // Reads the desktop's icons and appearance again after a change notice or before showing them:
    // an override the user undid is theirs from now on (a notice per setting, not a failure). Returns
    // the notices; empty when nothing changed.
    QCoro::Task<QStringList> followSystemState();
    QCoro::Task<bool> toggleHideDesktop();
    QCoro::Task<bool> requestAppearance(AppearanceChoice choice);
    QCoro::Task<bool> restoreAppearance();

    // Presentation mode.
    bool isPresentationModeActive() const { return presentation_->isActive(); }
    QCoro::Task<bool> enterPresentationMode(PresentationAppearancePreference appearance);
    QCoro::Task<bool> exitPresentationMode();

    // Privacy break. beginPrivacyBreak() does not wait for its turn: the commands that end a break
    // may run while it waits for the lock request.
    QCoro::Task<bool> beginPrivacyBreak();
    QCoro::Task<bool> endPrivacyBreak();
    void noteSessionResigned();
    // True when the break was ended because the user came back to a locked session.
    QCoro::Task<bool> noteSessionBecameActive();

    // Cafe mode.
    QCoro::Task<bool> startCafeWork();
    QCoro::Task<bool> endCafeWork();
    // The periodic tick; ends cafe mode at its deadline. Leaves lastError alone, unless the user
    // changed what the mode had set: that notice becomes lastError, as a warning. A tick that comes
    // while the previous one still runs is skipped (false), so that ticks never pile up.
    QCoro::Task<bool> updateCafeWork();
    QString cafeStatus() const;
    // Whether updateCafeWork() has anything to do: a cafe mode counting down, or the output it
    // muted still to be watched for the user's own change. The shell runs its one-second timer only
    // while this holds, so that nothing wakes an idle Zorvik.
    bool hasTimedMode() const;

    // Ends every mode, puts back every remaining override and releases every hold; safe to call
    // again. lastError then lists what could not be undone, one line each; what the user changed
    // meanwhile and was left alone is no failure and goes to the notices.
    QCoro::Task<bool> shutdown();

    // Notices since the last take: a mode found a setting of its own changed by the user and left
    // it alone. Each is said once; the shell logs them (the panel shows the latest as lastError
    // where a command succeeded with it).
    QStringList takeNotices() { return std::exchange(notices_, {}); }

    // Agent sessions and Agent Away (live only with their capabilities).
    QString agentAwayStatus() const;
    QMap<QString, AgentActivityState> claudeSessionActivities() const;
    QMap<QString, AgentActivityState> codexSessionActivities() const;
    int claudeWorkingSessionCount() const;
    int codexWorkingSessionCount() const;
    AgentActivityMap agentSessionActivities() const { return lifecycle_.sessionActivities(); }
    AgentOutcomeMap agentSessionOutcomes() const { return lifecycle_.sessionOutcomes(); }
    AgentActivitySnapshot agentActivitySnapshot() const;
    std::optional<AgentLifecycleTransition> receiveClaudeHookJSON(const QByteArray& payload);
    std::optional<AgentLifecycleTransition> receiveCodexHookJSON(const QByteArray& payload);
    QCoro::Task<bool> setAgentAwayEnabled(bool enabled);
    QCoro::Task<bool> updateAgentAway();

    // Screenshot clean-up (live only with its capability). screenshotPlan() throws the folder's or
    // the cleaner's failure; nothing when there is no folder.
    std::optional<ScreenshotCleanupPlan> screenshotPlan(ScreenshotAge olderThan);
    ScreenshotCleanupResult recycleScreenshots(const ScreenshotCleanupPlan& plan);

private:
    // A keep-awake switch as a failure names it.
    QString modeTitle(PowerMode mode) const;
    // A privacy break holds the system or has suspended the display claims.
    bool privacyBreakIsOn() const { return privacyBreak_->needsCleanup(); }
    // The target of the user's visual switches: cafe mode's own changes while it has something to
    // undo, so that ending it leaves what the user chose; presentation mode otherwise.
    PresentationModeController& visualTarget() const;
    void holdChanged(PowerMode mode, const std::optional<QString>& failure);
    // The bodies of commands that other commands run inside their own turn.
    QCoro::Task<bool> endPrivacyBreakInTurn();
    QCoro::Task<> updateAgentAwayInTurn();
    QCoro::Task<bool> setAgentAwayEnabledInTurn(bool enabled);
    std::optional<AgentLifecycleTransition>
    applyTransition(std::optional<AgentLifecycleTransition> transition, AgentProvider provider,
                    const QString& sessionID);

    // Declared in the order they are built, so that everything is destroyed before the power
    // manager and system state manager it refers to.
    ProductCapabilities capabilities_;
    const SystemWords& words_;
    std::shared_ptr<PowerAssertionManager> power_;
    std::shared_ptr<ReversibleSystemStateManager> systemState_;
    std::shared_ptr<SharedModeVisualOwnership> visualOwnership_;
    std::unique_ptr<PresentationModeController> presentation_;
    std::unique_ptr<AgentAwayController> agentAway_;
    std::unique_ptr<CafeWorkController> cafeWork_;
    std::unique_ptr<CafePresetStore> cafePresets_;
    std::shared_ptr<LowPowerModeController> lowPower_;
    std::unique_ptr<PrivacyBreakController> privacyBreak_;
    Clock clock_;
    Clock cafeClock_;
    AgentLifecycleRegistry lifecycle_;
    PrivacySessionReturnState privacySessionReturn_;
    std::unique_ptr<ScreenshotFolderAuthorization> screenshotFolder_;
    ScreenshotCleaner screenshotCleaner_;
    std::unique_ptr<ScreenshotRecycling> screenshotRecycler_;
    std::optional<QString> lastError_;
    QStringList notices_;
    // The message a lost hold of each mode left in lastError, cleared again when the hold is back.
    std::map<PowerMode, QString> lostHoldErrors_;
    std::function<void()> holdsChanged_;
    bool cafeTickRunning_ = false;
    // Declared last: destroyed first, it tells every command still waiting that the store is gone
    // while the rest of the store still exists.
    Lifetime lifetime_;
    CommandQueue commands_;
};

} // namespace zorvik
