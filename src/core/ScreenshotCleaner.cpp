// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ScreenshotCleaner.h"

#include "core/ScreenshotFileFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

namespace zorvik {

namespace fs = std::filesystem;

QUrl standardizedFileUrl(const QUrl& url) {
    const QString path = url.toLocalFile();
    if (path.isEmpty())
        return url;
    return QUrl::fromLocalFile(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

namespace {

// The modification time is compared with this much allowance, so that a file exactly `age` old is
// included even after the round trip of its time through a coarser clock.
constexpr qint64 cutoffAllowanceMs = 1;

// A pattern that does not compile is a programming error, found the first time it is used.
QRegularExpression compiledPattern(const QString& pattern) {
    // The pattern is anchored over the whole name: `$` alone would also accept a name that ends in
    // a line feed right after the extension.
    QRegularExpression expression(QRegularExpression::anchoredPattern(pattern),
                                  QRegularExpression::CaseInsensitiveOption);
    if (!expression.isValid())
        qFatal("Screenshot name pattern does not compile: %s", qPrintable(expression.errorString()));
    return expression;
}

const QRegularExpression& screenshotPattern() {
    static const QRegularExpression pattern = compiledPattern(QStringLiteral(
        R"(^(?:Screenshot|Screen Shot) [0-9]{4}-[0-9]{2}-[0-9]{2} at [0-9]{1,2}\.[0-9]{2}\.[0-9]{2})"
        R"((?:[ ]|\x{202F})?(?:AM|PM)?(?: \([0-9]+\))?\.(?:png|jpe?g|heic)$)"));
    return pattern;
}

const QRegularExpression& screenRecordingPattern() {
    static const QRegularExpression pattern = compiledPattern(
        QStringLiteral(R"(^Screen Recording [0-9]{4}-[0-9]{2}-[0-9]{2} at [0-9]{1,2}\.[0-9]{2}\.[0-9]{2})"
                       R"((?:[ ]|\x{202F})?(?:AM|PM)?(?: \([0-9]+\))?\.mov$)"));
    return pattern;
}

fs::path fsPath(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

QString qPath(const fs::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

QString errorText(const std::error_code& error) {
    return QString::fromStdString(error.message());
}

// What the clean-up looks at, read without following a symbolic link.
struct FileAttributes {
    fs::file_type type = fs::file_type::none;
    bool hidden = false;
    qint64 size = 0; // 0 when unavailable
    std::optional<QDateTime> modificationDate;

    bool isPlainFile() const { return type == fs::file_type::regular && !hidden; }
};

// Throws a ScreenshotFileFailure when not even the type can be read.
FileAttributes readAttributes(const QString& path) {
    const fs::path file = fsPath(path);
    std::error_code error;
    const fs::file_status status = fs::symlink_status(file, error);
    if (error)
        throw ScreenshotFileFailure(path, errorText(error));
    FileAttributes attributes;
    attributes.type = status.type();
    attributes.hidden = QFileInfo(path).fileName().startsWith(QLatin1Char('.'));
    // Size and date of a link would be its target's; a link is never moved, so they are not read.
    if (attributes.type != fs::file_type::regular)
        return attributes;
    const std::uintmax_t size = fs::file_size(file, error);
    if (!error)
        attributes.size = qint64(size);
    const fs::file_time_type modified = fs::last_write_time(file, error);
    if (!error) {
        const auto sinceEpoch = std::chrono::file_clock::to_sys(modified).time_since_epoch();
        // Whole milliseconds, rounded down, as a QDateTime holds them.
        const qint64 ms = std::chrono::floor<std::chrono::milliseconds>(sinceEpoch).count();
        attributes.modificationDate = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    }
    return attributes;
}

bool isOldEnough(const QDateTime& modified, const QDateTime& cutoff) {
    return modified <= cutoff.addMSecs(cutoffAllowanceMs);
}

QDateTime cutoffFor(ScreenshotAge age, const QDateTime& now) {
    return now.addSecs(-screenshotAgeInterval(age));
}

} // namespace

std::optional<ScreenshotKind> ScreenshotCleaner::recognizedKind(const QString& fileName) const {
    if (screenshotPattern().match(fileName).hasMatch())
        return ScreenshotKind::screenshot;
    if (screenRecordingPattern().match(fileName).hasMatch())
        return ScreenshotKind::screenRecording;
    return std::nullopt;
}

ScreenshotCleanupPlan ScreenshotCleaner::makePlan(const QUrl& folder, ScreenshotAge age,
                                                  const QDateTime& now) const {
    const QUrl standardized = standardizedFileUrl(folder);
    const QString folderPath = standardized.toLocalFile();
    const QDateTime cutoff = cutoffFor(age, now);

    // One level only; a directory iterator lists hidden entries and never descends or follows links.
    std::error_code listError;
    fs::directory_iterator entry(fsPath(folderPath), listError);
    if (listError)
        throw ScreenshotFileFailure(folderPath, errorText(listError));

    QList<ScreenshotCleanupItem> items;
    for (fs::directory_iterator end; entry != end; entry.increment(listError)) {
        const QString path = qPath(entry->path());
        FileAttributes attributes;
        try {
            attributes = readAttributes(path);
        } catch (const ScreenshotFileFailure&) {
            continue; // gone or unreadable since it was listed
        }
        if (!attributes.isPlainFile())
            continue;
        const std::optional<ScreenshotKind> kind = recognizedKind(QFileInfo(path).fileName());
        if (!kind || !attributes.modificationDate || !isOldEnough(*attributes.modificationDate, cutoff))
            continue;
        items.append({QUrl::fromLocalFile(path), *kind, attributes.size, *attributes.modificationDate});
    }
    if (listError)
        throw ScreenshotFileFailure(folderPath, errorText(listError));

    std::stable_sort(items.begin(), items.end(),
                     [](const ScreenshotCleanupItem& a, const ScreenshotCleanupItem& b) {
                         return a.modificationDate < b.modificationDate;
                     });
    return {standardized, age, now, items};
}

ScreenshotCleanupResult ScreenshotCleaner::recycle(const ScreenshotCleanupPlan& plan,
                                                   ScreenshotRecycling& recycler,
                                                   const QDateTime& now) const {
    const QDateTime cutoff = cutoffFor(plan.age, now);
    ScreenshotCleanupResult result;
    const auto fail = [&result](const QUrl& url, const QString& reason) {
        result.failures.append({url, reason});
    };

    for (const ScreenshotCleanupItem& item : plan.items) {
        const QUrl standardizedItem = standardizedFileUrl(item.url);
        const QString path = standardizedItem.toLocalFile();
        const QUrl parent = QUrl::fromLocalFile(QFileInfo(path).path());
        if (!item.url.isLocalFile() || parent != plan.folder) {
            fail(item.url, reasonOutsideFolder);
            continue;
        }
        std::error_code existsError;
        if (!fs::exists(fsPath(path), existsError)) {
            fail(item.url, reasonDisappeared);
            continue;
        }
        FileAttributes attributes;
        try {
            attributes = readAttributes(path);
        } catch (const ScreenshotFileFailure& failure) {
            fail(item.url, reasonCouldNotMovePrefix + failure.description());
            continue;
        }
        // The kind is checked against the previewed name: a renamed file is not at this path any more.
        const bool unchanged = attributes.isPlainFile() &&
                               recognizedKind(QFileInfo(path).fileName()) == item.kind &&
                               attributes.size == item.size && attributes.modificationDate &&
                               *attributes.modificationDate == item.modificationDate &&
                               isOldEnough(*attributes.modificationDate, cutoff);
        if (!unchanged) {
            fail(item.url, reasonChanged);
            continue;
        }
        try {
            recycler.recycle(item.url);
            result.recycled.append(item.url);
        } catch (const Failure& failure) {
            fail(item.url, reasonCouldNotMovePrefix + failure.description());
        }
    }
    return result;
}

} // namespace zorvik
