// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <coroutine>
#include <deque>
#include <memory>
#include <utility>

namespace zorvik {

// Runs commands one at a time in the order they arrived. A command co_awaits turn() first and
// holds the Turn it gets until it ends; a command that arrives while another one is suspended
// waits, without a nested event loop, and is resumed when the one before it lets go. Nothing is
// dropped: every waiter gets its turn, or, when the queue is destroyed first, an empty Turn that
// tells it its owner is gone. Main thread only.
class CommandQueue {
    struct Waiter {
        std::coroutine_handle<> handle;
        bool* granted;
    };
    struct State {
        bool busy = false;
        bool closed = false;
        std::deque<Waiter> waiters;
    };

public:
    class Turn {
    public:
        Turn() = default;
        Turn(Turn&& other) noexcept : state_(std::exchange(other.state_, nullptr)) {}
        Turn& operator=(Turn&&) = delete;
        Turn(const Turn&) = delete;
        ~Turn() {
            if (state_)
                CommandQueue::next(*state_);
        }
        // False: the queue went away while this command waited; its owner is gone.
        explicit operator bool() const { return state_ != nullptr; }

    private:
        friend class CommandQueue;
        explicit Turn(std::shared_ptr<State> state) : state_(std::move(state)) {}
        std::shared_ptr<State> state_;
    };

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<State> state) : state_(std::move(state)) {}
        bool await_ready() const noexcept { return !state_->busy && !state_->closed; }
        bool await_suspend(std::coroutine_handle<> handle) {
            if (state_->closed) {
                granted_ = false;
                return false;
            }
            state_->waiters.push_back({handle, &granted_});
            return true;
        }
        Turn await_resume() {
            if (!granted_ || state_->closed)
                return Turn();
            state_->busy = true;
            return Turn(state_);
        }

    private:
        std::shared_ptr<State> state_;
        bool granted_ = true;
    };

    CommandQueue() = default;
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;
    ~CommandQueue() {
        state_->closed = true;
        while (!state_->waiters.empty()) {
            const Waiter waiter = state_->waiters.front();
            state_->waiters.pop_front();
            *waiter.granted = false;
            waiter.handle.resume();
        }
    }

    // Suspends until every command that arrived before this one has ended.
    Awaiter turn() { return Awaiter(state_); }
    // A command holds its turn or waits for one.
    bool isBusy() const { return state_->busy; }

private:
    // The command holding the turn ended: the next one in line runs now (from here, up to its
    // first suspension), or the queue is free.
    static void next(State& state) {
        if (state.closed || state.waiters.empty()) {
            state.busy = false;
            return;
        }
        const Waiter waiter = state.waiters.front();
        state.waiters.pop_front();
        waiter.handle.resume();
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace zorvik
