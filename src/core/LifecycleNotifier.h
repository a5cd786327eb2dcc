// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AgentLifecycle.h"

#include <QString>

namespace zorvik {

// Tells the user, through the desktop's notifications, that an agent needs them or finished a turn.
class LifecycleNotifier {
public:
    virtual ~LifecycleNotifier() = default;

    // True when a notification was requested, false when the transition is not one the user hears
    // about. Returns without waiting: whether the desktop shows it is never reported, and a desktop
    // that refuses or cannot show notifications leaves no trace. `providerName` is used verbatim.
    virtual bool request(const AgentLifecycleTransition& transition, const QString& providerName) = 0;
};

} // namespace zorvik
