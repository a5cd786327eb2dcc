// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/CommandExecuting.h"
#include "core/OutputMuteBackend.h"
#include "core/OutputMuteFailure.h"
#include "core/SystemStateBackends.h"
#include "core/SystemStateFailure.h"

#include <QCoroTimer>
#include <QHash>
#include <QStringList>

#include <chrono>
#include <optional>

namespace zorvik::testing {

// The system's desktop, appearance and output as plain values, with a log of writes and switches
// that make the next read or write fail. Shared by reference so tests keep it after handing the
// backends over. The desktop and the appearance act on a request at once, as a desktop service
// does when the request arrives, and answer after `answerAfter` (zero: at once, without
// suspending), as a service that takes its time to reply.
struct FakeSystem {
    bool iconsVisible = true;
    AppearanceChoice appearance = AppearanceChoice::light;
    OutputMuteSnapshot output{73, false, 0.5f};
    QStringList writes; // "desktop=0", "appearance=dark", "mute=1@73"
    bool failDesktopRead = false, failDesktopWrite = false;
    bool failAppearanceRead = false, failAppearanceWrite = false;
    bool failMuteRead = false, failMuteWrite = false;
    std::chrono::milliseconds answerAfter{0};
};

// The system's answer after its delay; the system outlives the backends, which may be gone by then.
inline QCoro::Task<> systemAnswers(std::chrono::milliseconds after) {
    if (after.count() != 0)
        co_await QCoro::sleepFor(after);
}

class FakeDesktopBackend final : public DesktopStateBackend {
public:
    explicit FakeDesktopBackend(FakeSystem& system) : system_(system) {}
    QCoro::Task<bool> desktopIconsAreVisible() override {
        FakeSystem& system = system_;
        const bool failed = system.failDesktopRead;
        const bool visible = system.iconsVisible;
        co_await systemAnswers(system.answerAfter);
        if (failed)
            throw SystemStateFailure(QStringLiteral("Read desktop"), QStringLiteral("broken"));
        co_return visible;
    }
    QCoro::Task<> setDesktopIconsVisible(bool visible) override {
        FakeSystem& system = system_;
        const bool failed = system.failDesktopWrite;
        if (!failed) {
            system.writes << QStringLiteral("desktop=%1").arg(int(visible));
            system.iconsVisible = visible;
        }
        co_await systemAnswers(system.answerAfter);
        if (failed)
            throw SystemStateFailure(QStringLiteral("Set desktop"), QStringLiteral("broken"));
    }

private:
    FakeSystem& system_;
};

class FakeAppearanceBackend final : public AppearanceStateBackend {
public:
    explicit FakeAppearanceBackend(FakeSystem& system) : system_(system) {}
    QCoro::Task<AppearanceChoice> currentAppearance() override {
        FakeSystem& system = system_;
        const bool failed = system.failAppearanceRead;
        const AppearanceChoice appearance = system.appearance;
        co_await systemAnswers(system.answerAfter);
        if (failed)
            throw SystemStateFailure(QStringLiteral("Read appearance"), QStringLiteral("broken"));
        co_return appearance;
    }
    QCoro::Task<> setAppearance(AppearanceChoice choice) override {
        FakeSystem& system = system_;
        const bool failed = system.failAppearanceWrite;
        if (!failed) {
            system.writes << QStringLiteral("appearance=") + rawValue(choice);
            system.appearance = choice;
        }
        co_await systemAnswers(system.answerAfter);
        if (failed)
            throw SystemStateFailure(QStringLiteral("Set appearance"), QStringLiteral("broken"));
    }

private:
    FakeSystem& system_;
};

class FakeOutputMuteBackend final : public OutputMuteBackend {
public:
    explicit FakeOutputMuteBackend(FakeSystem& system) : system_(system) {}
    QCoro::Task<OutputMuteSnapshot> read() override {
        if (system_.failMuteRead)
            throw OutputMuteFailure(QStringLiteral("no output"));
        co_return system_.output;
    }
    QCoro::Task<> setMuted(bool on, std::uint32_t deviceID) override {
        if (system_.failMuteWrite)
            throw OutputMuteFailure(QStringLiteral("mute refused"));
        system_.writes << QStringLiteral("mute=%1@%2").arg(int(on)).arg(deviceID);
        if (system_.output.deviceID == deviceID)
            system_.output.muted = on;
        co_return;
    }

private:
    FakeSystem& system_;
};

// Answers each "program arg arg…" command line with a scripted result and records the calls.
class FakeCommandExecutor final : public CommandExecuting {
public:
    struct Script {
        QHash<QString, CommandResult> results; // by command line
        QStringList calls;
        QStringList unstartable; // programs that cannot be started
    };
    explicit FakeCommandExecutor(Script& script) : script_(script) {}

    QCoro::Task<CommandResult> run(QString program, QStringList arguments) override {
        const QString line = (QStringList{program} + arguments).join(QLatin1Char(' '));
        script_.calls << line;
        if (script_.unstartable.contains(program))
            throw SystemStateFailure(program, QStringLiteral("No such file or directory"));
        co_return script_.results.value(line);
    }

private:
    Script& script_;
};

} // namespace zorvik::testing
