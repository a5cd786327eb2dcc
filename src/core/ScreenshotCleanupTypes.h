// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <array>
#include <optional>

namespace zorvik {

// How old a screenshot must be before the clean-up offers to move it; the value is in days.
enum class ScreenshotAge { oneDay = 1, threeDays = 3, sevenDays = 7, fourteenDays = 14, thirtyDays = 30 };

inline constexpr std::array<ScreenshotAge, 5> allScreenshotAges{
    ScreenshotAge::oneDay, ScreenshotAge::threeDays, ScreenshotAge::sevenDays, ScreenshotAge::fourteenDays,
    ScreenshotAge::thirtyDays};

constexpr int screenshotAgeDays(ScreenshotAge age) {
    return static_cast<int>(age);
}
// The age in seconds.
constexpr qint64 screenshotAgeInterval(ScreenshotAge age) {
    return qint64(screenshotAgeDays(age)) * 86400;
}
// "1 day", "3 days", …
inline QString screenshotAgeTitle(ScreenshotAge age) {
    const int days = screenshotAgeDays(age);
    return days == 1 ? QStringLiteral("1 day") : QString::number(days) + QStringLiteral(" days");
}
// Only the five offered numbers of days name an age.
constexpr std::optional<ScreenshotAge> screenshotAgeFromDays(int days) {
    for (const ScreenshotAge age : allScreenshotAges)
        if (screenshotAgeDays(age) == days)
            return age;
    return std::nullopt;
}

enum class ScreenshotKind { screenshot, screenRecording };

// One file the preview found. The size is 0 when it could not be read.
struct ScreenshotCleanupItem {
    QUrl url;
    ScreenshotKind kind = ScreenshotKind::screenshot;
    qint64 size = 0;
    QDateTime modificationDate;

    bool operator==(const ScreenshotCleanupItem&) const = default;
};

// What a preview would move: matching files of one folder, oldest first.
struct ScreenshotCleanupPlan {
    QUrl folder;
    ScreenshotAge age = ScreenshotAge::oneDay;
    QDateTime scannedAt;
    QList<ScreenshotCleanupItem> items;

    qsizetype count() const { return items.size(); }
    qint64 totalSize() const {
        qint64 total = 0;
        for (const ScreenshotCleanupItem& item : items)
            total += item.size;
        return total;
    }
    bool operator==(const ScreenshotCleanupPlan&) const = default;
};

// A planned file that was not moved, and why.
struct ScreenshotCleanupFailure {
    QUrl url;
    QString reason;

    bool operator==(const ScreenshotCleanupFailure&) const = default;
};

// What a confirmed move did, both lists in plan order.
struct ScreenshotCleanupResult {
    QList<QUrl> recycled;
    QList<ScreenshotCleanupFailure> failures;

    bool operator==(const ScreenshotCleanupResult&) const = default;
};

// A local file URL made absolute, with "." and ".." and doubled or trailing slashes removed. Symbolic
// links are not resolved, so the folder keeps the name the user knows it by.
QUrl standardizedFileUrl(const QUrl& url);

} // namespace zorvik
