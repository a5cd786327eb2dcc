// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/LaunchAtLoginEligibility.h"

#include <QString>

namespace zorvik {

// An autostart entry must name a program that stays put: an installed copy, in the bin folder of
// an install prefix (where `cmake --install` puts it), not a program inside a build tree, which
// the next clean or checkout removes or replaces.
class XdgAutostartEligibility final : public LaunchAtLoginEligibility {
public:
    // The running program.
    XdgAutostartEligibility();
    explicit XdgAutostartEligibility(QString executablePath);

    bool allowsPersistentRegistration() const override;

private:
    QString executable_;
};

} // namespace zorvik
