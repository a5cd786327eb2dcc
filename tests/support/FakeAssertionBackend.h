#pragma once

#include "core/AssertionBackend.h"
#include "core/PowerFailure.h"

#include <QList>
#include <QSet>

#include <optional>
#include <utility>

namespace zorvik::testing {

// Records every call; can be told to fail the next acquire or the release of one id.
class FakeAssertionBackend final : public AssertionBackend {
public:
    struct State {
        AssertionId nextId = 1;
        QList<std::pair<QString, AssertionId>> calls; // ("acquire:<mode>" | "release", id)
        QSet<AssertionId> held;
        std::optional<std::int32_t> failAcquire; // code for every acquire while set
        QSet<AssertionId> failRelease;           // ids whose release fails
    };

    // The state outlives the backend, which the manager owns.
    explicit FakeAssertionBackend(State& state) : state_(state) {}

    AssertionId acquire(PowerMode mode) override {
        if (state_.failAcquire)
            throw PowerFailure(PowerFailure::acquireOperation, *state_.failAcquire);
        const AssertionId id = state_.nextId++;
        state_.calls.append({QStringLiteral("acquire:") + rawValue(mode), id});
        state_.held.insert(id);
        return id;
    }

    void release(AssertionId id) override {
        if (state_.failRelease.contains(id))
            throw PowerFailure(PowerFailure::releaseOperation, -536870199);
        state_.calls.append({QStringLiteral("release"), id});
        state_.held.remove(id);
    }

private:
    State& state_;
};

} // namespace zorvik::testing
