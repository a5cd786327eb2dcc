// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

namespace zorvik {

// The asynchronous convention of this code base:
//
// - Every wait on another process or service (a D-Bus reply, a child process, an HTTP reply, a
//   sound server) is a QCoro task on the main thread, and every such wait is bounded: a D-Bus call
//   carries its own timeout (callBounded), a process or a signal wait a timer. A hung peer can
//   delay a result, never freeze the application.
// - An object that a suspended task uses may be destroyed before the task resumes (the user quit,
//   the controller was replaced). Such an object owns a Lifetime; the task takes a token before
//   its first co_await and checks it after every one before it touches the object again.
// - No modal alert and no nested event loop runs while a task is suspended inside a controller:
//   the task hands its result back and the shell shows it.
//
// Lifetime is not copied with its owner: a copy is a new object with a lifetime of its own.
class Lifetime {
public:
    class Token {
    public:
        Token() = default;
        // True while the owner of the Lifetime this token came from still exists.
        bool alive() const { return !anchor_.expired(); }
        explicit operator bool() const { return alive(); }

    private:
        friend class Lifetime;
        explicit Token(std::weak_ptr<const char> anchor) : anchor_(std::move(anchor)) {}
        std::weak_ptr<const char> anchor_;
    };

    Lifetime() : anchor_(std::make_shared<const char>('\0')) {}
    Lifetime(const Lifetime&) : Lifetime() {}
    Lifetime& operator=(const Lifetime&) { return *this; }

    Token token() const { return Token(anchor_); }

private:
    std::shared_ptr<const char> anchor_;
};

} // namespace zorvik
