// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/macos/NativeLowPowerReadOnlyBackend.h"

#include "core/LowPowerFailure.h"
#include "core/SystemStateFailure.h"

#include <QCoroTask>
#include <QStringList>

namespace zorvik {

// The flag is injected, not read here, and read() calls it at most once per read.
NativeLowPowerReadOnlyBackend::NativeLowPowerReadOnlyBackend(std::unique_ptr<CommandExecuting> commands,
                                                             std::function<bool()> lowPowerModeFlag)
    : commands_(std::move(commands)), lowPowerModeFlag_(std::move(lowPowerModeFlag)) {}

QCoro::Task<LowPowerSnapshot> NativeLowPowerReadOnlyBackend::read() {
    CommandResult result;
    // Named first: GCC 12 destroys temporaries of a co_await expression twice.
    const QStringList arguments{QStringLiteral("-g"), QStringLiteral("batt")};
    // A runner that cannot start pmset throws SystemStateFailure; its detail is carried over into
    // a LowPowerFailure.
    try {
        result = co_await commands_->run(QStringLiteral("/usr/bin/pmset"), arguments);
    } catch (const SystemStateFailure& failure) {
        throw LowPowerFailure(failure.detail);
    }
    // Output that was not valid UTF-8 arrives with replacement characters.
    if (result.status != 0 || result.output.contains(QChar::ReplacementCharacter))
        throw LowPowerFailure(QStringLiteral("無法讀取目前電源來源"));

    // Only these two exact phrases from pmset are accepted; any other wording fails rather than
    // being guessed.
    LowPowerSnapshot snapshot;
    if (result.output.contains(QLatin1String("Now drawing from 'Battery Power'")))
        snapshot.source = LowPowerSource::battery;
    else if (result.output.contains(QLatin1String("Now drawing from 'AC Power'")))
        snapshot.source = LowPowerSource::charger;
    else
        throw LowPowerFailure(QStringLiteral("目前電源來源不明"));
    // The flag is consulted only after the source was recognised, so a failed read never calls it.
    snapshot.enabled = lowPowerModeFlag_();
    co_return snapshot;
}

// The parameters are unnamed because they are ignored.
QCoro::Task<> NativeLowPowerReadOnlyBackend::set(bool, LowPowerSource) {
    throw LowPowerFailure(QStringLiteral("切換需要管理員授權；目前尚未安裝或核准權限元件"));
    // This co_return makes set() a coroutine, so the failure above travels through the returned
    // task rather than out of the call itself.
    co_return;
}

} // namespace zorvik
