// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ScreenshotFolderAuthorization.h"

#include "core/MainThread.h"
#include "core/ScreenshotCleanupTypes.h"
#include "core/ScreenshotFileFailure.h"

#include <QFile>

#include <filesystem>
#include <system_error>

namespace zorvik {

// Both the desktop folder here and every chosen folder are standardized, so activeFolder() and the
// URLs handed to the bookmarks use one spelling of each path. No access is opened yet;
// resolvedFolder() opens it on first use.
ScreenshotFolderAuthorization::ScreenshotFolderAuthorization(
    std::shared_ptr<UserDefaults> defaults, const QUrl& desktopFolder,
    std::unique_ptr<ScreenshotFolderBookmarks> bookmarks)
    : defaults_(std::move(defaults)), desktopURL_(standardizedFileUrl(desktopFolder)),
      bookmarks_(std::move(bookmarks)) {}

void ScreenshotFolderAuthorization::authorize(const QUrl& folder) {
    assertMainThread("ScreenshotFolderAuthorization::authorize");
    const QString path = folder.toLocalFile();
    // A link to a folder is a folder the user can pick.
    std::error_code error;
    // std::filesystem::is_directory follows symbolic links, so a link to a folder counts as a
    // folder. The path goes through the file system's name encoding first.
    const bool isDirectory = std::filesystem::is_directory(QFile::encodeName(path).toStdString(), error);
    // A missing path, or a path running through a file, is not treated as an error here:
    // is_directory is then false and the check below reports "No such file or directory". Other
    // errors, such as a denied permission, are thrown with the system's own text.
    if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory)
        throw ScreenshotFileFailure(path, QString::fromStdString(error.message()));
    // toLocalFile() gives an empty path for a URL that is not a local file, so such a URL is
    // refused like a missing folder.
    if (path.isEmpty() || !isDirectory)
        throw ScreenshotFileFailure(
            path,
            QString::fromStdString(std::make_error_code(std::errc::no_such_file_or_directory).message()));

    // The bookmark is made and stored before the old access is closed. If bookmark() or setData()
    // throws, the earlier choice and its open access are left as they were.
    defaults_->setData(key, bookmarks_->bookmark(folder));
    stopAccessing();
    activeURL_ = standardizedFileUrl(folder);
    bookmarks_->startAccessing(*activeURL_); // without access the scan reports its own error
}

std::optional<QUrl> ScreenshotFolderAuthorization::resolvedFolder() {
    assertMainThread("ScreenshotFolderAuthorization::resolvedFolder");
    // Once a folder is active, the answer comes without reading the defaults again, so access is
    // opened at most once per choice.
    if (activeURL_)
        return activeURL_;
    const std::optional<QByteArray> stored = defaults_->data(key);
    if (!stored)
        return desktopURL_;
    const ScreenshotFolderBookmarks::Resolution resolution = bookmarks_->resolve(*stored);
    const QUrl folder = standardizedFileUrl(resolution.folder);
    // A stale bookmark's folder is never made active and no access is opened for it.
    if (resolution.stale) {
        // Another folder now stands at that path, or the folder went elsewhere: not the user's choice.
        defaults_->removeObject(key);
        return desktopURL_;
    }
    // Set before startAccessing, so stopAccessing() will later close exactly the access opened
    // here.
    activeURL_ = folder;
    bookmarks_->startAccessing(folder);
    return activeURL_;
}

void ScreenshotFolderAuthorization::useDesktop() {
    assertMainThread("ScreenshotFolderAuthorization::useDesktop");
    // Dropping the stored key and then closing the access brings the object back to the desktop
    // default. The next resolvedFolder() then returns desktopURL_.
    defaults_->removeObject(key);
    stopAccessing();
}

void ScreenshotFolderAuthorization::stopAccessing() {
    // With no open access this does nothing, so shutdown and useDesktop() may call it in any
    // state.
    if (!activeURL_)
        return;
    bookmarks_->stopAccessing(*activeURL_);
    activeURL_.reset();
}

} // namespace zorvik
