// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/FileFailure.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace zorvik {

// Zorvik's own small files (settings, the recovery journal, the autostart entry, desktop
// configuration it reads) are read and written only through these, so that every one of them is
// treated alike: only a regular file is ever opened or replaced, nothing waits on a named pipe or a
// device, every failure is a FileFailure that names the path and gives the system's reason, and a
// failed write leaves the old file as it was.

// The whole file at `path`, following symbolic links; nullopt when nothing is there (nor is the
// folder). Throws FileFailure when something is there but is not a regular file (a folder, a named
// pipe, a socket, a device, a link to nothing), cannot be opened or read, or is larger than
// `maximumSize`. Never blocks: a named pipe is recognised before it is opened, and the file is
// opened without waiting.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maximumSize = 16 * 1024 * 1024);

// Replaces the file at `path` (or the regular file a link there points to) with `contents`: written
// to a temporary file beside it, every write checked, flushed to the disk and checked, then renamed
// over the old one. Creates missing folders. Throws FileFailure when anything fails, and then the
// old file is untouched; refuses to replace what is not a regular file.
void writeFileAtomically(const QString& path, const QByteArray& contents);

// Deletes the file at `path`; nothing to do when nothing is there. Throws FileFailure.
void removeFileIfPresent(const QString& path);

// Renames whatever is at `path` (a file, a folder, a pipe, a link itself) to `path` + `suffix`, in
// the same folder, and returns the new path; a file of that name is replaced. Throws FileFailure.
QString moveAside(const QString& path, const QString& suffix);

// Creates `folder` with any missing parents. Throws FileFailure.
void createFolder(const QString& folder);

} // namespace zorvik
