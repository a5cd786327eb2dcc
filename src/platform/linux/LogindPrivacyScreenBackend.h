// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/PrivacyScreenBackend.h"

#include <QDBusConnection>
#include <QString>

#include <chrono>

namespace zorvik {

// Locks the screen through systemd-logind's Session.Lock on the caller's own session (the
// session object "auto"), which the desktop's screen locker acts on. Where logind refuses or has
// no session for this process, it asks org.gnome.ScreenSaver.Lock, then
// org.freedesktop.ScreenSaver.Lock on the session bus. The whole request is bounded by `limit`; it
// completes only when one of the services answered the call without an error.
class LogindPrivacyScreenBackend final : public PrivacyScreenBackend {
public:
    static constexpr std::chrono::milliseconds defaultLimit{8000};

    LogindPrivacyScreenBackend();
    LogindPrivacyScreenBackend(QDBusConnection systemBus, QDBusConnection sessionBus,
                               std::chrono::milliseconds limit = defaultLimit);

    QCoro::Task<> requestLock() override;

private:
    QDBusConnection systemBus_;
    QDBusConnection sessionBus_;
    std::chrono::milliseconds limit_;
};

} // namespace zorvik
