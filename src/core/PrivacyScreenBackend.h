// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoroTask>

namespace zorvik {

// Asks the operating system to lock the screen. requestLock() is a task on the main thread that
// completes once the request was accepted and fails with a Failure otherwise; it never blocks the
// main thread, and it ends within a bounded time. An accepted request is not proof of a locked
// screen: the user is told to check before leaving.
class PrivacyScreenBackend {
public:
    virtual ~PrivacyScreenBackend() = default;
    virtual QCoro::Task<> requestLock() = 0;
};

} // namespace zorvik
