#pragma once

#include "core/AssertionBackend.h"

namespace zorvik {

// Placeholder until the freedesktop backend lands.
class LinuxAssertionBackend final : public AssertionBackend {
public:
    AssertionId acquire(PowerMode mode) override;
    void release(AssertionId id) override;
};

} // namespace zorvik
