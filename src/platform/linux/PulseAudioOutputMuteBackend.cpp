// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/PulseAudioOutputMuteBackend.h"

#include "core/CommandQueue.h"
#include "core/Lifetime.h"
#include "core/OutputMuteFailure.h"
#include "core/Wakeup.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/thread-mainloop.h>
#include <pulse/volume.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>

#include <memory>
#include <string>
#include <utility>

namespace zorvik {

namespace {

OutputMuteFailure noOutput() {
    return OutputMuteFailure(
        QCoreApplication::translate("PulseAudioOutputMuteBackend", "找不到目前音訊輸出"));
}

OutputMuteFailure pulseError(int code) {
    return OutputMuteFailure(
        QCoreApplication::translate("PulseAudioOutputMuteBackend", "PulseAudio 錯誤 %1").arg(code));
}

// Holds the loop's lock for one step; libpulse objects and whatever its callbacks write are
// touched only while it is held. Never held across a suspension.
class LoopLock {
public:
    explicit LoopLock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~LoopLock() { pa_threaded_mainloop_unlock(loop_); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

} // namespace

// One libpulse connection on a loop thread of its own, driven by tasks on the main thread. The
// callbacks run on the loop thread with its lock held: they record their result and post a wake to
// the task of the call under way, which then looks for itself. They never wait.
class PulseAudioOutputMuteBackend::Connection {
public:
    explicit Connection(std::chrono::milliseconds bound) : bound_(bound) {}

    ~Connection() {
        if (!loop_)
            return;
        {
            LoopLock lock(loop_);
            // A call still waits: its operation goes now, so that nothing can answer into it, and
            // its task ends from the event loop, finding its backend gone.
            if (active_) {
                if (active_->operation) {
                    pa_operation_cancel(active_->operation);
                    pa_operation_unref(std::exchange(active_->operation, nullptr));
                }
                wakeLocked();
                active_ = nullptr;
            }
            dropContext();
        }
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
    }

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    QCoro::Task<OutputMuteSnapshot> read() {
        const Lifetime::Token alive = lifetime_.token();
        Call call(bound_);
        const CommandQueue::Turn turn = co_await calls_.turn();
        if (!turn || !alive)
            throw noOutput();
        const Active active(*this, call);
        const Found found = co_await readActive(call);
        co_return found.snapshot;
    }

    QCoro::Task<> setMuted(bool on, std::uint32_t deviceID) {
        const Lifetime::Token alive = lifetime_.token();
        Call call(bound_);
        const CommandQueue::Turn turn = co_await calls_.turn();
        if (!turn || !alive)
            throw noOutput();
        const Active active(*this, call);
        const Found found = co_await readActive(call);
        // Never change a device that is no longer the default output.
        if (found.snapshot.deviceID != deviceID)
            throw OutputMuteFailure(
                QCoreApplication::translate("PulseAudioOutputMuteBackend", "音訊輸出已切換"));

        Request<int> request{this};
        const auto start = [this, &request, deviceID, on] {
            return pa_context_set_sink_mute_by_index(
                context_, deviceID, on ? 1 : 0,
                [](pa_context*, int success, void* data) {
                    auto* r = static_cast<Request<int>*>(data);
                    r->value = success;
                    r->finished = true;
                    r->owner->wakeLocked();
                },
                &request);
        };
        co_await perform(call, request, start);
        // perform returned with the callback run: nothing writes the request any more.
        if (!request.value) {
            const LoopLock lock(loop_);
            throw pulseError(pa_context_errno(context_));
        }
    }

private:
    // One call under way: when it has to be done by, the Wakeup its task waits on, and the
    // operation it waits for. Lives in the call's task; the fields the loop thread reads are
    // guarded by the loop's lock.
    struct Call {
        explicit Call(std::chrono::milliseconds bound) : deadline(bound) {}
        QDeadlineTimer deadline;
        std::unique_ptr<Wakeup, DeleteLater> wakeup{new Wakeup};
        pa_operation* operation = nullptr;
    };

