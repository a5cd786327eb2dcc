// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/CommandExecuting.h"
#include "core/OutputMuteBackend.h"
#include "core/OutputMuteFailure.h"
#include "core/SystemStateBackends.h"
#include "core/SystemStateFailure.h"

#include <QHash>
#include <QStringList>

#include <optional>

namespace zorvik::testing {

// The system's desktop, appearance and output as plain values, with a log of writes and switches
// that make the next read or write fail. Shared by reference so tests keep it after handing the
// backends over.
struct FakeSystem {
    bool iconsVisible = true;
    AppearanceChoice appearance = AppearanceChoice::light;
    OutputMuteSnapshot output{73, false, 0.5f};
    QStringList writes; // "desktop=0", "appearance=dark", "mute=1@73"
    bool failDesktopRead = false, failDesktopWrite = false;
    bool failAppearanceRead = false, failAppearanceWrite = false;
    bool failMuteRead = false, failMuteWrite = false;
};

class FakeDesktopBackend final : public DesktopStateBackend {
public:
    explicit FakeDesktopBackend(FakeSystem& system) : system_(system) {}
    bool desktopIconsAreVisible() override {
        if (system_.failDesktopRead)
            throw SystemStateFailure(QStringLiteral("Read desktop"), QStringLiteral("broken"));
        return system_.iconsVisible;
    }
    void setDesktopIconsVisible(bool visible) override {
        if (system_.failDesktopWrite)
            throw SystemStateFailure(QStringLiteral("Set desktop"), QStringLiteral("broken"));
        system_.writes << QStringLiteral("desktop=%1").arg(int(visible));
        system_.iconsVisible = visible;
    }

private:
    FakeSystem& system_;
};

class FakeAppearanceBackend final : public AppearanceStateBackend {
public:
    explicit FakeAppearanceBackend(FakeSystem& system) : system_(system) {}
    AppearanceChoice currentAppearance() override {
        if (system_.failAppearanceRead)
            throw SystemStateFailure(QStringLiteral("Read appearance"), QStringLiteral("broken"));
        return system_.appearance;
    }
    void setAppearance(AppearanceChoice choice) override {
        if (system_.failAppearanceWrite)
            throw SystemStateFailure(QStringLiteral("Set appearance"), QStringLiteral("broken"));
        system_.writes << QStringLiteral("appearance=") + rawValue(choice);
        system_.appearance = choice;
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

    CommandResult run(const QString& program, const QStringList& arguments) override {
        const QString line = (QStringList{program} + arguments).join(QLatin1Char(' '));
        script_.calls << line;
        if (script_.unstartable.contains(program))
            throw SystemStateFailure(program, QStringLiteral("No such file or directory"));
        return script_.results.value(line);
    }

private:
    Script& script_;
};

} // namespace zorvik::testing
