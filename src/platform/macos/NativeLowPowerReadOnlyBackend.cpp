// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/macos/NativeLowPowerReadOnlyBackend.h"

#include "core/LowPowerFailure.h"
#include "core/SystemStateFailure.h"

#include <QCoroTask>

#include <exception>
#include <optional>

namespace zorvik {

NativeLowPowerReadOnlyBackend::NativeLowPowerReadOnlyBackend(std::unique_ptr<CommandExecuting> commands,
                                                             std::function<bool()> lowPowerModeFlag)
    : commands_(std::move(commands)), lowPowerModeFlag_(std::move(lowPowerModeFlag)) {}

namespace {

// The low-power interface still reads synchronously while the tools are awaited: the read runs the
// tool's task to its end here. QCoro::waitFor alone would never return when the task throws.
QCoro::Task<> capturing(QCoro::Task<CommandResult> run, std::optional<CommandResult>& result,
                        std::exception_ptr& error) {
    try {
        result = co_await std::move(run);
    } catch (...) {
        error = std::current_exception();
    }
}

} // namespace

LowPowerSnapshot NativeLowPowerReadOnlyBackend::read() {
    std::optional<CommandResult> finished;
    std::exception_ptr error;
    QCoro::waitFor(capturing(
        commands_->run(QStringLiteral("/usr/bin/pmset"), {QStringLiteral("-g"), QStringLiteral("batt")}),
        finished, error));
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const SystemStateFailure& failure) {
        throw LowPowerFailure(failure.detail);
    }
    const CommandResult result = *finished;
    // Output that was not valid UTF-8 arrives with replacement characters.
    if (result.status != 0 || result.output.contains(QChar::ReplacementCharacter))
        throw LowPowerFailure(QStringLiteral("無法讀取目前電源來源"));

    LowPowerSnapshot snapshot;
    if (result.output.contains(QLatin1String("Now drawing from 'Battery Power'")))
        snapshot.source = LowPowerSource::battery;
    else if (result.output.contains(QLatin1String("Now drawing from 'AC Power'")))
        snapshot.source = LowPowerSource::charger;
    else
        throw LowPowerFailure(QStringLiteral("目前電源來源不明"));
    snapshot.enabled = lowPowerModeFlag_();
    return snapshot;
}

void NativeLowPowerReadOnlyBackend::set(bool, LowPowerSource) {
    throw LowPowerFailure(QStringLiteral("切換需要管理員授權；目前尚未安裝或核准權限元件"));
}

} // namespace zorvik
