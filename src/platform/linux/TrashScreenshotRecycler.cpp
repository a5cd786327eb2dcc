// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/TrashScreenshotRecycler.h"

#include "core/ScreenshotFileFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace zorvik {

namespace {

bool existsWithoutFollowing(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The user's data folder, where the home trash lives, made sure to exist. Without it the trash code
// of Qt 6.4 reports success after moving the file into "files" under the current directory; with a
// relative path it would do the same relative to wherever the program happens to run.
void ensureDataFolder(const QString& file) {
    const QString configured = qEnvironmentVariable("XDG_DATA_HOME");
    if (!configured.isEmpty() && QDir::isRelativePath(configured))
        throw ScreenshotFileFailure(file,
                                    QStringLiteral("The data folder XDG_DATA_HOME is a relative path (%1), "
                                                   "so the trash cannot be found.")
                                        .arg(configured));
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataFolder.isEmpty() || QDir::isRelativePath(dataFolder))
        throw ScreenshotFileFailure(file,
                                    QStringLiteral("There is no data folder, so the trash cannot be found."));
    if (!QDir().mkpath(dataFolder))
        throw ScreenshotFileFailure(
            file, QStringLiteral("The data folder %1 could not be created.").arg(dataFolder));
}

} // namespace

void TrashScreenshotRecycler::recycle(const QUrl& url) {
    const QString path = url.toLocalFile();
    if (path.isEmpty() || QDir::isRelativePath(path))
        throw ScreenshotFileFailure(url.toString(), QStringLiteral("Not a file on this computer."));
    ensureDataFolder(path);

    QFile file(path);
    if (!file.moveToTrash())
        throw ScreenshotFileFailure(path, file.errorString());
    // On success the object names the file inside the trash. Trust neither half blindly: the file
    // must have left its folder and must be found in the trash.
    const QString inTrash = file.fileName();
    if (existsWithoutFollowing(path) || QDir::isRelativePath(inTrash) || !existsWithoutFollowing(inTrash))
        throw ScreenshotFileFailure(path, QStringLiteral("The file did not arrive in the trash."));
}

} // namespace zorvik
