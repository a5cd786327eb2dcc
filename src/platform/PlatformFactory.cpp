#include "PlatformFactory.h"

#include "core/FileUserDefaults.h"
#include "core/WorkModesProductIdentity.h"

#include <QDBusConnection>
#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include "linux/DBusSingleInstance.h"
#include "linux/GSettingsAppearanceBackend.h"
#include "linux/LinuxAssertionBackend.h"
#include "linux/LinuxDesktopIconsBackend.h"
#include "linux/SyslogSystemLog.h"
#include "linux/UPowerLowPowerBackend.h"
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

std::shared_ptr<UserDefaults> makeStandardUserDefaults() {
    return FileUserDefaults::open(FileUserDefaults::defaultDirectory(), WorkModesProductIdentity::bundleIdentifier);
}

std::unique_ptr<SingleInstance> makeSingleInstance() {
    return std::make_unique<DBusSingleInstance>(QDBusConnection::sessionBus());
}

std::unique_ptr<DesktopStateBackend> makeDesktopStateBackend() {
    return std::make_unique<LinuxDesktopIconsBackend>(qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
                                                      QDBusConnection::sessionBus());
}

std::unique_ptr<AppearanceStateBackend> makeAppearanceStateBackend() {
    return std::make_unique<GSettingsAppearanceBackend>();
}

std::unique_ptr<LowPowerBackend> makeLowPowerBackend() {
    return std::make_unique<UPowerLowPowerBackend>();
}

} // namespace zorvik::platform
