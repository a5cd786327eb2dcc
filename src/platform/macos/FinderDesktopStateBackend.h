// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/CommandExecuting.h"
#include "core/SystemStateBackends.h"

#include <memory>

namespace zorvik {

// Finder's desktop icons through `defaults` on com.apple.finder CreateDesktop, applied by
// restarting Finder with `killall`.
class FinderDesktopStateBackend final : public DesktopStateBackend {
public:
    explicit FinderDesktopStateBackend(std::unique_ptr<CommandExecuting> commands);

    QCoro::Task<bool> desktopIconsAreVisible() override;
    QCoro::Task<> setDesktopIconsVisible(bool visible) override;

private:
    std::unique_ptr<CommandExecuting> commands_;
};

} // namespace zorvik
