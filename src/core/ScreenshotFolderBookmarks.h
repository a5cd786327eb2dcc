// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QUrl>

namespace zorvik {

// The platform's way of remembering a folder across launches and of opening access to it.
class ScreenshotFolderBookmarks {
public:
    struct Resolution {
        QUrl folder;
        // The bookmark no longer names the folder it was made for; the folder must not be used.
        bool stale = false;
    };

    virtual ~ScreenshotFolderBookmarks() = default;
    // Bytes that find the folder again; throws a Failure when the folder cannot be read.
    virtual QByteArray bookmark(const QUrl& folder) = 0;
    // Throws a Failure when the bytes are not a bookmark that can be resolved.
    virtual Resolution resolve(const QByteArray& bookmark) = 0;
    // Access to a remembered folder, where the platform keeps it closed otherwise.
    virtual bool startAccessing(const QUrl& folder) = 0;
    virtual void stopAccessing(const QUrl& folder) = 0;
};

} // namespace zorvik
