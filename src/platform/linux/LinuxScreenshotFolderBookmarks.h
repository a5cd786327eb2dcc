// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ScreenshotFolderBookmarks.h"

namespace zorvik {

// Remembers a folder by its path together with the device and inode found there, as a small JSON
// document. The bookmark is stale when the path no longer names that same folder: it was removed,
// moved away or replaced by another folder of the same name. Linux has no per-folder access grants,
// so access is always open.
class LinuxScreenshotFolderBookmarks final : public ScreenshotFolderBookmarks {
public:
    QByteArray bookmark(const QUrl& folder) override;
    Resolution resolve(const QByteArray& bookmark) override;
    bool startAccessing(const QUrl&) override { return true; }
    void stopAccessing(const QUrl&) override {}
};

} // namespace zorvik
