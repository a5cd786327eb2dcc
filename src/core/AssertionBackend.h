#pragma once

#include "PowerMode.h"

#include <cstdint>

namespace zorvik {

using AssertionId = std::uint32_t;

// The operating system's keep-awake holds. Both operations throw PowerFailure.
class AssertionBackend {
public:
    virtual ~AssertionBackend() = default;
    virtual AssertionId acquire(PowerMode mode) = 0;
    virtual void release(AssertionId id) = 0;
};

} // namespace zorvik
