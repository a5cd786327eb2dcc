// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/LinuxScreenshotFolderBookmarks.h"

#include "core/ScreenshotFileFailure.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace zorvik {

namespace {

// Each bookmark is written with this version; resolve() treats any other value, or a missing one,
// as an unreadable bookmark.
constexpr int bookmarkVersion = 1;
const QString unreadableBookmark = QStringLiteral("The stored screenshot folder cannot be read.");

QString errnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Device and inode travel as decimal text: JSON numbers would round inodes above 2^53.
QString number(quint64 value) {
    return QString::number(value);
}

} // namespace

// Returns the compact JSON of version, cleaned path, and decimal device and inode. A URL that is
// not an absolute local path throws ENOENT. A stat failure throws with its errno, and a
// non-directory throws ENOTDIR, so a bookmark is only ever made for an existing folder.
QByteArray LinuxScreenshotFolderBookmarks::bookmark(const QUrl& folder) {
    const QString path = QDir::cleanPath(folder.toLocalFile());
    if (!QDir::isAbsolutePath(path))
        throw ScreenshotFileFailure(path, errnoText(ENOENT));
    struct stat status {};
    // The folder a link points to is what the user means; its identity is the target's.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        throw ScreenshotFileFailure(path, errnoText(errno));
    if (!S_ISDIR(status.st_mode))
        throw ScreenshotFileFailure(path, errnoText(ENOTDIR));
    const QJsonObject document{{QStringLiteral("version"), bookmarkVersion},
                               {QStringLiteral("path"), path},
                               {QStringLiteral("device"), number(status.st_dev)},
                               {QStringLiteral("inode"), number(status.st_ino)}};
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

ScreenshotFolderBookmarks::Resolution LinuxScreenshotFolderBookmarks::resolve(const QByteArray& bookmark) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bookmark, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw ScreenshotFileFailure(QString(), unreadableBookmark);
    const QJsonObject object = document.object();
    const QString path = object.value(QStringLiteral("path")).toString();
    bool deviceOk = false;
    bool inodeOk = false;
    // A field that is absent or stored as a JSON number yields no text, so its ok flag stays false
    // and the bookmark counts as unreadable.
    const quint64 device = object.value(QStringLiteral("device")).toString().toULongLong(&deviceOk);
    const quint64 inode = object.value(QStringLiteral("inode")).toString().toULongLong(&inodeOk);
    if (object.value(QStringLiteral("version")).toInteger(0) != bookmarkVersion ||
        !QDir::isAbsolutePath(path) || !deviceOk || !inodeOk)
        throw ScreenshotFileFailure(QString(), unreadableBookmark);

    const QUrl folder = QUrl::fromLocalFile(path);
    struct stat status {};
    // Errors other than ENOENT or ENOTDIR, such as EACCES, throw instead of reporting stale, since
    // they do not show that the folder is gone.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        const int error = errno;
        // Nothing stands at that path any more: the folder was removed or moved away.
        if (error == ENOENT || error == ENOTDIR)
            return {folder, true};
        throw ScreenshotFileFailure(path, errnoText(error));
    }
    // A folder deleted and recreated under the same path gets a new inode, so it is reported stale
    // even though the path still exists.
    const bool same =
        S_ISDIR(status.st_mode) && quint64(status.st_dev) == device && quint64(status.st_ino) == inode;
    return {folder, !same};
}

} // namespace zorvik
