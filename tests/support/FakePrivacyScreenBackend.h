// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/PrivacyBreakFailure.h"
#include "core/PrivacyScreenBackend.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QString>

#include <deque>
#include <exception>
#include <memory>

namespace zorvik::testing {

// A screen backend whose lock requests stay open until the test completes them, in the order they
// were made. The state is shared with the test and outlives the backend (the controller owns the
// backend), so a request can be completed after its controller is gone.
class FakePrivacyScreenBackend final : public PrivacyScreenBackend {
public:
    struct State {
        int requests = 0; // requestLock() calls so far
        std::deque<QPromise<std::exception_ptr>> open;

        ~State() {
            while (!open.empty())
                fail(QStringLiteral("the test ended before the request"));
        }
        void succeed() { complete(nullptr); }
        void fail(const QString& text) { complete(std::make_exception_ptr(PrivacyBreakFailure(text))); }
        // Fails with whatever the test hands in, also something that is no Failure.
        void fail(std::exception_ptr exception) { complete(std::move(exception)); }

    private:
        void complete(std::exception_ptr failure) {
            QPromise<std::exception_ptr> promise = std::move(open.front());
            open.pop_front();
            promise.addResult(failure);
            promise.finish();
        }
    };

    explicit FakePrivacyScreenBackend(std::shared_ptr<State> state) : state_(std::move(state)) {}

    QCoro::Task<> requestLock() override {
        ++state_->requests;
        QPromise<std::exception_ptr> promise;
        promise.start();
        QFuture<std::exception_ptr> future = promise.future();
        state_->open.push_back(std::move(promise));
        // Nothing of the backend is used after this point: it may be gone when the test completes.
        const std::exception_ptr failure = co_await future;
        if (failure)
            std::rethrow_exception(failure);
    }

private:
    std::shared_ptr<State> state_;
};

} // namespace zorvik::testing
