// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Failure.h"

namespace zorvik {

// A file that could not be read, written, replaced or removed: its path and the reason, in the
// system's words where the system gave one.
class FileFailure final : public Failure {
public:
    // What stood in the way, for callers that tell the user in words of their own.
    enum class Cause {
        other,          // reason says what
        system,         // a system call failed: systemError is its errno
        folder,         // a folder stands where the file belongs
        notRegularFile, // a named pipe, socket or device stands where the file belongs
        danglingLink,   // a symbolic link to nothing stands where the file belongs
    };

    FileFailure(QString path, QString reason, Cause cause = Cause::other, int systemError = 0)
        : path(std::move(path)), reason(std::move(reason)), cause(cause), systemError(systemError) {}
    // A failed system call, with the system's text for `error` (an errno value).
    static FileFailure fromSystemError(QString path, int error);

    QString description() const override { return path + QStringLiteral(": ") + reason; }

    QString path;
    QString reason;
    Cause cause = Cause::other;
    int systemError = 0;
};

} // namespace zorvik