    // Makes `call` the one the callbacks wake, for the rest of its task, and the loop exist.
    class Active {
    public:
        Active(Connection& connection, Call& call)
            : connection_(connection), alive_(connection.lifetime_.token()) {
            connection_.startLoop();
            const LoopLock lock(connection_.loop_);
            connection_.active_ = &call;
        }
        ~Active() {
            if (!alive_)
                return;
            const LoopLock lock(connection_.loop_);
            connection_.active_ = nullptr;
        }
        Active(const Active&) = delete;
        Active& operator=(const Active&) = delete;

    private:
        Connection& connection_;
        Lifetime::Token alive_;
    };

    template <typename T> struct Request {
        Connection* owner;
        T value{};
        bool finished = false;
        bool failed = false; // the server answered with an error
        int error = 0;
    };

    struct Found {
        OutputMuteSnapshot snapshot; // `volume` stays absent for a sink without a valid volume
        bool seen = false;
    };

    enum class Outcome { done, serverGone, timedOut, backendGone };

    void startLoop() {
        if (loop_)
            return;
        loop_ = pa_threaded_mainloop_new();
        if (!loop_)
            throw pulseError(PA_ERR_INTERNAL);
        if (pa_threaded_mainloop_start(loop_) < 0) {
            pa_threaded_mainloop_free(loop_);
            loop_ = nullptr;
            throw pulseError(PA_ERR_INTERNAL);
        }
    }

    static bool contextGone(pa_context* context) {
        return !PA_CONTEXT_IS_GOOD(pa_context_get_state(context));
    }

    // On the loop thread, lock held: the call under way looks again, from the main thread's event
    // loop. A Wakeup deleted before that drops the wake with it.
    void wakeLocked() {
        if (!active_)
            return;
        Wakeup* wakeup = active_->wakeup.get();
        QMetaObject::invokeMethod(
            wakeup, [wakeup] { wakeup->wake(); }, Qt::QueuedConnection);
    }

    // Suspends the call until `done` holds (read under the lock), the connection failed, the
    // call's deadline passed or the backend went away.
    template <typename Done> QCoro::Task<Outcome> waitFor(Call& call, Done done) {
        const Lifetime::Token alive = lifetime_.token();
        while (true) {
            {
                const LoopLock lock(loop_);
                if (done())
                    co_return Outcome::done;
                if (contextGone(context_))
                    co_return Outcome::serverGone;
            }
            if (call.deadline.hasExpired())
                co_return Outcome::timedOut;
            const std::chrono::milliseconds left(call.deadline.remainingTime());
            co_await call.wakeup->next(left);
            if (!alive)
                co_return Outcome::backendGone;
        }
    }

    // The connection, made anew when there is none or the server went away.
    QCoro::Task<> connect(Call& call) {
        const Lifetime::Token alive = lifetime_.token();
        {
            const LoopLock lock(loop_);
            if (context_ && contextGone(context_))
                dropContext();
            if (!context_) {
                context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Zorvik");
                if (!context_)
                    throw pulseError(PA_ERR_INTERNAL);
                pa_context_set_state_callback(
                    context_, [](pa_context*, void* data) { static_cast<Connection*>(data)->wakeLocked(); },
                    this);
                // Zorvik uses the user's sound server and never starts one.
                if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
                    dropContext();
                    throw noOutput();
                }
            }
        }
        const auto ready = [this] { return pa_context_get_state(context_) == PA_CONTEXT_READY; };
        const Outcome outcome = co_await waitFor(call, ready);
        if (outcome == Outcome::backendGone || !alive)
            throw noOutput();
        if (outcome == Outcome::done)
            co_return;
        const LoopLock lock(loop_);
        dropContext();
        if (outcome == Outcome::serverGone)
            throw noOutput();
        throw pulseError(PA_ERR_TIMEOUT);
    }

