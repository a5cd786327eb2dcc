// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ScreenshotFolderBookmarks.h"
#include "core/UserDefaults.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace zorvik {

// Remembers which folder the screenshot clean-up may scan, as a bookmark stored as data under key,
// and keeps access to that folder open while it is in use. Without a choice, or when the chosen
// folder has been replaced or moved since, it is the desktop folder.
//
// States: the desktop default (nothing stored, no open access), chosen and idle (a bookmark, no open
// access), chosen and in use (a bookmark and open access to activeFolder()). Access is open exactly
// while activeFolder() is set; destroying the object does not close it. Main thread only.
class ScreenshotFolderAuthorization {
public:
    static inline const QString key = QStringLiteral("Zorvik.ScreenshotCleanupFolderBookmark");

    ScreenshotFolderAuthorization(std::shared_ptr<UserDefaults> defaults, const QUrl& desktopFolder,
                                  std::unique_ptr<ScreenshotFolderBookmarks> bookmarks);

    const QUrl& defaultDesktopFolder() const { return desktopURL_; }
    const std::optional<QUrl>& activeFolder() const { return activeURL_; }

    // Remembers a folder the user picked and opens access to it. Throws a ScreenshotFileFailure
    // ("No such file or directory") when it is not a folder, or the failure of the bookmark or of the
    // defaults; an earlier choice is then kept.
    void authorize(const QUrl& folder);
    // The folder in use, else the stored one (opening access to it), else the desktop folder. A
    // stored choice that no longer names its folder is forgotten silently. Throws when the stored
    // bookmark cannot be resolved, and keeps it, so every call fails until useDesktop() or
    // authorize().
    std::optional<QUrl> resolvedFolder();
    // Forgets the stored choice and closes the access.
    void useDesktop();
    // Closes the open access, if any; the choice stays stored.
    void stopAccessing();

private:
    std::shared_ptr<UserDefaults> defaults_;
    QUrl desktopURL_;
    std::unique_ptr<ScreenshotFolderBookmarks> bookmarks_;
    std::optional<QUrl> activeURL_;
};

} // namespace zorvik
