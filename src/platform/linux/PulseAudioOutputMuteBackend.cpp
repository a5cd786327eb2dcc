// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/PulseAudioOutputMuteBackend.h"

#include "core/OutputMuteFailure.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/rtclock.h>
#include <pulse/thread-mainloop.h>
#include <pulse/volume.h>

#include <QByteArray>
#include <QCoreApplication>

#include <string>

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

// Holds the loop's lock for one call; libpulse objects are touched only while it is held.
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

// One libpulse connection on a loop thread of its own. The calling thread waits on the loop's
// condition; the callbacks only record their result and signal, they never wait themselves.
class PulseAudioOutputMuteBackend::Connection {
public:
    explicit Connection(std::chrono::milliseconds bound) : bound_(bound) {}

    ~Connection() {
        if (!loop_)
            return;
        {
            LoopLock lock(loop_);
            dropContext();
        }
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
    }

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    OutputMuteSnapshot read() {
        const pa_usec_t deadline = startCall();
        LoopLock lock(loop_);
        return readLocked(deadline).snapshot;
    }

    void setMuted(bool on, std::uint32_t deviceID) {
        const pa_usec_t deadline = startCall();
        LoopLock lock(loop_);
        // Never change a device that is no longer the default output.
        if (readLocked(deadline).snapshot.deviceID != deviceID)
            throw OutputMuteFailure(
                QCoreApplication::translate("PulseAudioOutputMuteBackend", "音訊輸出已切換"));

        Request<int> request{loop_};
        pa_operation* operation = pa_context_set_sink_mute_by_index(
            context_, deviceID, on ? 1 : 0,
            [](pa_context*, int success, void* data) {
                auto* r = static_cast<Request<int>*>(data);
                r->value = success;
                r->finished = true;
                pa_threaded_mainloop_signal(r->loop, 0);
            },
            &request);
        finish(operation, request, deadline);
        if (!request.value)
            throw pulseError(pa_context_errno(context_));
    }

private:
    template <typename T> struct Request {
        pa_threaded_mainloop* loop;
        T value{};
        bool finished = false;
        bool failed = false; // the server answered with an error
        int error = 0;
    };

    struct Found {
        OutputMuteSnapshot snapshot; // `volume` stays absent for a sink without a valid volume
        bool seen = false;
    };

    struct Timer {
        pa_threaded_mainloop* loop;
        bool expired = false;
    };

    pa_usec_t startCall() {
        if (!loop_) {
            loop_ = pa_threaded_mainloop_new();
            if (!loop_)
                throw pulseError(PA_ERR_INTERNAL);
            if (pa_threaded_mainloop_start(loop_) < 0) {
                pa_threaded_mainloop_free(loop_);
                loop_ = nullptr;
                throw pulseError(PA_ERR_INTERNAL);
            }
        }
        return pa_rtclock_now() + pa_usec_t(std::chrono::microseconds(bound_).count());
    }

    static bool contextGone(pa_context* context) {
        return !PA_CONTEXT_IS_GOOD(pa_context_get_state(context));
    }

    // Waits (lock held) until `done` holds, the context failed or the deadline passed. A timer on
    // the loop wakes the wait at the deadline, so a server that stopped answering cannot hold it.
    template <typename Done> bool waitFor(Done done, pa_usec_t deadline) {
        if (done())
            return true;
        Timer timer{loop_};
        pa_time_event* event = pa_context_rttime_new(
            context_, deadline,
            [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
                auto* t = static_cast<Timer*>(data);
                t->expired = true;
                pa_threaded_mainloop_signal(t->loop, 0);
            },
            &timer);
        if (!event)
            throw pulseError(PA_ERR_INTERNAL);
        while (!done() && !contextGone(context_) && !timer.expired)
            pa_threaded_mainloop_wait(loop_);
        pa_threaded_mainloop_get_api(loop_)->time_free(event);
        return done();
    }

    // The connection, made anew when there is none or the server went away.
    void connectLocked(pa_usec_t deadline) {
        if (context_ && contextGone(context_))
            dropContext();
        if (!context_) {
            context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Zorvik");
            if (!context_)
                throw pulseError(PA_ERR_INTERNAL);
            pa_context_set_state_callback(
                context_,
                [](pa_context*, void* data) {
                    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(data), 0);
                },
                loop_);
            // Zorvik uses the user's sound server and never starts one.
            if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
                dropContext();
                throw noOutput();
            }
        }
        const bool ready =
            waitFor([this] { return pa_context_get_state(context_) == PA_CONTEXT_READY; }, deadline);
        if (ready)
            return;
        const bool gone = contextGone(context_);
        dropContext();
        if (gone)
            throw noOutput();
        throw pulseError(PA_ERR_TIMEOUT);
    }

    // Waits for an operation. A timeout drops the connection (which cancels the operation, so its
    // callback can no longer reach the request on the caller's stack); the next call connects anew.
    template <typename T> void finish(pa_operation* operation, Request<T>& request, pa_usec_t deadline) {
        if (!operation)
            throw pulseError(pa_context_errno(context_));
        const bool finished = waitFor([&request] { return request.finished; }, deadline);
        if (!finished) {
            const bool gone = contextGone(context_);
            pa_operation_cancel(operation);
            pa_operation_unref(operation);
            dropContext();
            if (gone)
                throw noOutput();
            throw pulseError(PA_ERR_TIMEOUT);
        }
        pa_operation_unref(operation);
    }

    Found readLocked(pa_usec_t deadline) {
        connectLocked(deadline);

        Request<std::string> server{loop_};
        finish(pa_context_get_server_info(
                   context_,
                   [](pa_context*, const pa_server_info* info, void* data) {
                       auto* r = static_cast<Request<std::string>*>(data);
                       if (info && info->default_sink_name)
                           r->value = info->default_sink_name;
                       r->finished = true;
                       pa_threaded_mainloop_signal(r->loop, 0);
                   },
                   &server),
               server, deadline);
        if (server.value.empty())
            throw noOutput();

        Request<Found> sink{loop_};
        finish(pa_context_get_sink_info_by_name(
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
                       pa_threaded_mainloop_signal(r->loop, 0);
                   },
                   &sink),
               sink, deadline);
        // The default sink can vanish between the two questions (a device unplugged).
        if (sink.failed && sink.error == PA_ERR_NOENTITY)
            throw noOutput();
        if (sink.failed)
            throw pulseError(sink.error);
        if (!sink.value.seen)
            throw noOutput();
        return sink.value;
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
};

PulseAudioOutputMuteBackend::PulseAudioOutputMuteBackend(std::chrono::milliseconds bound)
    : connection_(std::make_unique<Connection>(bound)) {}

PulseAudioOutputMuteBackend::~PulseAudioOutputMuteBackend() = default;

OutputMuteSnapshot PulseAudioOutputMuteBackend::read() {
    return connection_->read();
}

void PulseAudioOutputMuteBackend::setMuted(bool on, std::uint32_t deviceID) {
    connection_->setMuted(on, deviceID);
}

} // namespace zorvik
