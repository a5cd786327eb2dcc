// SPDX-License-Identifier: GPL-3.0-or-later
// Zorvik without its panel, for end-to-end tests against the real Linux backends: the store, the
// recovery journal and the shell are put together as the application does it, with every backend
// from the platform factory, but the shell's desktop side is a scripted stand-in that needs no
// display. Commands arrive one per line on standard input, and every answer is one line on
// standard output:
//
//   preset-appearance dark|light|keep   saves the cafe preset's appearance   -> "preset appearance=…"
//   cafe                                toggles cafe mode                    -> "cafe active=… cleanup=…
//   error=…" quit                                asks to quit; on refusal             -> "quit refused
//   error=…" (end of input)                      the same as quit
//
// Once launching has finished and the recovery prompt (if any) has been answered and settled, it prints
// "ready pending=0|1" (whether the journal still lists leftovers). Every alert is printed as
// "alert <message> | <informative text> -> <button index>". The recovery prompt is answered with
// --recovery-answer=restore (its first button) or --recovery-answer=later; any other alert with its
// first button.

#include "app/WorkModesAssembly.h"
#include "core/WorkModesProductIdentity.h"
#include "platform/PlatformFactory.h"
#include "shell/AppDelegate.h"
#include "shell/ShellPlatform.h"
#include "shell/TerminationFlow.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>

#include <unistd.h>

using namespace zorvik;

namespace {

const QString laterButton = QStringLiteral("稍後處理");

void say(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString oneLine(const QString& text) {
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QLatin1String(" / "));
    return flat;
}

// The desktop side of the shell without a desktop: no status item or panel to show, alerts
// answered from the command line, termination through the shared flow ending this event loop.
class ScriptedShellPlatform final : public ShellPlatform {
public:
    explicit ScriptedShellPlatform(int recoveryAnswer)
        : recoveryAnswer_(recoveryAnswer), log_(platform::makeSystemLog()) {
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [this] { termination_.finish(); });
    }

    void setTerminationDelegate(TerminationDelegate* delegate) { termination_.setDelegate(delegate); }

    void createStatusItem(const StatusButton&, std::function<void()>) override { statusItem_ = true; }
    bool hasStatusButton() const override { return statusItem_; }
    void setStatusToolTip(const QString&) override {}
    void createPanel(QSize) override { panel_ = true; }
    bool hasPanel() const override { return panel_; }
    bool isPanelShown() const override { return false; }
    void setPanelContentSize(QSize) override {}
    void showPanel() override {}
    void closePanel() override {}
    std::optional<QRect> statusScreenVisibleFrame() const override { return std::nullopt; }

    QCoro::Task<int> runAlert(Alert alert) override {
        // Only the recovery prompt offers to deal with it later.
        const int pressed = alert.buttons.contains(laterButton) ? recoveryAnswer_ : 0;
        say(QStringLiteral("alert %1 | %2 -> %3")
                .arg(alert.message, oneLine(alert.informativeText))
                .arg(pressed));
        co_return pressed;
    }
    void activate() override {}

    void observeSession(std::function<void()>, std::function<void()>) override {}
    void removeSessionObservers() override {}

    class Timer final : public RepeatingTimer {
    public:
        Timer(std::chrono::milliseconds interval, std::function<void()> tick) {
            timer_.setTimerType(Qt::PreciseTimer);
            timer_.setInterval(interval);
            QObject::connect(&timer_, &QTimer::timeout, std::move(tick));
            timer_.start();
        }
        void invalidate() override { timer_.stop(); }

    private:
        QTimer timer_;
    };
    std::unique_ptr<RepeatingTimer> startRepeatingTimer(std::chrono::milliseconds interval,
                                                        std::function<void()> tick) override {
        return std::make_unique<Timer>(interval, std::move(tick));
    }
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override { co_await QCoro::sleepFor(duration); }

    bool terminate() override {
        termination_.request();
        return termination_.isEnding();
    }
    void replyToApplicationShouldTerminate(bool shouldTerminate) override {
        termination_.reply(shouldTerminate);
    }

