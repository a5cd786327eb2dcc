// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"
#include "app/InterfaceLanguage.h"
#include "app/LazyPanel.h"
#include "app/PanelHost.h"
#include "app/QtShellPlatform.h"
#include "app/ScriptingObject.h"
#include "app/SystemTrayWatch.h"
#include "app/TerminationSignals.h"
#include "app/TrayMenu.h"
#include "app/WorkModesAssembly.h"
#include "core/LaunchAtLoginController.h"
#include "core/OddlarkController.h"
#include "core/WorkModesProductIdentity.h"
#include "platform/PlatformFactory.h"
#include "shell/AppDelegate.h"
#include "shell/PanelModel.h"
#include "shell/ShellPanelFeatures.h"

#include <QApplication>
#include <QCoroTask>
#include <QCursor>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

using namespace zorvik;

namespace {

QtShellPlatform* finalPassBeforeAbort = nullptr;

[[noreturn]] void runFinalPassThenAbort() {
    if (QtShellPlatform* platform = std::exchange(finalPassBeforeAbort, nullptr))
        platform->runFinalPass();
    std::abort();
}

} // namespace

int main(int argc, char** argv) {
    QApplication::setApplicationName(WorkModesProductIdentity::displayName);
    QApplication::setApplicationDisplayName(WorkModesProductIdentity::displayName);
    QApplication::setApplicationVersion(WorkModesProductIdentity::marketingVersion);
    QApplication::setDesktopFileName(WorkModesProductIdentity::bundleIdentifier);
    // `zorvik status`, `zorvik cafe 60`, ...: a command for the running Zorvik, never a second one.
    if (commandline::isCommand(argc, argv))
        return commandline::run(argc, argv);
    QApplication app(argc, argv);
    // English or Traditional Chinese as the desktop's language says, before any text is made.
    installInterfaceLanguage(app);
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

    WorkModesAssembly modes = assembleWorkModes(platform.log());
    const std::shared_ptr<UserDefaults>& defaults = modes.defaults;
    // Beside the work modes: the feed, the login item, and a new headphone backend for each
    // headphone operation over the choice kept in the defaults.
    // A build without a feed endpoint has no feed: no request, no network session, no section.
    std::unique_ptr<OddlarkController> feed;
    if (const std::optional<QUrl> endpoint = OddlarkClient::configuredEndpoint()) {
        feed = std::make_unique<OddlarkController>(
            OddlarkClient(*endpoint, platform::makeFeedTransport()),
            std::make_unique<OddlarkCacheStore>(defaults, QStringLiteral("zorvik.oddlark.cache")),
            std::make_unique<OddlarkReadStateStore>(defaults, QStringLiteral("zorvik.oddlark.readState")),
            std::shared_ptr<SystemLog>(platform::makeSystemLog()));
    }
    ShellFeatures features{std::move(feed),
                           std::make_unique<LaunchAtLoginController>(
                               defaults, platform::makeLaunchAtLoginService(),
                               platform::makeLaunchAtLoginEligibility(),
                               QStringLiteral("zorvik.launchAtLogin.enabled"),
                               QStringLiteral("zorvik.launchAtLogin.hasLaunched"), platform::systemWords()),
                           [] { return platform::makeHeadphoneBackend(); }, defaults};
    AppDelegate delegate(platform, modes.recovery, std::move(modes.store), modes.recoveryBackends,
                         std::move(features));
    // The panel reads the headphones, the login item and the feed from the shell.
    ShellPanelFeatures panelFeatures(delegate);
    PanelModel model(delegate, &panelFeatures);

    // The 結束 button asks the shell first, which may answer that Zorvik stays (something could not
    // be put back) or that it ends once a lock request has answered. SIGTERM (a service manager, a
    // logout), SIGHUP (the session or terminal gone) and Ctrl-C do not ask: Zorvik puts back what it
    // can in its final pass and ends; whatever is left stays in the journal for the next start.
    platform.setTerminationDelegate(&delegate);
    TerminationSignals terminationSignals({SIGTERM, SIGINT, SIGHUP});
    QObject::connect(&terminationSignals, &TerminationSignals::received, &platform, &QtShellPlatform::endNow);
    // A failure nobody caught ends the process; what Zorvik changed is put back first.
    finalPassBeforeAbort = &platform;
    std::set_terminate(runFinalPassThenAbort);

    // The session's comings and goings (screen locked, user switched) reach the shell.
    const std::unique_ptr<QObject> sessionObserver = platform::startSessionObserver(
        [&platform] { platform.sessionResigned(); }, [&platform] { platform.sessionBecameActive(); });

    // Where the panel goes is decided by the first answer of the tray watch, once the event loop runs.
    LazyPanel panel(&model, Panel::Presentation::popup, platform.log(), LazyPanel::defaultLibraryPaths(),
                    platform::releaseFreeHeap);
    platform.setFrontWindow([&panel] { return panel.isOpen() ? panel.window() : nullptr; });
    // Light or dark as the desktop prefers, also when it changes while the panel is open. A desktop
    // that publishes no preference (XFCE has no portal setting for it) still shows the appearance
    // Zorvik forces in its own panel.
    const std::unique_ptr<platform::ColorSchemePreference> colorScheme = platform::watchColorScheme();
    const auto followColorScheme = [&panel, &colorScheme, &delegate] {
        std::optional<bool> dark = colorScheme->prefersDark();
        if (!dark) {
            if (const std::optional<AppearanceChoice>& forced = delegate.store().activeAppearanceOverride())
                dark = *forced == AppearanceChoice::dark;
        }
        panel.setDarkOverride(dark);
    };
    followColorScheme();
    QObject::connect(colorScheme.get(), &platform::ColorSchemePreference::changed, colorScheme.get(),
                     followColorScheme);
    QObject::connect(&delegate, &AppDelegate::panelRevisionChanged, colorScheme.get(), followColorScheme);
    // At the pointer, as for a tray without geometry; an open panel comes to the front.
    const auto openPanel = [&panel, &platform, &delegate] {
        if (!panel.isOpen())
            delegate.showPanelAfresh([&panel] { panel.open({}, QCursor::pos()); });
        platform.activate();
    };
    // A later start of Zorvik asks for the panel.
    const auto showPanel = [&platform, &openPanel] {
        platform.log().writeLine(QStringLiteral("Zorvik session: a second start asked for the panel"));
        openPanel();
    };
    instance->setShowPanelHandler(showPanel);
    // Scripts and the command line reach the shell's operations on the same name and object.
    ScriptingObject scripting(delegate, showPanel, [&instance](const QVariantMap& changed) {
        instance->announcePropertiesChanged(changed);
    });
    if (claim.outcome == platform::SingleInstance::Outcome::first && !instance->exportScripting(&scripting))
        platform.log().writeLine(
            QStringLiteral("Zorvik scripting: the scripting interface could not be exported"));

    // The tray icon, or the window where there is no tray; a tray that comes later takes the panel in.
    // The menu outlives the tray icon that shows it.
    TrayMenu trayMenu(model, openPanel);
    PanelHost panelHost(panel, platform.log());
    panelHost.setContextMenu(trayMenu.menu());
    platform.attachPanel(panel, panelHost);
    SystemTrayWatch trayWatch;
    QObject::connect(&trayWatch, &SystemTrayWatch::availabilityChanged, &panelHost,
                     &PanelHost::setTrayAvailable);

    delegate.applicationDidFinishLaunching();
    trayWatch.start();
    const int status = app.exec();
    // The final pass has run (the platform sees to it); nothing is left to undo.
    finalPassBeforeAbort = nullptr;
    return status;
}
