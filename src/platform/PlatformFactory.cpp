// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PlatformFactory.h"

#include "core/FileUserDefaults.h"
#include "core/SystemWords.h"
#include "core/WorkModesProductIdentity.h"
#include "platform/OddlarkNetworkSession.h"

#include <QDBusConnection>
#include <QStandardPaths>
#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include "platform/linux/BluezHeadphoneBackend.h"
#include "platform/linux/BoundedCommandExecutor.h"
#include "platform/linux/DBusSingleInstance.h"
#include "platform/linux/FreedesktopLifecycleNotifier.h"
#include "platform/linux/LinuxAppearanceBackend.h"
#include "platform/linux/LinuxAssertionBackend.h"
#include "platform/linux/LinuxDesktop.h"
#include "platform/linux/LinuxDesktopIconsBackend.h"
#include "platform/linux/LinuxScreenshotFolderBookmarks.h"
#include "platform/linux/LinuxSessionObserver.h"
#include "platform/linux/LogindPrivacyScreenBackend.h"
#include "platform/linux/PortalColorSchemePreference.h"
#include "platform/linux/PulseAudioOutputMuteBackend.h"
#include "platform/linux/SyslogSystemLog.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/TrashScreenshotRecycler.h"
#include "platform/linux/UPowerLowPowerBackend.h"
#include "platform/linux/XdgAutostartEligibility.h"
#include "platform/linux/XdgAutostartLaunchAtLoginService.h"

#include <malloc.h>
#else
#error "Zorvik has no backends for this operating system yet"
#endif

namespace zorvik::platform {

namespace {

// Probed on first use, when the application and its session bus exist.
const RunningDesktop& sessionDesktop() {
    // A function-local static is built once, thread-safely, on the first call from runningDesktop,
    // makeDesktopStateBackend or makeAppearanceStateBackend, and all three then share that one
    // probe; a later change to XDG_CURRENT_DESKTOP is not seen.
    static const RunningDesktop desktop =
        probeDesktop(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), QDBusConnection::sessionBus());
    return desktop;
}

} // namespace

std::unique_ptr<AssertionBackend> makeAssertionBackend() {
    return std::make_unique<LinuxAssertionBackend>();
}

std::unique_ptr<SystemLog> makeSystemLog() {
    return std::make_unique<SyslogSystemLog>();
}

// The two clock functions go in the order the struct takes them, so swapping them would swap which
// clock counts suspend.
WorkModeClocks systemClocks() {
    return {systemUptimeSeconds, continuousTimeSeconds};
}

// With default XDG folders this opens ~/.config/zorvik, keyed by the bundle identifier; open
// returns a shared object rather than a fresh one.
std::shared_ptr<UserDefaults> makeStandardUserDefaults() {
    return FileUserDefaults::open(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                      QStringLiteral("/zorvik"),
                                  WorkModesProductIdentity::bundleIdentifier);
}

// Built only by concatenation, e.g. ~/.local/share/<bundle identifier>/setting-recovery-v1.json;
// no folder is created here.
QString recoveryJournalPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') +
           WorkModesProductIdentity::bundleIdentifier + QStringLiteral("/setting-recovery-v1.json");
}

// Takes its path from recoveryJournalPath, so the journal and any other reader of that path name
// the same file.
std::shared_ptr<PersistentSettingRecovery> makeRecoveryJournal() {
    return std::make_shared<PersistentSettingRecovery>(recoveryJournalPath());
}

// A shared rather than unique pointer, unlike most factories here, so more than one owner can hold
// the transport.
std::shared_ptr<OddlarkHTTPClient> makeFeedTransport() {
    return std::make_shared<OddlarkNetworkSession>();
}

std::unique_ptr<SingleInstance> makeSingleInstance() {
    return std::make_unique<DBusSingleInstance>(QDBusConnection::sessionBus());
}

const SystemWords& systemWords() {
    return SystemWords::freedesktop();
}

QString runningDesktop() {
    return sessionDesktop().name();
}

// Takes the shared desktop probe, so this backend and runningDesktop agree on which desktop runs.
std::unique_ptr<DesktopStateBackend> makeDesktopStateBackend() {
    return std::make_unique<LinuxDesktopIconsBackend>(sessionDesktop(), QDBusConnection::sessionBus());
}

// Each call makes a new command executor and shares it with the backend it builds.
std::unique_ptr<AppearanceStateBackend> makeAppearanceStateBackend() {
    return makeLinuxAppearanceBackend(sessionDesktop(), QDBusConnection::sessionBus(),
                                      std::make_shared<BoundedCommandExecutor>());
}

std::unique_ptr<LowPowerBackend> makeLowPowerBackend() {
    return std::make_unique<UPowerLowPowerBackend>();
}

std::unique_ptr<HeadphoneBackend> makeHeadphoneBackend() {
    return std::make_unique<BluezHeadphoneBackend>();
}

std::unique_ptr<OutputMuteBackend> makeOutputMuteBackend() {
    return std::make_unique<PulseAudioOutputMuteBackend>();
}
std::unique_ptr<PrivacyScreenBackend> makePrivacyScreenBackend() {
    return std::make_unique<LogindPrivacyScreenBackend>();
}

std::unique_ptr<LaunchAtLoginService> makeLaunchAtLoginService() {
    return std::make_unique<XdgAutostartLaunchAtLoginService>();
}

std::unique_ptr<LaunchAtLoginEligibility> makeLaunchAtLoginEligibility() {
    return std::make_unique<XdgAutostartEligibility>();
}

std::unique_ptr<ScreenshotRecycling> makeScreenshotRecycler() {
    return std::make_unique<TrashScreenshotRecycler>();
}

std::unique_ptr<ScreenshotFolderBookmarks> makeScreenshotFolderBookmarks() {
    return std::make_unique<LinuxScreenshotFolderBookmarks>();
}

QUrl screenshotDesktopFolder() {
    return QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

// With a pad of 0, glibc returns all the free memory it can release rather than keeping some at
// the top of the heap.
void releaseFreeHeap() {
    // glibc keeps freed memory in its arenas for reuse; the panel's objects leave it scattered.
    malloc_trim(0);
}

// start runs before the caller receives the object, so no caller ever holds a preference that is
// not yet following the desktop.
std::unique_ptr<ColorSchemePreference> watchColorScheme() {
    auto preference = std::make_unique<PortalColorSchemePreference>(QDBusConnection::sessionBus());
    preference->start();
    return preference;
}

std::unique_ptr<LifecycleNotifier> makeLifecycleNotifier() {
    return std::make_unique<FreedesktopLifecycleNotifier>(QDBusConnection::sessionBus());
}

std::unique_ptr<QObject> startSessionObserver(std::function<void()> resigned,
                                              std::function<void()> becameActive) {
    // The observer gets the system bus as well as the session bus, unlike the other backends here,
    // which take only the session bus.
    auto observer =
        std::make_unique<LinuxSessionObserver>(QDBusConnection::systemBus(), QDBusConnection::sessionBus());
    // The observer is the context object, so when it is destroyed Qt drops both connections and
    // neither callback runs after the returned object is gone.
    QObject::connect(observer.get(), &LinuxSessionObserver::sessionResigned, observer.get(),
                     std::move(resigned));
    QObject::connect(observer.get(), &LinuxSessionObserver::sessionBecameActive, observer.get(),
                     std::move(becameActive));
    // Its reads are bounded; it reports changes from the state it found.
    observer->start();
    // Handed back only as a QObject: the caller's single job is to keep it alive for as long as it
    // wants the callbacks.
    return observer;
}

} // namespace zorvik::platform
