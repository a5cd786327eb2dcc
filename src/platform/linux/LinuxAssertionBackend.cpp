#include "LinuxAssertionBackend.h"

#include "core/PowerFailure.h"

namespace zorvik {

AssertionId LinuxAssertionBackend::acquire(PowerMode) {
    throw PowerFailure(PowerFailure::acquireOperation, -1, QStringLiteral("D-Bus"));
}

void LinuxAssertionBackend::release(AssertionId) {
    throw PowerFailure(PowerFailure::releaseOperation, -1, QStringLiteral("D-Bus"));
}

} // namespace zorvik
