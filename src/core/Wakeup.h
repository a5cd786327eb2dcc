// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <utility>

namespace zorvik {

// Lets a task wait until something may have happened (a signal it cares about fired) or a time has
// passed, whichever comes first, and then look again itself. Connect the signals to wake() with
// the Wakeup as context. Many signals in a row wake the task once; a wake() with no task waiting
// does nothing.
//
// Unlike awaiting a signal through QCoro, nothing is queued that could reach the task after it
// moved on, and the task resumes directly. Create it with new and give it up with deleteLater()
// (see DeleteLater): the task may resume from inside its timer's signal, and may end there.
class Wakeup final : public QObject {
public:
    Wakeup() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, this, &Wakeup::wake);
    }

    void wake() {
        timer_.stop();
        if (std::coroutine_handle<> waiting = std::exchange(waiting_, nullptr))
            waiting.resume();
    }

    // co_await next(limit): resumes at the next wake() or after `limit`.
    auto next(std::chrono::milliseconds limit) {
        struct Awaiter {
            Wakeup& wakeup;
            std::chrono::milliseconds limit;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> waiting) {
                wakeup.waiting_ = waiting;
                wakeup.timer_.start(limit);
            }
            void await_resume() const noexcept {}
        };
        return Awaiter{*this, limit};
    }

private:
    QTimer timer_;
    std::coroutine_handle<> waiting_;
};

// A unique_ptr deleter for QObjects a task may still be inside of (it resumes from their signals)
// when it ends: they go with the event loop, never at once.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

} // namespace zorvik
