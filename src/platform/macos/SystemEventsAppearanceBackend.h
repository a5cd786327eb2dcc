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

    AppearanceChoice currentAppearance() override;
    void setAppearance(AppearanceChoice choice) override;

private:
    QString runScript(const QString& source);

    std::unique_ptr<CommandExecuting> commands_;
};

} // namespace zorvik
