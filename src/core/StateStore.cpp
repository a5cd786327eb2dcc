// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/StateStore.h"

#include "core/ClaudeHook.h"
#include "core/CodexHook.h"
#include "core/Failure.h"
#include "core/MainThread.h"
#include "core/PrivacyBreakFailure.h"
#include "core/ScreenshotFileFailure.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cmath>

namespace zorvik {

namespace {

// The translated text reported when the build lacks Agent Away; setAgentAwayEnabledInTurn shows it
// only for a request to enable.
QString notInThisBuildAgentAway() {
    return QCoreApplication::translate("StateStore", "此版本不包含 AI 離席模式");
}
// The translated text reported when the build lacks the screenshot clean-up; it is used both for a
// thrown plan failure and for each unmoved file.
QString notInThisBuildScreenshots() {
    return QCoreApplication::translate("StateStore", "此版本不包含截圖整理");
}
// Marks the messages in lastError_ that come from Agent Away. A later Agent Away success clears
// only messages that start with it.
const QString agentAwayPrefix = QStringLiteral("Agent Away:");

// Stand-ins for a build that did not hand in the platform's screenshot services: every request
// fails with a reason, so a plan or a move reports why nothing happened.
class UnavailableScreenshotBookmarks final : public ScreenshotFolderBookmarks {
public:
    // The path is empty, so the failure's description() is the reason alone.
    QByteArray bookmark(const QUrl&) override { throw ScreenshotFileFailure(QString(), reason); }
    Resolution resolve(const QByteArray&) override { throw ScreenshotFileFailure(QString(), reason); }
    // Reports that no access was opened. authorize() and resolvedFolder() ignore the result, and a
    // later scan reports its own error.
    bool startAccessing(const QUrl&) override { return false; }
    void stopAccessing(const QUrl&) override {}

private:
    const QString reason = QStringLiteral("Folder bookmarks are not available in this build.");
};

class UnavailableScreenshotRecycler final : public ScreenshotRecycling {
public:
    // With this recycler, recycle() gives every planned file a failure whose reason is this text
    // after reasonCouldNotMovePrefix.
    void recycle(const QUrl&) override {
        throw ScreenshotFileFailure(QString(), QStringLiteral("No trash is available in this build."));
    }
};

// An empty list gives nullopt, so assigning the result to lastError_ clears it on success.
// Example: the lines "a" and "b" give "a\nb".
std::optional<QString> joinedLines(const QStringList& lines) {
    if (lines.isEmpty())
        return std::nullopt;
    return lines.join(QLatin1Char('\n'));
}

} // namespace

StateStore::StateStore(std::shared_ptr<PowerAssertionManager> power,
                       std::shared_ptr<ReversibleSystemStateManager> systemState, WorkModeClocks clocks,
                       std::shared_ptr<UserDefaults> cafeDefaults,
                       std::shared_ptr<CafeMuteController> cafeMute,
                       std::shared_ptr<LowPowerModeController> lowPower,
                       std::unique_ptr<PrivacyScreenBackend> privacyScreen, ProductCapabilities capabilities,
                       const SystemWords& words, ScreenshotServices screenshots)
    : capabilities_(capabilities), words_(words), power_(std::move(power)),
      systemState_(std::move(systemState)), lowPower_(std::move(lowPower)) {
    // Screenshot folder: the standard defaults and the desktop folder unless told otherwise.
    if (!screenshots.defaults)
        screenshots.defaults = cafeDefaults;
    if (!screenshots.bookmarks)
        screenshots.bookmarks = std::make_unique<UnavailableScreenshotBookmarks>();
    if (!screenshots.recycler)
        screenshots.recycler = std::make_unique<UnavailableScreenshotRecycler>();
    // The authorization takes the defaults and the bookmarks. The recycler is kept apart, for
    // recycleScreenshots().
    screenshotFolder_ = std::make_unique<ScreenshotFolderAuthorization>(
        std::move(screenshots.defaults), screenshots.desktopFolder, std::move(screenshots.bookmarks));
    screenshotRecycler_ = std::move(screenshots.recycler);

    // cafeDefaults is moved only here, after the screenshot defaults may have taken a copy of it
    // above. Moving it earlier would leave that fallback empty.
    cafePresets_ = std::make_unique<CafePresetStore>(std::move(cafeDefaults));

    // Both modes register their visual wishes with one ownership object, so that hiding the desktop
    // or forcing an appearance from either mode is arbitrated in one place and the last mode to
    // leave puts the setting back.
    visualOwnership_ = std::make_shared<SharedModeVisualOwnership>(systemState_);
    // Cafe mode's desktop and appearance changes go through a second PresentationModeController,
    // registered as the cafe owner of the shared visual ownership.
    auto cafeChanges = std::make_unique<PresentationModeController>(power_, systemState_, visualOwnership_,
                                                                    WorkModeVisualOwner::cafe);
    cafeChanges->setRespectsExternalChanges(false);
    // cafeWork_ owns the cafe changes controller from here on; visualTarget() reaches it through
    // changes().
    cafeWork_ = std::make_unique<CafeWorkController>(power_, std::move(cafeMute), std::move(cafeChanges));

    // The privacy break controller gets the power manager by reference, not a share of it.
    privacyBreak_ = std::make_unique<PrivacyBreakController>(*power_, std::move(privacyScreen), words_);

    // The uptime clock drives Agent Away's grace deadline and the agent status text. Each read
    // checks that it runs on the main thread.
    clock_ = [uptime = std::move(clocks.uptime)] {
        assertMainThread("StateStore::clock");
        return uptime();
    };
    // The continuous clock drives the cafe session's deadline and remaining time.
    cafeClock_ = [continuous = std::move(clocks.continuous)] {
        assertMainThread("StateStore::cafeClock");
        return continuous();
    };

    agentAway_ = std::make_unique<AgentAwayController>(*power_, AgentAwayController::defaultGrace,
                                                       AgentAwayController::defaultMaximum);

    presentation_ = std::make_unique<PresentationModeController>(power_, systemState_, visualOwnership_,
                                                                 WorkModeVisualOwner::presentation);
    presentation_->setRespectsExternalChanges(false);

    // The manager may outlive this store (it is shared), so the observer checks that the store is
    // still there.
    power_->setHoldObserver(
        [this, alive = lifetime_.token()](PowerMode mode, std::optional<QString> failure) {
            // Each hold change of the shared manager reaches holdChanged() only while this store
            // still exists.
            if (alive)
                holdChanged(mode, failure);
        });
}

QString StateStore::modeTitle(PowerMode mode) const {
    // Every mode except keepScreenOn is titled with the keep-working words.
    return mode == PowerMode::keepScreenOn ? words_.keepScreenOnTitle : words_.keepWorkingTitle;
}

StateStore::~StateStore() {
    // A manager that outlives the store must not keep calling into it.
    power_->setHoldObserver({});
}

void StateStore::holdChanged(PowerMode mode, const std::optional<QString>& failure) {
    assertMainThread("StateStore::holdChanged");
    // A lost hold shows its message and also records it per mode. When the hold comes back,
    // lastError_ is cleared only if it still shows that exact message. Example: keep working is
    // lost, then a toggle error replaces the message; the returning hold then removes its record
    // but keeps the toggle error.
    if (failure) {
        // The switch now reads off; the panel's banner says why, as for a failed toggle.
        lastError_ = modeTitle(mode) + QStringLiteral(": ") + *failure;
        lostHoldErrors_[mode] = *lastError_;
    } else if (const auto it = lostHoldErrors_.find(mode); it != lostHoldErrors_.end()) {
        // Held again: the message about the loss is no longer true.
        if (lastError_ == it->second)
            lastError_.reset();
        lostHoldErrors_.erase(it);
    }
    // The callback is optional; without one the change is only recorded.
    if (holdsChanged_)
        holdsChanged_();
}

// MARK: keep-awake

QCoro::Task<bool> StateStore::toggle(PowerMode mode) {
    assertMainThread("StateStore::toggle");
    const Lifetime::Token alive = lifetime_.token();
    // Commands wait here for their turn, so only one runs at a time. A refused turn, or a store
    // that is gone, ends the command with false and does nothing.
    const CommandQueue::Turn turn = co_await commands_.turn();
    if (!turn || !alive)
        co_return false;
    // The manager is held here: the store may go while a hold is being taken.
    const std::shared_ptr<PowerAssertionManager> power = power_;
    try {
        if (mode == PowerMode::keepScreenOn) {
            // The user's display switch wins over every mode's display claim.
            co_await power->manualTakeoverDisplay();
        } else if (cafeWork_->needsCleanup()) {
            // Cafe mode's system claim yields to the user's switch, which flips what the user sees:
            // a claim that is on (the user's or only cafe mode's) goes off, otherwise the user's
            // goes on.
            const bool manualOn = !power->isManualActive(PowerMode::keepWorking) &&
                                  !power->isCafeRequested(PowerMode::keepWorking);
            // manualOn is read before the cafe claim is dropped, because dropping it changes
            // isCafeRequested(). Example: cafe requesting and manual off gives false, so keep
            // working ends up off. Neither active gives true, so it turns on.
            co_await power->setCafeClaim(PowerMode::keepWorking, false);
            // The first await may outlive the store, so it is checked before the second change.
            if (!alive)
                co_return false;
            co_await power->set(PowerMode::keepWorking, manualOn);
        } else {
            // Without cafe cleanup pending, the switch simply flips the user's own keep-working
            // claim.
            co_await power->set(PowerMode::keepWorking, !power->isManualActive(PowerMode::keepWorking));
        }
    } catch (const Failure& failure) {
        if (!alive)
            co_return false;
        // Prefixed with the mode's title, as for a lost hold in holdChanged().
        lastError_ = modeTitle(mode) + QStringLiteral(": ") + failure.description();
        co_return false;
    }
    if (!alive)
        co_return false;
    // A successful toggle clears whatever message was shown, not only a toggle error.
    lastError_.reset();
    co_return true;
}

// MARK: desktop icons and appearance

PresentationModeController& StateStore::visualTarget() const {
    // While cafe mode still needs cleanup, manual desktop and appearance commands go to its
    // controller; otherwise they go to presentation mode's. Both reach the one visual ownership
    // object.
    return cafeWork_->needsCleanup() ? cafeWork_->changes() : *presentation_;
}

QCoro::Task<QStringList> StateStore::followSystemState() {
    assertMainThread("StateStore::followSystemState");
    const Lifetime::Token alive = lifetime_.token();
    const CommandQueue::Turn turn = co_await commands_.turn();
    if (!turn || !alive)
        co_return QStringList();
    // Held here: the store may go while the desktop is read.
    const std::shared_ptr<ReversibleSystemStateManager> systemState = systemState_;
    // Shared copies keep the manager and the ownership object alive across the await even if the
    // store goes.
    const std::shared_ptr<SharedModeVisualOwnership> visualOwnership = visualOwnership_;
    QStringList notices;
    std::optional<QString> failed;
    try {
        // The notices come back to the caller; only a failure is shown through lastError_.
        notices = co_await systemState->followExternalChanges();
    } catch (const Failure& failure) {
        failed = failure.description();
    }
    if (!alive)
        co_return QStringList();
    // The journal could not drop the entry: the override stays as it was, to be retried.
    if (failed)
        lastError_ = failed;
    // Runs even when following failed, so the ownership flags match what the manager now reports.
    visualOwnership->noteExternalChanges();
    co_return notices;
}

QCoro::Task<bool> StateStore::toggleHideDesktop() {
    assertMainThread("StateStore::toggleHideDesktop");
    const Lifetime::Token alive = lifetime_.token();
    const CommandQueue::Turn turn = co_await commands_.turn();
    if (!turn || !alive)
        co_return false;
    const std::shared_ptr<ReversibleSystemStateManager> systemState = systemState_;
    const std::shared_ptr<SharedModeVisualOwnership> visualOwnership = visualOwnership_;
    try {
        // The controller's manual toggle makes the desktop a user choice the modes then leave
        // alone.
        co_await visualTarget().manualToggleHideDesktop();
    } catch (const Failure& failure) {
        if (!alive)
            co_return false;
        // Prefixed with the translated desktop-icons label so the banner says which command
        // failed.
        lastError_ = QCoreApplication::translate("StateStore", "隱藏桌面圖示：") + failure.description();
        co_return false;
    }
    if (!alive)
        co_return false;
    lastError_.reset();
    co_return true;
}

QCoro::Task<bool> StateStore::requestAppearance(AppearanceChoice choice) {
    assertMainThread("StateStore::requestAppearance");
    const Lifetime::Token alive = lifetime_.token();
    const CommandQueue::Turn turn = co_await commands_.turn();
    if (!turn || !alive)
        co_return false;
    const std::shared_ptr<ReversibleSystemStateManager> systemState = systemState_;
    const std::shared_ptr<SharedModeVisualOwnership> visualOwnership = visualOwnership_;
    try {
        // Applies the user's appearance through whichever mode controller visualTarget() picks.
        co_await visualTarget().manualSetAppearance(choice);
    } catch (const Failure& failure) {
        if (!alive)
            co_return false;
        // The appearance commands share one translated label.
        lastError_ = QCoreApplication::translate("StateStore", "深色／淺色模式：") + failure.description();
        co_return false;
    }
    if (!alive)
        co_return false;
    lastError_.reset();
    co_return true;
}

QCoro::Task<bool> StateStore::restoreAppearance() {
    assertMainThread("StateStore::restoreAppearance");
    const Lifetime::Token alive = lifetime_.token();
    const CommandQueue::Turn turn = co_await commands_.turn();
    if (!turn || !alive)
        co_return false;
    const std::shared_ptr<ReversibleSystemStateManager> systemState = systemState_;
    const std::shared_ptr<SharedModeVisualOwnership> visualOwnership = visualOwnership_;
    try {
        // Restores the system appearance through the same controller choice as the other manual
        // commands.
        co_await visualTarget().manualRestoreAppearance();
    } catch (const Failure& failure) {
        if (!alive)
            co_return false;
        lastError_ = QCoreApplication::translate("StateStore", "深色／淺色模式：") + failure.description();
        co_return false;
    }
    if (!alive)
        co_return false;
    lastError_.reset();
    co_return true;
}

// MARK: presentation mode

QCoro::Task<bool> StateStore::enterPresentationMode(PresentationAppearancePreference appearance) {
    assertMainThread("StateStore::enterPresentationMode");
    const Lifetime::Token alive = lifetime_.token();
    const CommandQueue::Turn turn = co_await commands_.turn();
    if (!turn || !alive)
        co_return false;
    // Presentation mode is refused while cafe mode still waits for its restore to be retried.
    if (cafeWork_->needsRecovery()) {
        lastError_ = QCoreApplication::translate("StateStore", "請先重試還原咖啡廳模式，再啟動簡報模式");
        co_return false;
    }
    try {
        // A failed enter is rolled back by the controller; only its text reaches the banner.
        co_await presentation_->enter(appearance, true, true);
    } catch (const Failure& failure) {
        if (!alive)
            co_return false;
        lastError_ = QCoreApplication::translate("StateStore", "簡報模式：") + failure.description();
        co_return false;
    }
    if (!alive)
        co_return false;
    lastError_.reset();
    co_return true;
}

QCoro::Task<bool> StateStore::exitPresentationMode() {
    assertMainThread("StateStore::exitPresentationMode");
    const Lifetime::Token alive = lifetime_.token();
    const CommandQueue::Turn turn = co_await commands_.turn();
    if (!turn || !alive)
        co_return false;
    // Exit reports failures as lines rather than throwing.
    const QStringList lines = co_await presentation_->exit();
    if (!alive)
        co_return false;
    // No lines clears the error and returns true; any line is shown and returns false.
    lastError_ = joinedLines(lines);
    co_return !lastError_;
}

// MARK: privacy break

QCoro::Task<bool> StateStore::beginPrivacyBreak() {
    assertMainThread("StateStore::beginPrivacyBreak");
    const Lifetime::Token alive = lifetime_.token();
    // The session watcher learns that a break is starting before the lock request runs.
    privacySessionReturn_.breakStarting(*privacyBreak_);
    // Not in the commands' turn: the lock request may take long, and the commands that end the
    // break must be able to run meanwhile.
    const bool ok = co_await privacyBreak_->begin();
    // The store may be gone by now (the application quit while the request ran).
    if (!alive)
        co_return false;
    // Copies the controller's own message, which may be empty on success or hold a warning.
    lastError_ = privacyBreak_->lastError();
    co_return ok;
}

QCoro::Task<bool> StateStore::endPrivacyBreak() {
    assertMainThread("StateStore::endPrivacyBreak");
    const Lifetime::Token alive = lifetime_.token();
    const CommandQueue::Turn turn = co_await commands_.turn();
    if (!turn || !alive)
        co_return false;
    // noteSessionBecameActive() shares this path; both run it inside their turn.
    const bool ok = co_await endPrivacyBreakInTurn();
    co_return ok;
}

QCoro::Task<bool> StateStore::endPrivacyBreakInTurn() {
    const Lifetime::Token alive = lifetime_.token();
    privacySessionReturn_.sawResign = false;
    // A cafe session whose deadline passed during the break ends now, before the display claims
    // come back, so it does not get its display claim back.
    co_await cafeWork_->update(cafeClock_());
    // Ending the cafe session may have taken long enough for the store to go.
    if (!alive)
        co_return false;
    // Passing true ends the break and takes the display claims back, unlike the false passed at
    // shutdown.
    QStringList lines = co_await privacyBreak_->end(true);
    if (!alive)
        co_return false;
    // A cafe failure that needs recovery is listed first, before the break's own lines.
    if (cafeWork_->needsRecovery() && cafeWork_->lastError())
        lines.prepend(*cafeWork_->lastError());
    // Any line makes this a failure, with every line shown in the banner.
    if (!lines.isEmpty()) {
        lastError_ = lines.join(QLatin1Char('\n'));
        co_return false;
    }
    // On success the banner shows only the break controller's own message, if any.
    lastError_ = privacyBreak_->lastError();
    co_return true;
}

void StateStore::noteSessionResigned() {
    assertMainThread("StateStore::noteSessionResigned");
    // Not a command: it only records the resign, so it runs at once without a turn.
    privacySessionReturn_.sessionResigned(*privacyBreak_);
}

QCoro::Task<bool> StateStore::noteSessionBecameActive() {
    assertMainThread("StateStore::noteSessionBecameActive");
    const Lifetime::Token alive = lifetime_.token();
    const CommandQueue::Turn turn = co_await commands_.turn();
    if (!turn || !alive)
        co_return false;
    // The watcher decides whether this return ends the break; when it does not, nothing changes.
    if (!privacySessionReturn_.sessionBecameActive(*privacyBreak_))
        co_return false;
    const bool ended = co_await endPrivacyBreakInTurn();
    co_return ended;
}

// MARK: cafe mode

QCoro::Task<bool> StateStore::startCafeWork() {
    assertMainThread("StateStore::startCafeWork");
    const Lifetime::Token alive = lifetime_.token();
    const CommandQueue::Turn turn = co_await commands_.turn();
    if (!turn || !alive)
        co_return false;
    // Cafe mode is refused while presentation mode waits for its restore to be retried.
    if (presentation_->needsRecovery()) {
        lastError_ = QCoreApplication::translate("StateStore", "請先重試還原簡報模式，再啟動咖啡廳模式");
        co_return false;
    }
    // Cafe mode is refused during a privacy break, which the user must end first.
    if (privacyBreakIsOn()) {
        lastError_ = QCoreApplication::translate("StateStore", "回來後請先點「我回來了」，再啟動咖啡廳模式");
        co_return false;
    }
    // Named first: GCC 12 destroys temporaries of a co_await expression twice.
    const CafePreset preset = cafePresets_->preset();
    // The preset is read when the command gets its turn, and the session is timed on the
    // continuous clock.
    const bool ok = co_await cafeWork_->start(preset, cafeClock_());
    if (!alive)
        co_return false;
    // A successful start may leave a warning (for example, no automatic mute).
    lastError_ = cafeWork_->lastError();
    co_return ok;
}

QCoro::Task<bool> StateStore::endCafeWork() {
    assertMainThread("StateStore::endCafeWork");
    const Lifetime::Token alive = lifetime_.token();
    const CommandQueue::Turn turn = co_await commands_.turn();
    if (!turn || !alive)
        co_return false;
    // Like presentation mode's exit, ending reports failures as lines.
    const QStringList lines = co_await cafeWork_->end();
    if (!alive)
        co_return false;
    lastError_ = joinedLines(lines);
    if (lastError_)
        co_return false;
    // Ended: what the user changed and the mode left alone is a warning, as at a start.
    if (const std::optional<QString> notice = cafeWork_->takeNotice()) {
        // The notice is both kept in notices_ and shown in the banner, yet the command still
        // counts as a success.
        notices_ << *notice;
        lastError_ = notice;
    }
    co_return true;
}

QCoro::Task<bool> StateStore::updateCafeWork() {
    assertMainThread("StateStore::updateCafeWork");
    // Overlapping ticks are skipped: while one tick waits for its turn or runs, later ticks return
    // false at once.
    if (cafeTickRunning_)
        co_return false;
    cafeTickRunning_ = true;
    const Lifetime::Token alive = lifetime_.token();
    const CommandQueue::Turn turn = co_await commands_.turn();
    if (!turn || !alive)
        co_return false;
    co_await cafeWork_->update(cafeClock_());
    if (!alive)
        co_return false;
    // The flag drops only after the update, so a tick that outlasts the timer's period does not
    // start a second one.
    cafeTickRunning_ = false;
    if (const std::optional<QString> notice = cafeWork_->takeNotice()) {
        notices_ << *notice;
        lastError_ = notice;
    }
    co_return true;
}

bool StateStore::hasTimedMode() const {
    // A mute still waiting for cleanup keeps the mode counted as timed after the session itself
    // has ended.
    return cafeWork_->isActive() || cafeWork_->mute().needsCleanup();
}

QString StateStore::cafeStatus() const {
    // Recovery is checked first, then a stopped session (its error, the presets' warning, or "not
    // started"), then the running countdown.
    if (cafeWork_->needsRecovery())
        return QCoreApplication::translate("StateStore", "咖啡廳模式 — 需要重試還原");
    if (!cafeWork_->deadline()) {
        if (cafeWork_->lastError())
            return QCoreApplication::translate("StateStore", "咖啡廳模式 — 發生錯誤，請重試還原或結束模式");
        if (cafePresets_->warning())
            return *cafePresets_->warning();
        return QCoreApplication::translate("StateStore", "尚未啟動");
    }
    // Remaining time in whole seconds, shown as minutes and seconds. Example: 125 gives 2 and 5.
    const std::int64_t remaining = cafeWork_->remainingSeconds(cafeClock_());
    QString status = QCoreApplication::translate("StateStore", "咖啡廳模式 — 剩餘 %1 分 %2 秒")
                         .arg(remaining / 60)
                         .arg(remaining % 60);
    // A note is added while cafe mode's display claim is suspended.
    if (power_->isDisplaySuspended())
        status += QCoreApplication::translate("StateStore", " · 已暫停「螢幕保持亮著」");
    return status;
}

// MARK: shutdown

QCoro::Task<bool> StateStore::shutdown() {
    assertMainThread("StateStore::shutdown");
    const Lifetime::Token alive = lifetime_.token();
    const CommandQueue::Turn turn = co_await commands_.turn();
    if (!turn || !alive)
        co_return false;
    // Shutdown ends any privacy break itself, so a pending resign no longer matters.
    privacySessionReturn_.sawResign = false;
    if (capabilities_.agentAway) {
        // Agent Away goes off first, so its hold is released before the sweeps below.
        co_await setAgentAwayEnabledInTurn(false);
        if (!alive)
            co_return false;
    }
    // Only the access closes; the chosen folder stays stored for the next launch.
    if (capabilities_.screenshotCleanup)
        screenshotFolder_->stopAccessing();

    // Modes first, each undoing only its own changes; then the sweeps that put back whatever is
    // left, the user's own overrides and holds included. The break ends without taking display
    // claims back: everything is about to be released anyway.
    QStringList lines = co_await privacyBreak_->end(false);
    // Each step's lines are gathered and the later steps still run, so one failure does not leave
    // the rest in force.
    if (!alive)
        co_return false;
    const QStringList cafeLines = co_await cafeWork_->end();
    if (!alive)
        co_return false;
    lines << cafeLines;
    // The cafe notice goes to notices_ but not to lines, so it never makes shutdown report
    // failure.
    if (const std::optional<QString> notice = cafeWork_->takeNotice())
        notices_ << *notice;
    const QStringList presentationLines = co_await presentation_->exit();
    if (!alive)
        co_return false;
    lines << presentationLines;
    const std::shared_ptr<ReversibleSystemStateManager> systemState = systemState_;
    // The sweep restores whatever overrides remain, the user's own included.
    const QStringList systemLines = co_await systemState->restoreAll();
    if (!alive)
        co_return false;
    lines << systemLines;
    const QStringList powerLines = co_await power_->releaseAll();
    if (!alive)
        co_return false;
    lines << powerLines;
    // Shutdown succeeds only when no step produced a line.
    lastError_ = joinedLines(lines);
    co_return !lastError_;
}

// MARK: agent sessions and Agent Away

QString StateStore::agentAwayStatus() const {
    // The safety limit outranks every other status.
    if (agentAway_->reachedSafetyLimit())
        return QStringLiteral("Safety limit reached — Agent Away OFF");
    if (agentAway_->isEnabled()) {
        const AgentActivitySnapshot snapshot = agentActivitySnapshot();
        const int attention = snapshot.needsAttentionCount();
        if (const std::optional<double> grace = agentAway_->graceDeadline()) {
            // Rounded up to whole seconds and never below zero. Example: deadline 100.2 at 97.5
            // gives 3; a passed deadline gives 0.
            const double left = std::ceil(*grace - clock_());
            const qint64 seconds = left > 0 ? qint64(left) : 0;
            return QStringLiteral("Releasing hold in %1s · %2 need attention").arg(seconds).arg(attention);
        }
        if (snapshot.workingSessionCount == 0)
            return QStringLiteral("No supported agents are currently working.");
        return QStringLiteral("%1 agents working · %2 need attention")
            .arg(snapshot.workingSessionCount)
            .arg(attention);
    }
    // Disabled but still holding the claim means the release failed and needs a retry.
    if (!agentAway_->hasClaim())
        return QStringLiteral("Agent Away OFF");
    return QStringLiteral("Agent Away OFF — release needs retry");
}

QMap<QString, AgentActivityState> StateStore::claudeSessionActivities() const {
    return lifecycle_.activities(AgentProvider::claude);
}

QMap<QString, AgentActivityState> StateStore::codexSessionActivities() const {
    return lifecycle_.activities(AgentProvider::codex);
}

int StateStore::claudeWorkingSessionCount() const {
    return lifecycle_.workingSessionCount(AgentProvider::claude);
}

int StateStore::codexWorkingSessionCount() const {
    return lifecycle_.workingSessionCount(AgentProvider::codex);
}

AgentActivitySnapshot StateStore::agentActivitySnapshot() const {
    // A fresh coordinator is built on every call from the current lifecycle, so the snapshot is
    // never older than the last applied event.
    return AgentActivityCoordinator(lifecycle_).snapshot();
}

std::optional<AgentLifecycleTransition>
StateStore::applyTransition(std::optional<AgentLifecycleTransition> transition, AgentProvider provider,
                            const QString& sessionID) {
    // With no transition, nothing is applied and Agent Away is not updated.
    if (!transition)
        return std::nullopt;
    const std::optional<AgentLifecycleTransition> applied =
        lifecycle_.apply(*transition, AgentLifecycleIdentity{provider, sessionID});
    // Runs in its turn; the hold follows the sessions once the commands before it have ended.
    updateAgentAway();
    // Returns what the lifecycle reports as applied, which may differ from the transition it was
    // given.
    return applied;
}

std::optional<AgentLifecycleTransition> StateStore::receiveClaudeHookJSON(const QByteArray& payload) {
    assertMainThread("StateStore::receiveClaudeHookJSON");
    // Without the capability, payloads are ignored and the banner is left as it is.
    if (!capabilities_.agentLifecycle)
        return std::nullopt;
    const std::optional<ClaudeHookEvent> event = ClaudeHookEvent::decode(payload);
    if (!event) {
        // A payload that cannot be decoded sets an error and applies nothing.
        lastError_ = QStringLiteral("Claude hook: malformed official hook payload");
        return std::nullopt;
    }
    // A valid payload clears whatever message was shown, not only a hook error.
    lastError_.reset();
    return applyTransition(ClaudeLifecycleReducer::transition(*event), AgentProvider::claude,
                           event->sessionID);
}

std::optional<AgentLifecycleTransition> StateStore::receiveCodexHookJSON(const QByteArray& payload) {
    assertMainThread("StateStore::receiveCodexHookJSON");
    if (!capabilities_.agentLifecycle)
        return std::nullopt;
    const std::optional<CodexHookEvent> event = CodexHookEvent::decode(payload);
    if (!event) {
        lastError_ = QStringLiteral("Codex hook: malformed official hook payload");
        return std::nullopt;
    }
    lastError_.reset();
    return applyTransition(CodexLifecycleReducer::transition(*event), AgentProvider::codex, event->sessionID);
}

QCoro::Task<bool> StateStore::updateAgentAway() {
    assertMainThread("StateStore::updateAgentAway");
    const Lifetime::Token alive = lifetime_.token();
    const CommandQueue::Turn turn = co_await commands_.turn();
    if (!turn || !alive)
        co_return false;
    // Returns true once the turn was granted, even when the update failed and left a message.
    co_await updateAgentAwayInTurn();
    co_return true;
}

QCoro::Task<> StateStore::updateAgentAwayInTurn() {
    // Without the capability there is nothing to update, and the banner is left unchanged.
    if (!capabilities_.agentAway)
        co_return;
    const Lifetime::Token alive = lifetime_.token();
    try {
        const AgentActivitySnapshot snapshot = agentActivitySnapshot();
        co_await agentAway_->update(snapshot, clock_());
    } catch (const Failure& failure) {
        // A failure is shown with the Agent Away prefix, and only while the store exists.
        if (alive)
            lastError_ = agentAwayPrefix + QLatin1Char(' ') + failure.description();
        co_return;
    }
    // Only a message of Agent Away itself is settled by its success.
    if (alive && lastError_ && lastError_->startsWith(agentAwayPrefix))
        lastError_.reset();
}

QCoro::Task<bool> StateStore::setAgentAwayEnabled(bool enabled) {
    assertMainThread("StateStore::setAgentAwayEnabled");
    const Lifetime::Token alive = lifetime_.token();
    const CommandQueue::Turn turn = co_await commands_.turn();
    if (!turn || !alive)
        co_return false;
    const bool ok = co_await setAgentAwayEnabledInTurn(enabled);
    co_return ok;
}

QCoro::Task<bool> StateStore::setAgentAwayEnabledInTurn(bool enabled) {
    if (!capabilities_.agentAway) {
        // In a build without Agent Away, turning it off succeeds and clears the error, while
        // turning it on fails with the translated text.
        lastError_ = enabled ? std::optional<QString>(notInThisBuildAgentAway()) : std::nullopt;
        co_return !enabled;
    }
    const Lifetime::Token alive = lifetime_.token();
    try {
        const AgentActivitySnapshot snapshot = agentActivitySnapshot();
        // The controller gets the current snapshot, so enabling can decide at once whether to
        // hold.
        co_await agentAway_->setEnabled(enabled, snapshot, clock_());
    } catch (const Failure& failure) {
        if (alive)
            lastError_ = agentAwayPrefix + QLatin1Char(' ') + failure.description();
        co_return false;
    }
    if (!alive)
        co_return false;
    // Success clears every message, not only one from Agent Away.
    lastError_.reset();
    co_return true;
}

// MARK: screenshot clean-up

std::optional<ScreenshotCleanupPlan> StateStore::screenshotPlan(ScreenshotAge olderThan) {
    assertMainThread("StateStore::screenshotPlan");
    // Without the capability, a plan request throws with the translated text instead of returning
    // nothing.
    if (!capabilities_.screenshotCleanup)
        throw PrivacyBreakFailure(notInThisBuildScreenshots());
    // A stored bookmark that cannot be resolved throws here, and the failure reaches the caller.
    const std::optional<QUrl> folder = screenshotFolder_->resolvedFolder();
    if (!folder)
        return std::nullopt;
    // The cut-off is measured from the local time of this call.
    return screenshotCleaner_.makePlan(*folder, olderThan, QDateTime::currentDateTime());
}

ScreenshotCleanupResult StateStore::recycleScreenshots(const ScreenshotCleanupPlan& plan) {
    assertMainThread("StateStore::recycleScreenshots");
    // The current time is passed again, so each file must still be old enough at the moment of the
    // move.
    if (capabilities_.screenshotCleanup)
        return screenshotCleaner_.recycle(plan, *screenshotRecycler_, QDateTime::currentDateTime());
    ScreenshotCleanupResult result;
    // Without the capability nothing is moved, and each planned file gets a failure in plan order.
    for (const ScreenshotCleanupItem& item : plan.items)
        result.failures.append({item.url, notInThisBuildScreenshots()});
    return result;
}

} // namespace zorvik