    SystemLog& log() override { return *log_; }
    void openUrl(const QUrl&) override {}
    void openLoginItemSettings() override {}

private:
    int recoveryAnswer_;
    std::unique_ptr<SystemLog> log_;
    bool statusItem_ = false;
    bool panel_ = false;
    TerminationFlow termination_{[] { QCoreApplication::exit(0); }};
};

std::optional<PresentationAppearancePreference> appearanceNamed(const QString& name) {
    if (name == QLatin1String("dark"))
        return PresentationAppearancePreference::dark;
    if (name == QLatin1String("light"))
        return PresentationAppearancePreference::light;
    if (name == QLatin1String("keep"))
        return PresentationAppearancePreference::keepCurrent;
    return std::nullopt;
}

QString errorText(const StateStore& store) {
    return oneLine(store.lastError().value_or(QString()));
}

void runCommand(AppDelegate& delegate, const QString& line) {
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return;
    StateStore& store = delegate.store();
    if (words[0] == QLatin1String("cafe") && words.size() == 1) {
        // Said once the command has ended; the event loop runs meanwhile, as in the application.
        [](AppDelegate& shell, StateStore& modes) -> QCoro::Task<> {
            co_await shell.workModes().toggleCafeWork();
            say(QStringLiteral("cafe active=%1 cleanup=%2 error=%3")
                    .arg(int(modes.cafeWork().isActive()))
                    .arg(int(modes.cafeWork().needsCleanup()))
                    .arg(errorText(modes)));
        }(delegate, store);
    } else if (words[0] == QLatin1String("preset-appearance") && words.size() == 2 &&
               appearanceNamed(words[1])) {
        delegate.workModes().saveCafeSetting(CafeSettingChange::setAppearance(*appearanceNamed(words[1])));
        say(QStringLiteral("preset appearance=%1")
                .arg(store.cafePresets().preset().appearance == *appearanceNamed(words[1])
                         ? words[1]
                         : QStringLiteral("?")));
    } else if (words[0] == QLatin1String("quit") && words.size() == 1) {
        // The shell may keep Zorvik open.
        if (!delegate.quitApp())
            say(QStringLiteral("quit refused error=%1").arg(errorText(store)));
    } else {
        say(QStringLiteral("unknown command: ") + line);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication::setApplicationName(WorkModesProductIdentity::displayName);
    QCoreApplication::setApplicationVersion(WorkModesProductIdentity::marketingVersion);
    QCoreApplication app(argc, argv);

    std::optional<int> recoveryAnswer;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments == QStringList{QStringLiteral("--recovery-answer=restore")})
        recoveryAnswer = 0;
    else if (arguments == QStringList{QStringLiteral("--recovery-answer=later")})
        recoveryAnswer = 1;
    if (!recoveryAnswer) {
        std::fputs("usage: zorvik_scripted --recovery-answer=restore|later\n", stderr);
        return 2;
    }

    ScriptedShellPlatform platform(*recoveryAnswer);

    // Assembled as the application does it.
    WorkModesAssembly modes = assembleWorkModes(platform.log());
    AppDelegate delegate(platform, modes.recovery, std::move(modes.store), modes.recoveryBackends);
    platform.setTerminationDelegate(&delegate);

    // Commands, read as they come; the end of input quits.
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &delegate, [&] {
        char buffer[512];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            input.setEnabled(false);
            delegate.quitApp();
            return;
        }
        pending.append(buffer, count);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            runCommand(delegate, line);
        }
    });
    // No command before the recovery prompt has been answered.
    input.setEnabled(false);

    // Once the recovery prompt is answered and what it was to put back is back (the output's mute
    // waits on the sound server).
    QObject::connect(&delegate, &AppDelegate::launchRecoveryEnded, &delegate, [&] {
        say(QStringLiteral("ready pending=%1").arg(int(modes.recovery->hasPending())));
        input.setEnabled(true);
    });
    delegate.applicationDidFinishLaunching();
    const int status = app.exec();
    say(QStringLiteral("ended"));
    return status;
}