    // Starts an operation (`start`, called with the lock held, passes the request to its callback)
    // and waits for it. A timeout cancels the operation and drops the connection, so its callback can
    // no longer reach the request; the next call connects anew.
    template <typename T, typename Start>
    QCoro::Task<> perform(Call& call, Request<T>& request, Start start) {
        const Lifetime::Token alive = lifetime_.token();
        {
            const LoopLock lock(loop_);
            // The server may have gone since the last step, between two holds of the lock.
            if (contextGone(context_)) {
                dropContext();
                throw noOutput();
            }
            call.operation = start();
            if (!call.operation)
                throw pulseError(pa_context_errno(context_));
        }
        const auto finished = [&request] { return request.finished; };
        const Outcome outcome = co_await waitFor(call, finished);
        // The backend's destructor has already cancelled the operation.
        if (outcome == Outcome::backendGone || !alive)
            throw noOutput();
        const LoopLock lock(loop_);
        if (outcome != Outcome::done)
            pa_operation_cancel(call.operation);
        pa_operation_unref(std::exchange(call.operation, nullptr));
        if (outcome == Outcome::done)
            co_return;
        dropContext();
        if (outcome == Outcome::serverGone)
            throw noOutput();
        throw pulseError(PA_ERR_TIMEOUT);
    }

    // connect and perform throw when the backend went away meanwhile, so nothing here runs on
    // without it.
    QCoro::Task<Found> readActive(Call& call) {
        co_await connect(call);

        Request<std::string> server{this};
        const auto askServer = [this, &server] {
            return pa_context_get_server_info(
                context_,
                [](pa_context*, const pa_server_info* info, void* data) {
                    auto* r = static_cast<Request<std::string>*>(data);
                    if (info && info->default_sink_name)
                        r->value = info->default_sink_name;
                    r->finished = true;
                    r->owner->wakeLocked();
                },
                &server);
        };
        co_await perform(call, server, askServer);
        if (server.value.empty())
            throw noOutput();

        Request<Found> sink{this};
        const auto askSink = [this, &server, &sink] {
            return pa_context_get_sink_info_by_name(
                context_, server.value.c_str(),
                [](pa_context* context, const pa_sink_info* info, int eol, void* data) {
                    auto* r = static_cast<Request<Found>*>(data);
                    if (eol < 0) {
                        r->failed = true;
                        r->error = pa_context_errno(context);
                    } else if (info) {
                        r->value.seen = true;
                        r->value.snapshot.deviceID = info->index;
                        r->value.snapshot.muted = info->mute != 0;
                        if (pa_cvolume_valid(&info->volume))
                            r->value.snapshot.volume =
                                float(pa_cvolume_avg(&info->volume)) / float(PA_VOLUME_NORM);
                        return; // the end of the list follows
                    }
                    r->finished = true;
                    r->owner->wakeLocked();
                },
                &sink);
        };
        co_await perform(call, sink, askSink);
        // The default sink can vanish between the two questions (a device unplugged).
        if (sink.failed && sink.error == PA_ERR_NOENTITY)
            throw noOutput();
        if (sink.failed)
            throw pulseError(sink.error);
        if (!sink.value.seen)
            throw noOutput();
        co_return sink.value;
    }

    void dropContext() {
        if (!context_)
            return;
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }

    std::chrono::milliseconds bound_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    // The call whose task the callbacks wake; guarded by the loop's lock.
    Call* active_ = nullptr;
    Lifetime lifetime_;
    // Declared last: destroyed first, it ends the calls still waiting for their turn.
    CommandQueue calls_;
};

PulseAudioOutputMuteBackend::PulseAudioOutputMuteBackend(std::chrono::milliseconds bound)
    : connection_(std::make_unique<Connection>(bound)) {}

PulseAudioOutputMuteBackend::~PulseAudioOutputMuteBackend() = default;

QCoro::Task<OutputMuteSnapshot> PulseAudioOutputMuteBackend::read() {
    return connection_->read();
}

QCoro::Task<> PulseAudioOutputMuteBackend::setMuted(bool on, std::uint32_t deviceID) {
    return connection_->setMuted(on, deviceID);
}

} // namespace zorvik
