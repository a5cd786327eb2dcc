// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/CommandExecuting.h"
#include "core/SystemStateBackends.h"

#include <memory>

namespace zorvik {

// The system appearance through System Events' appearance preferences, scripted with osascript.
class SystemEventsAppearanceBackend final : public AppearanceStateBackend {
public:
    explicit SystemEventsAppearanceBackend(std::unique_ptr<CommandExecuting> commands);

    QCoro::Task<AppearanceChoice> currentAppearance() override;
    QCoro::Task<> setAppearance(AppearanceChoice choice) override;

private:
    QCoro::Task<QString> runScript(QString source);

    std::unique_ptr<CommandExecuting> commands_;
};

} // namespace zorvik
