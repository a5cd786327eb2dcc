#include "LazyPanel.h"
#include "QtShellPlatform.h"
#include "TerminationSignals.h"
#include "TrayController.h"
#include "core/FileUserDefaults.h"
#include "core/PowerAssertionManager.h"
#include "core/ProductCapabilities.h"
#include "core/StateStore.h"
#include "core/WorkModesPreferenceMigration.h"
#include "core/WorkModesProductIdentity.h"
#include "platform/PlatformFactory.h"
#include "shell/AppDelegate.h"
#include "shell/PanelModel.h"

#include <QApplication>
#include <QSystemTrayIcon>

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

    std::unique_ptr<UserDefaults> defaults = platform::makeStandardUserDefaults();
    if (const auto* file = dynamic_cast<const FileUserDefaults*>(defaults.get()); file && file->loadError())
        platform.log().write(QStringLiteral("Zorvik preferences: %@"), *file->loadError());
    WorkModesPreferenceMigration::migrateLegacyCafePreset(*defaults);

    auto power = std::make_shared<PowerAssertionManager>(platform::makeAssertionBackend());
    AppDelegate delegate(platform,
                         std::make_unique<StateStore>(power, std::nullopt, ProductCapabilities::free()));
    PanelModel model(delegate);

    // A logout (SIGTERM) or Ctrl-C quits like the quit button, so nothing stays held.
    TerminationSignals terminationSignals({SIGTERM, SIGINT});
    QObject::connect(&terminationSignals, &TerminationSignals::received, &delegate, &AppDelegate::quitApp);

    const bool trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    LazyPanel panel(
        &model, trayAvailable ? Panel::Presentation::popup : Panel::Presentation::window,
        [&delegate] { delegate.quitApp(); }, platform.log());
    platform.setFrontWindow([&panel] { return panel.isOpen() ? panel.window() : nullptr; });

    std::unique_ptr<TrayController> tray;
    if (trayAvailable) {
        tray = std::make_unique<TrayController>();
        QObject::connect(tray.get(), &TrayController::panelToggleRequested,
                         [&panel](const QRect& icon, const QPoint& cursor) { panel.toggle(icon, cursor); });
        tray->show();
    } else {
        platform.log().writeLine(
            QStringLiteral("Zorvik tray: no system tray available; showing the panel as a window"));
    }

    delegate.applicationDidFinishLaunching();
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    if (!trayAvailable)
        panel.open();
    return app.exec();
}
