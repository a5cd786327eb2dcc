// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ScreenshotCleanupTypes.h"
#include "core/ScreenshotRecycling.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

namespace zorvik {

// Finds old screenshots and screen recordings in one folder and moves them to the trash in two
// steps: makePlan() previews what would go, recycle() re-checks every planned file and moves only
// those that are still exactly what the preview showed. Files are recognised by the names the
// screenshot tool gives them; subfolders, hidden files and symbolic links are never touched, and
// nothing is deleted outright. Stateless.
class ScreenshotCleaner {
public:
    static inline const QString reasonOutsideFolder =
        QStringLiteral("File is no longer in the authorized folder.");
    static inline const QString reasonDisappeared =
        QStringLiteral("File disappeared after preview and was not moved.");
    static inline const QString reasonChanged =
        QStringLiteral("File changed after preview and was not moved.");
    // Followed by the failure's text.
    static inline const QString reasonCouldNotMovePrefix = QStringLiteral("Could not move to Trash: ");

    // Which pattern the whole file name (the last path component) matches, ignoring case.
    std::optional<ScreenshotKind> recognizedKind(const QString& fileName) const;

    // The folder's direct entries that are regular, visible, recognised files modified no later than
    // `age` before `now` (with a millisecond of allowance), oldest first; equal dates keep listing
    // order. Throws a ScreenshotFileFailure when the folder cannot be listed.
    ScreenshotCleanupPlan makePlan(const QUrl& folder, ScreenshotAge age, const QDateTime& now) const;

    // Moves every planned file that is still in the plan's folder, unchanged and old enough at `now`
    // (the time of the move, not of the preview). Every other file gets a failure with its reason;
    // the rest are still processed, so this never fails as a whole.
    ScreenshotCleanupResult recycle(const ScreenshotCleanupPlan& plan, ScreenshotRecycling& recycler,
                                    const QDateTime& now) const;
};

} // namespace zorvik
