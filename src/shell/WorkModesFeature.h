// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppearanceChoice.h"
#include "core/Lifetime.h"
#include "core/PowerMode.h"
#include "core/PresentationAppearancePreference.h"
#include "core/StateStore.h"
#include "shell/Outcome.h"
#include "shell/ShellAlerts.h"
#include "shell/ShellPlatform.h"

#include <QCoroTask>
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>

namespace zorvik {

// One edit of the saved cafe preset: flip one of its switches, or set its appearance or duration.
struct CafeSettingChange {
    enum class Kind { keepScreenOn, keepWorking, hideDesktop, automaticMute, appearance, minutes };

    static CafeSettingChange flip(Kind kind) { return {kind}; }
    static CafeSettingChange setAppearance(PresentationAppearancePreference appearance) {
        return {Kind::appearance, appearance};
    }
    static CafeSettingChange setMinutes(std::int64_t minutes) {
        return {Kind::minutes, PresentationAppearancePreference::keepCurrent, minutes};
    }

    Kind kind;
    PresentationAppearancePreference appearance = PresentationAppearancePreference::keepCurrent;
    std::int64_t minutes = 0;
};

// The work modes as the shell offers them: the user's operations on the store, each reporting how
// it went (an alert, or only the outcome for a script); the privacy break's lock request; the
// one-second mode timer, running exactly while a mode is timed; the session's comings and goings;
// and the desktop's change notices. changed() whenever what the panel shows of the modes may have
// changed; failed() when a task let a failure escape (a programming error the shell answers by
// quitting). Main thread only.
class WorkModesFeature final : public QObject {
    Q_OBJECT

public:
    // `terminating`: whether Zorvik waits for a lock request before it ends; the session's
    // changes are then no one's business, and a failed request is no news.
    WorkModesFeature(StateStore& store, ShellPlatform& platform, ShellAlerts& alerts,
                     std::function<bool()> terminating, QObject* parent = nullptr);
    ~WorkModesFeature() override;

    // Follows the desktop's change notices from now on.
    void start();

    // The user's operations. Each is a task that ends once the store's command did and changed()
    // was emitted, with how it went; the panel lets it run on by itself, a script's call is
    // answered when it ends. A failure is shown as an alert, or only returned (Report::toCaller).
    QCoro::Task<Outcome> toggleCafeWork(Report report = Report::alert);
    // Starting returns at once (the panel shows the request pending); ending returns once it ended.
    // An ending that fails tells through lastError and the panel's banner, never an alert.
    QCoro::Task<Outcome> togglePrivacyBreak(Report report = Report::alert);
    // Starts a privacy break and returns once its lock request has answered.
    QCoro::Task<Outcome> startPrivacyBreak(Report report = Report::alert);
    QCoro::Task<Outcome> toggleQuickPresent(Report report = Report::alert);
    QCoro::Task<Outcome> togglePower(PowerMode mode, Report report = Report::alert);
    QCoro::Task<Outcome> toggleHideDesktop(Report report = Report::alert);
    QCoro::Task<Outcome> requestAppearance(AppearanceChoice choice, Report report = Report::alert);
    QCoro::Task<Outcome> restoreAppearance(Report report = Report::alert);
    Outcome saveCafeSetting(const CafeSettingChange& change, Report report = Report::alert);
    PresentationAppearancePreference presentationAppearancePreference() const {
        return presentationAppearancePreference_;
    }
    void setPresentationAppearance(PresentationAppearancePreference preference);

    bool isPrivacyRequestRunning() const { return privacyRequestRunning_; }

    // Runs the cafe tick, then says changed() (at once unless a command is suspended).
    void refresh();
    // Reads the desktop icons and the appearance again (a change notice came, or the panel opens);
    // an override the user undid is theirs now, which is logged as a notice.
    void followSystemState();
    void sessionResigned();
    void sessionBecameActive();
    // Writes the store's notices to the log, each once; true when there were any.
    bool logNotices();
    // Runs the one-second mode timer exactly while the store has a timed mode.
    void armModeTimerWhileTimed();

    // Zorvik is ending: a lock request still on its way is cancelled, and its failure is no news.
    void cancelPrivacyRequest() { privacyCancellationRequested_ = true; }
    // Zorvik ends now: the timer stops for good, and a lock request that comes back does nothing.
    void retire();

Q_SIGNALS:
    void changed();
    void failed(const QString& what);

private:
    void modeTimerFired();
    QCoro::Task<> runModeTick();
    QCoro::Task<> refreshAfterTick();
    QCoro::Task<> followSystemStateTask();
    QCoro::Task<> noteSessionBecameActive();
    // Coalesces the desktop's change notices into one followSystemState() from the event loop, once
    // the operation that may have caused them has returned.
    void queueSystemStateCheck();
    QCoro::Task<Outcome> runPrivacyRequest(Report report);
    // Awaits a quick switch's store command: its outcome, alerted first, then the redraw.
    QCoro::Task<Outcome> switched(QCoro::Task<bool> command, QString title, Report report);
    // The store's command failed: the outcome with the store's lastError, in the user's words,
    // shown as an alert unless the caller only wants it back.
    Outcome storeFailed(const QString& title, Report report);

    StateStore& store_;
    ShellPlatform& platform_;
    ShellAlerts& alerts_;
    std::function<bool()> terminating_;
    std::unique_ptr<RepeatingTimer> modeTimer_;
    bool modeTimerArmed_ = false;
    // Set once the application ends: nothing arms the timer again.
    bool modeTimerRetired_ = false;
    PresentationAppearancePreference presentationAppearancePreference_ =
        PresentationAppearancePreference::keepCurrent;
    bool privacyRequestRunning_ = false;
    // Set when the process is about to end: a privacy-break start that comes back then does nothing.
    bool privacyRequestAbandoned_ = false;
    bool privacyCancellationRequested_ = false;
    bool systemStateCheckQueued_ = false;
    Lifetime lifetime_;
};

} // namespace zorvik
