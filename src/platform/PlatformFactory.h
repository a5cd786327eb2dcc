// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AssertionBackend.h"
#include "core/HeadphoneBackend.h"
#include "core/LaunchAtLoginEligibility.h"
#include "core/LaunchAtLoginService.h"
#include "core/LifecycleNotifier.h"
#include "core/LowPowerBackend.h"
#include "core/OddlarkClient.h"
#include "core/OutputMuteBackend.h"
#include "core/PersistentSettingRecovery.h"
#include "core/PrivacyScreenBackend.h"
#include "core/ScreenshotFolderBookmarks.h"
#include "core/ScreenshotRecycling.h"
#include "core/SystemClock.h"
#include "core/SystemLog.h"
#include "core/SystemStateBackends.h"
#include "core/SystemWords.h"
#include "core/UserDefaults.h"
#include "platform/ColorSchemePreference.h"
#include "platform/SingleInstance.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

// The one place that chooses the operating system's backends.
namespace zorvik::platform {

std::unique_ptr<AssertionBackend> makeAssertionBackend();
std::unique_ptr<SystemLog> makeSystemLog();
// Uptime, which stops in suspend, and continuous time, which counts it.
WorkModeClocks systemClocks();
// The standard preferences domain of the product, in the user's configuration folder: the one
// object of its file in this process.
std::shared_ptr<UserDefaults> makeStandardUserDefaults();
// The crash-recovery journal, in the user's data folder.
std::shared_ptr<PersistentSettingRecovery> makeRecoveryJournal();
QString recoveryJournalPath();
// The feed's HTTP transport.
std::shared_ptr<OddlarkHTTPClient> makeFeedTransport();
// One Zorvik per login session, claimed on the session bus.
std::unique_ptr<SingleInstance> makeSingleInstance();
// The desktop this session runs, for logs and for code that acts per desktop ("GNOME", "KDE Plasma",
// "Cinnamon", "MATE", "XFCE", or "an unknown desktop (…)"). Found once per process, from
// XDG_CURRENT_DESKTOP, else from what runs on the session bus, and shared by the backends below.
// The words for this system's menus and settings.
const SystemWords& systemWords();
QString runningDesktop();
// Desktop icons of the running desktop.
std::unique_ptr<DesktopStateBackend> makeDesktopStateBackend();
// Light or dark appearance, as the running desktop's own appearance settings switch it.
std::unique_ptr<AppearanceStateBackend> makeAppearanceStateBackend();
// Power source and low-power state.
std::unique_ptr<LowPowerBackend> makeLowPowerBackend();
// Paired Bluetooth headphones; its calls block and may be made from any thread.
std::unique_ptr<HeadphoneBackend> makeHeadphoneBackend();
// Mute and volume of the default audio output.
std::unique_ptr<OutputMuteBackend> makeOutputMuteBackend();
// Locking the screen for a privacy break.
std::unique_ptr<PrivacyScreenBackend> makePrivacyScreenBackend();
// Starting at login: the user's autostart entry, allowed for an installed copy of the program.
std::unique_ptr<LaunchAtLoginService> makeLaunchAtLoginService();
std::unique_ptr<LaunchAtLoginEligibility> makeLaunchAtLoginEligibility();
// Screenshot clean-up: the freedesktop trash, folders remembered by path, device and inode, and the
// desktop folder of the XDG user directories as the folder used when none was chosen.
std::unique_ptr<ScreenshotRecycling> makeScreenshotRecycler();
std::unique_ptr<ScreenshotFolderBookmarks> makeScreenshotFolderBookmarks();
QUrl screenshotDesktopFolder();
// Hands the heap's free pages back to the system, once something big (the panel) has gone: an
// idle Zorvik should not keep the high-water mark of its last open panel.
void releaseFreeHeap();
// The desktop's light or dark preference, read at once and followed from then on.
std::unique_ptr<ColorSchemePreference> watchColorScheme();
// Agent lifecycle notifications through the desktop's notification server.
std::unique_ptr<LifecycleNotifier> makeLifecycleNotifier();
// Calls `resigned` when the login session stops being the one in use (screen locked, another user
// switched in) and `becameActive` when it is back, for as long as the returned object lives.
std::unique_ptr<QObject> startSessionObserver(std::function<void()> resigned,
                                              std::function<void()> becameActive);

} // namespace zorvik::platform
