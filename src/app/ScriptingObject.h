// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Lifetime.h"
#include "shell/Outcome.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <functional>

namespace zorvik {

class AppDelegate;

// What scripts see of Zorvik on the session bus (com.zorvik.WorkModes1 at /com/zorvik/WorkModes, on
// the name that keeps Zorvik to one per session): every mode's state as properties, announced with
// org.freedesktop.DBus.Properties.PropertiesChanged, and methods that run the very operations the
// panel runs. A method succeeds when the operation did. When it did not, no alert is shown: the
// reply is an error named after what happened (errorName: Failed, NotSaved, Refused, NotConfirmed,
// NotRestored, Pending, Quitting under com.zorvik.WorkModes1.Error.) with the text the alert would
// have had (title, a line feed, detail). Asking for the state a mode already has succeeds without
// touching it.
// Main thread only; the bus daemon lets only the session's own user reach it.
class ScriptingObject final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.zorvik.WorkModes1")
    // The user's own switches, as the panel shows them.
    Q_PROPERTY(bool KeepScreenOn READ keepScreenOn)
    Q_PROPERTY(bool KeepWorking READ keepWorking)
    Q_PROPERTY(bool CafeActive READ cafeActive)
    // Whole seconds left, 0 when cafe mode is not running.
    Q_PROPERTY(qlonglong CafeRemainingSeconds READ cafeRemainingSeconds)
    Q_PROPERTY(QString CafeStatus READ cafeStatus)
    Q_PROPERTY(bool PresentationActive READ presentationActive)
    // On from the lock request until the user is back (or the break is ended).
    Q_PROPERTY(bool PrivacyBreakActive READ privacyBreakActive)
    Q_PROPERTY(bool DesktopIconsHidden READ desktopIconsHidden)
    // "light" or "dark" while Zorvik forces one, else empty.
    Q_PROPERTY(QString AppearanceForced READ appearanceForced)
    // An earlier run's changes wait to be put back (the panel's 安全還原 or 清除紀錄).
    Q_PROPERTY(bool RecoveryPending READ recoveryPending)
    // The last failure in words, empty when the last operation succeeded.
    Q_PROPERTY(QString LastError READ lastError)

public:
    static inline const QString refusedError = QStringLiteral("com.zorvik.WorkModes1.Error.Refused");

    // The error a failed call answers with.
    static QString errorName(Outcome::Code code);

    ScriptingObject(AppDelegate& delegate, std::function<void()> showPanel,
                    std::function<void(const QVariantMap&)> announce, QObject* parent = nullptr);

    bool keepScreenOn() const;
    bool keepWorking() const;
    bool cafeActive() const;
    qlonglong cafeRemainingSeconds() const;
    QString cafeStatus() const;
    bool presentationActive() const;
    bool privacyBreakActive() const;
    bool desktopIconsHidden() const;
    QString appearanceForced() const;
    QString lastError() const;
    bool recoveryPending() const;
    // Every property by its bus name.
    QVariantMap properties() const;

public Q_SLOTS:
    Q_SCRIPTABLE void ShowPanel();
    Q_SCRIPTABLE void SetKeepScreenOn(bool on);
    Q_SCRIPTABLE void SetKeepWorking(bool on);
    // 0 minutes: the saved duration. Any other value must be one the panel offers, and becomes the
    // saved duration, as choosing it in the panel does.
    Q_SCRIPTABLE void StartCafe(uint minutes);
    Q_SCRIPTABLE void EndCafe();
    Q_SCRIPTABLE void SetPresentation(bool on);
    // Answers once the lock request has: one that failed with the alert's text.
    Q_SCRIPTABLE void StartPrivacyBreak();
    Q_SCRIPTABLE void EndPrivacyBreak();
    Q_SCRIPTABLE void SetDesktopIconsHidden(bool hidden);
    // "light" or "dark".
    Q_SCRIPTABLE void ForceAppearance(const QString& appearance);
    Q_SCRIPTABLE void RestoreAppearance();
    // Ends Zorvik as the panel's quit does; refused when something could not be put back.
    Q_SCRIPTABLE void Quit();

private:
    // A call from the bus is answered once the operation has ended (a keep-awake service answers
    // in its own time), with how it went.
    void runTask(QCoro::Task<Outcome> running);
    QCoro::Task<> answerWhenDone(std::optional<QDBusMessage> call, QDBusConnection bus,
                                 QCoro::Task<Outcome> running);
    static QDBusMessage answer(const QDBusMessage& call, const Outcome& outcome);
    // Answers the current call at once with a failed outcome.
    void refuse(const Outcome& outcome);
    void announceChanges();
    void tickWhileTimed();

    AppDelegate& delegate_;
    std::function<void()> showPanel_;
    std::function<void(const QVariantMap&)> announce_;
    QVariantMap announced_;
    // The countdown and a cafe mode ended at its deadline change without a panel redraw; runs only
    // while a mode is timed.
    QTimer tick_;
    Lifetime lifetime_;
};

} // namespace zorvik
