#include "PlatformFactory.h"

#include "core/FileUserDefaults.h"
#include "core/WorkModesProductIdentity.h"

#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include "linux/LinuxAssertionBackend.h"
#include "linux/SyslogSystemLog.h"
#else
#error "Zorvik has no backends for this operating system yet"
#endif

namespace zorvik::platform {

std::unique_ptr<AssertionBackend> makeAssertionBackend() {
    return std::make_unique<LinuxAssertionBackend>();
}

std::unique_ptr<SystemLog> makeSystemLog() {
    return std::make_unique<SyslogSystemLog>();
}

std::unique_ptr<UserDefaults> makeStandardUserDefaults() {
    return std::make_unique<FileUserDefaults>(FileUserDefaults::defaultDirectory(),
                                              WorkModesProductIdentity::bundleIdentifier);
}

} // namespace zorvik::platform
