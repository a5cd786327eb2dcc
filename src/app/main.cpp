#include "LazyPanel.h"
#include "PanelHost.h"
#include "QtShellPlatform.h"
#include "SystemTrayWatch.h"
#include "TerminationSignals.h"
#include "core/CafeMuteController.h"
#include "core/LowPowerModeController.h"
#include "core/PersistentSettingRecovery.h"
#include "core/PowerAssertionManager.h"
#include "core/ProductCapabilities.h"
#include "core/ReversibleSystemStateManager.h"
#include "core/StateStore.h"
#include "core/WorkModesPreferenceMigration.h"
#include "core/WorkModesProductIdentity.h"
#include "platform/PlatformFactory.h"
#include "shell/AppDelegate.h"
#include "shell/PanelModel.h"

#include <QApplication>
#include <QCoroTask>
#include <QCursor>

#include <csignal>
#include <memory>
#include <optional>

using namespace zorvik;

int main(int argc, char** argv) {
    QApplication::setApplicationName(WorkModesProductIdentity::displayName);
    QApplication::setApplicationDisplayName(WorkModesProductIdentity::displayName);
    QApplication::setApplicationVersion(WorkModesProductIdentity::marketingVersion);
    QApplication::setDesktopFileName(WorkModesProductIdentity::bundleIdentifier);
    QApplication app(argc, argv);
    // Zorvik lives in the tray: closing the panel or an alert must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    QtShellPlatform platform(platform::makeSystemLog());

    // Before any backend or the journal exists: a second Zorvik of the session hands over and ends.
    const std::unique_ptr<platform::SingleInstance> instance = platform::makeSingleInstance();
    const platform::SingleInstance::Claim claim = QCoro::waitFor(instance->claim());
    if (!claim.detail.isEmpty())
        platform.log().write(QStringLiteral("Zorvik session: %@"), claim.detail);
    if (claim.outcome == platform::SingleInstance::Outcome::handedOver)
        return 0;
    if (claim.outcome == platform::SingleInstance::Outcome::unreachable)
        return 1;

    const std::shared_ptr<UserDefaults> defaults = platform::makeStandardUserDefaults();
    if (const auto loadError = defaults->loadError())
        platform.log().write(QStringLiteral("Zorvik preferences: %@"), *loadError);
    WorkModesPreferenceMigration::migrateLegacyCafePreset(*defaults);

    const std::shared_ptr<PersistentSettingRecovery> recovery =
        PersistentSettingRecovery::applicationStorage();
    auto systemState = std::make_shared<ReversibleSystemStateManager>(
        platform::makeDesktopStateBackend(), platform::makeAppearanceStateBackend(), recovery);
    auto cafeMute = std::make_shared<CafeMuteController>(platform::makeOutputMuteBackend(), recovery);
    auto power = std::make_shared<PowerAssertionManager>(platform::makeAssertionBackend());
    auto lowPower = std::make_shared<LowPowerModeController>(platform::makeLowPowerBackend());
    AppDelegate delegate(platform, std::make_unique<StateStore>(
                                       power, systemState, std::nullopt, defaults, cafeMute, lowPower,
                                       platform::makePrivacyScreenBackend(), ProductCapabilities::free(),
                                       ScreenshotServices{defaults, platform::screenshotDesktopFolder(),
                                                          platform::makeScreenshotFolderBookmarks(),
                                                          platform::makeScreenshotRecycler()}));
    PanelModel model(delegate);

    // A logout (SIGTERM, or SIGHUP when the session or terminal goes away) or Ctrl-C quits like the
    // quit button, so nothing stays held.
    TerminationSignals terminationSignals({SIGTERM, SIGINT, SIGHUP});
    QObject::connect(&terminationSignals, &TerminationSignals::received, &delegate, &AppDelegate::quitApp);

    // Where the panel goes is decided by the first answer of the tray watch, once the event loop runs.
    LazyPanel panel(&model, Panel::Presentation::popup, platform.log());
    platform.setFrontWindow([&panel] { return panel.isOpen() ? panel.window() : nullptr; });
    // A later start of Zorvik asks for the panel: at the pointer, as for a tray without geometry.
    instance->setShowPanelHandler([&panel, &platform] {
        platform.log().writeLine(QStringLiteral("Zorvik session: a second start asked for the panel"));
        if (!panel.isOpen())
            panel.open({}, QCursor::pos());
        platform.activate();
    });

    // The tray icon, or the window where there is no tray; a tray that comes later takes the panel in.
    PanelHost panelHost(panel, platform.log());
    SystemTrayWatch trayWatch;
    QObject::connect(&trayWatch, &SystemTrayWatch::availabilityChanged, &panelHost,
                     &PanelHost::setTrayAvailable);

    delegate.applicationDidFinishLaunching();
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    trayWatch.start();
    return app.exec();
}
