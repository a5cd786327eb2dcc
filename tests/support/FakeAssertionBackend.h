// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AssertionBackend.h"
#include "core/PowerFailure.h"

#include <QCoroTimer>
#include <QList>
#include <QSet>
#include <QStringList>

#include <chrono>

#include <optional>
#include <utility>

namespace zorvik::testing {

// Records every call; can be told to fail the next acquire or the release of one id, and to lose
// a hold and take it back the way a service that leaves and returns makes a real backend do.
class FakeAssertionBackend final : public AssertionBackend {
public:
    struct State {
        AssertionId nextId = 1;
        QList<std::pair<QString, AssertionId>> calls; // ("acquire:<mode>" | "release", id)
        QSet<AssertionId> held;                       // acquired and not released, lost ones too
        QSet<AssertionId> lost;                       // held ids whose hold ended by itself
        std::optional<std::int32_t> failAcquire;      // code for every acquire while set
        int acquiresLeft = -1; // when >= 0, only that many more acquires succeed; later ones fail (code 5)
        QSet<AssertionId> failRelease; // ids whose release fails
        // How long a service takes to answer; acquire and release act once it has. Zero: at once,
        // without suspending.
        std::chrono::milliseconds answerAfter{0};
        // When set, every call that succeeded is also written here ("acquire keepWorking #3",
        // "release #3"), so that a list shared with other fakes shows the order of all changes.
        QStringList* log = nullptr;
        Observer observer;

        // The hold ended by itself; the observer hears why.
        void lose(AssertionId id, const QString& failure) {
            lost.insert(id);
            if (observer)
                observer(id, failure);
        }
        // The lost hold is back under its id.
        void regain(AssertionId id) {
            lost.remove(id);
            if (observer)
                observer(id, std::nullopt);
        }
        // Holds in force now.
        qsizetype live() const { return (held - lost).size(); }
    };

    // The state outlives the backend, which the manager owns.
    explicit FakeAssertionBackend(State& state) : state_(state) {}

    QCoro::Task<AssertionId> acquire(PowerMode mode) override {
        // The backend may be gone when the answer comes; its state is not.
        State& state_ = this->state_;
        co_await answer(state_.answerAfter);
        if (state_.failAcquire || state_.acquiresLeft == 0)
            throw PowerFailure(PowerFailure::acquireOperation, state_.failAcquire.value_or(5));
        if (state_.acquiresLeft > 0)
            --state_.acquiresLeft;
        const AssertionId id = state_.nextId++;
        state_.calls.append({QStringLiteral("acquire:") + rawValue(mode), id});
        state_.held.insert(id);
        if (state_.log)
            *state_.log << QStringLiteral("acquire %1 #%2").arg(rawValue(mode)).arg(id);
        co_return id;
    }

    QCoro::Task<> release(AssertionId id) override {
        State& state_ = this->state_;
        co_await answer(state_.answerAfter);
        if (state_.failRelease.contains(id))
            throw PowerFailure(PowerFailure::releaseOperation, -536870199);
        state_.calls.append({QStringLiteral("release"), id});
        state_.held.remove(id);
        state_.lost.remove(id);
        if (state_.log)
            *state_.log << QStringLiteral("release #%1").arg(id);
        co_return;
    }

    bool isHeld(AssertionId id) const override {
        return state_.held.contains(id) && !state_.lost.contains(id);
    }
    void setObserver(Observer observer) override { state_.observer = std::move(observer); }

private:
    static QCoro::Task<> answer(std::chrono::milliseconds after) {
        if (after.count() != 0)
            co_await QCoro::sleepFor(after);
    }

    State& state_;
};

} // namespace zorvik::testing
