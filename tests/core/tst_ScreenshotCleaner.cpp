// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ScreenshotCleaner.h"
#include "core/ScreenshotFileFailure.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>

using namespace zorvik;
namespace fs = std::filesystem;

namespace {

// The preview and the move run at fixed instants; the files get their modification times from it.
const QDateTime now(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);
// oneDayBefore lies exactly 86400 s before now, which is the interval of ScreenshotAge::oneDay, so
// it is the cutoff that the one-day plans are measured against.
const QDateTime oneDayBefore = now.addSecs(-86400);

// shotA uses a plain space before AM. shotB uses the "Screen Shot" prefix with 24-hour time. The
// recording puts U+202F before AM. recognizedKind_data shows that all three are recognised.
const QString shotA = QStringLiteral("Screenshot 2024-05-01 at 9.41.07 AM.png");
const QString shotB = QStringLiteral("Screen Shot 2020-01-01 at 21.05.33.jpg");
const QString recording = QStringLiteral("Screen Recording 2024-05-01 at 10.00.00\u202FAM.mov");

// QFile::encodeName gives the local 8-bit bytes Qt itself would use, so std::filesystem reaches
// the same file even for names with U+202F.
fs::path fsPath(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

// The milliseconds since the epoch become a system_clock point, and file_clock::from_sys converts
// that for last_write_time. Millisecond precision is kept, and the 1 ms rows of planCutoff and
// recycleRechecks depend on it.
void setModified(const QString& path, const QDateTime& when) {
    const auto sys =
        std::chrono::system_clock::time_point(std::chrono::milliseconds(when.toMSecsSinceEpoch()));
    fs::last_write_time(fsPath(path), std::chrono::file_clock::from_sys(sys));
}

// The modification time is set only after writing and closing, so the write cannot overwrite it. A
// short write ends the whole run through qFatal. The default "png" content is 3 bytes, matching
// the size 3 given to items in recycleRefusesFilesOutsideTheFolder.
QString writeFile(const QString& path, const QDateTime& modified, const QByteArray& content = "png") {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    file.close();
    setModified(path, modified);
    return path;
}

// Throws ScreenshotFileFailure with "Permission denied" for URLs listed in failing. Otherwise it
// only appends the URL to recycled in call order and moves nothing on disk.
class FakeRecycler final : public ScreenshotRecycling {
public:
    void recycle(const QUrl& url) override {
        if (failing.contains(url))
            throw ScreenshotFileFailure(url.toLocalFile(), QStringLiteral("Permission denied"));
        recycled.append(url);
    }
    QList<QUrl> failing;
    QList<QUrl> recycled;
};

QUrl fileUrl(const QString& path) {
    return QUrl::fromLocalFile(path);
}

} // namespace

// dir_ lives as long as the test object. Each test function and each data row therefore shares one
// temporary directory, which init empties.
class TestScreenshotCleaner : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString folder_;
    ScreenshotCleaner cleaner_;

    QString at(const QString& name) const { return folder_ + QLatin1Char('/') + name; }

private Q_SLOTS:
    // Qt calls init before every test function and before every data row. Removing and recreating
    // Desktop gives each case an empty folder.
    void init() {
        QVERIFY(dir_.isValid());
        folder_ = dir_.path() + QStringLiteral("/Desktop");
        QDir(folder_).removeRecursively();
        QVERIFY(QDir().mkpath(folder_));
    }

    // -1 stands for no kind. The rows show how names are matched: the prefix ignores case, and an
    // optional " (n)" counter is allowed. png, jpg, jpeg and HEIC are screenshots, and only mov is
    // a recording. The AM/PM separator may be a space or U+202F but not U+00A0 or two spaces.
    // Seconds are required, and the name must match in full, with no leading space, trailing text
    // or line feed.
    void recognizedKind_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind"); // -1: not recognised
        const int shot = int(ScreenshotKind::screenshot);
        const int rec = int(ScreenshotKind::screenRecording);
        QTest::newRow("screenshot AM") << shotA << shot;
        QTest::newRow("old name, 24 hours") << shotB << shot;
        QTest::newRow("any case, counter")
            << QStringLiteral("screenshot 2024-05-01 at 9.41.07 pm (2).HEIC") << shot;
        QTest::newRow("narrow no-break space")
            << QStringLiteral("Screenshot 2024-05-01 at 9.41.07\u202FPM.jpeg") << shot;
        QTest::newRow("recording") << recording << rec;
        QTest::newRow("recording, upper case")
            << QStringLiteral("SCREEN RECORDING 2024-05-01 AT 10.00.00.MOV") << rec;
        QTest::newRow("gif") << QStringLiteral("Screenshot 2024-05-01 at 9.41.07 AM.gif") << -1;
        QTest::newRow("recording as mp4")
            << QStringLiteral("Screen Recording 2024-05-01 at 10.00.00 AM.mp4") << -1;
        QTest::newRow("screenshot as mov")
            << QStringLiteral("Screenshot 2024-05-01 at 10.00.00 AM.mov") << -1;
        QTest::newRow("recording as png")
            << QStringLiteral("Screen Recording 2024-05-01 at 10.00.00 AM.png") << -1;
        QTest::newRow("no seconds") << QStringLiteral("Screenshot 2024-05-01 at 9.41 AM.png") << -1;
        QTest::newRow("leading space") << QStringLiteral(" Screenshot 2024-05-01 at 9.41.07 AM.png") << -1;
        QTest::newRow("text before extension")
            << QStringLiteral("Screenshot 2024-05-01 at 9.41.07 AM copy.png") << -1;
        QTest::newRow("line feed after extension")
            << QStringLiteral("Screenshot 2024-05-01 at 9.41.07 AM.png\n") << -1;
        QTest::newRow("no-break space")
            << QStringLiteral("Screenshot 2024-05-01 at 9.41.07\u00A0AM.png") << -1;
        QTest::newRow("two spaces") << QStringLiteral("Screenshot 2024-05-01 at 9.41.07  AM.png") << -1;
        QTest::newRow("empty") << QString() << -1;
    }
    void recognizedKind() {
        QFETCH(QString, name);
        QFETCH(int, kind);
        const std::optional<ScreenshotKind> found = cleaner_.recognizedKind(name);
        // An absent result maps to -1, so one comparison covers both the recognised and the
        // unrecognised rows.
        QCOMPARE(found ? int(*found) : -1, kind);
    }

    // Only 1, 3, 7, 14 and 30 days are offered. The interval is days × 86400, e.g. 3 × 86400 =
    // 259200. Only one day takes the singular title.
    void ages_data() {
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<QString>("title");
        QTest::newRow("1") << 1 << true << qint64(86400) << QStringLiteral("1 day");
        QTest::newRow("3") << 3 << true << qint64(259200) << QStringLiteral("3 days");
        QTest::newRow("7") << 7 << true << qint64(604800) << QStringLiteral("7 days");
        QTest::newRow("14") << 14 << true << qint64(1209600) << QStringLiteral("14 days");
        QTest::newRow("30") << 30 << true << qint64(2592000) << QStringLiteral("30 days");
        QTest::newRow("0") << 0 << false << qint64(0) << QString();
        QTest::newRow("2") << 2 << false << qint64(0) << QString();
        QTest::newRow("31") << 31 << false << qint64(0) << QString();
        QTest::newRow("-1") << -1 << false << qint64(0) << QString();
    }
    void ages() {
        QFETCH(int, days);
        QFETCH(bool, offered);
        QFETCH(qint64, interval);
        QFETCH(QString, title);
        const std::optional<ScreenshotAge> age = screenshotAgeFromDays(days);
        QCOMPARE(age.has_value(), offered);
        // For days that are not offered, only the absence of a ScreenshotAge is checked.
        if (!age)
            return;
        QCOMPARE(screenshotAgeDays(*age), days);
        QCOMPARE(screenshotAgeInterval(*age), interval);
        QCOMPARE(screenshotAgeTitle(*age), title);
    }
    void agesInOfferedOrder() {
        QList<int> days;
        // allScreenshotAges is iterated in its declared order, which must be ascending.
        for (const ScreenshotAge age : allScreenshotAges)
            days.append(screenshotAgeDays(age));
        QCOMPARE(days, (QList<int>{1, 3, 7, 14, 30}));
    }

    // Only direct, visible, regular files with a recognised name that are old enough.
    void planSkipsEverythingElse() {
        // This is 25 hours before now, an hour past the one-day cutoff.
        const QDateTime old = oneDayBefore.addSecs(-3600);
        // Content lengths 5 and 10 become the item sizes, totalling 15.
        writeFile(at(shotA), old, "12345");
        // A minute older than shotA, so the recording comes first in the oldest-first plan.
        writeFile(at(recording), old.addSecs(-60), "1234567890");
        writeFile(at(QStringLiteral("notes.txt")), old);
        // A leading dot makes the file hidden, so it is skipped even though the rest of the name
        // matches.
        writeFile(at(QStringLiteral(".Screenshot 2024-05-01 at 9.41.07 AM.png")), old);
        writeFile(at(QStringLiteral("Screenshot 2024-05-02 at 9.41.07 AM.png")),
                  now.addSecs(-3600)); // too young
        QVERIFY(QDir(folder_).mkpath(QStringLiteral("sub")));
        // Lies in a subfolder, and only direct entries of the folder are planned.
        writeFile(at(QStringLiteral("sub/Screenshot 2024-05-03 at 9.41.07 AM.png")), old);
        QVERIFY(QDir(folder_).mkpath(QStringLiteral("Screenshot 2024-05-04 at 9.41.07 AM.png"))); // a folder
        // A link whose target is a real, old screenshot is still left out, because links are not
        // regular files.
        QVERIFY(QFile::link(at(shotA), at(QStringLiteral("Screenshot 2024-05-05 at 9.41.07 AM.png"))));
        QVERIFY(QFile::link(at(QStringLiteral("gone.png")),
                            at(QStringLiteral("Screenshot 2024-05-06 at 9.41.07 AM.png"))));
        // A named pipe with a screenshot name and mode 0600. mkfifo returns 0 on success.
        QCOMPARE(
            ::mkfifo(
                QFile::encodeName(at(QStringLiteral("Screenshot 2024-05-07 at 9.41.07 AM.png"))).constData(),
                0600),
            0);

        // The folder given in an untidy form comes back standardized.
        const ScreenshotCleanupPlan plan = cleaner_.makePlan(
            fileUrl(dir_.path() + QStringLiteral("/./Desktop/")), ScreenshotAge::oneDay, now);

        // The "/./Desktop/" form comes back as folder_, without the dot segment or trailing slash.
        QCOMPARE(plan.folder, fileUrl(folder_));
        QCOMPARE(plan.age, ScreenshotAge::oneDay);
        QCOMPARE(plan.scannedAt, now);
        // Each item holds the URL, kind, size in bytes and modification time, oldest first.
        const QList<ScreenshotCleanupItem> expected{
            {fileUrl(at(recording)), ScreenshotKind::screenRecording, 10, old.addSecs(-60)},
            {fileUrl(at(shotA)), ScreenshotKind::screenshot, 5, old},
        };
        // The sizes are compared first so that a wrong item count is reported plainly before the
        // whole-list check.
        QCOMPARE(plan.items.size(), expected.size());
        QVERIFY(plan.items == expected);
        QCOMPARE(plan.count(), 2);
        QCOMPARE(plan.totalSize(), qint64(15));
    }

    // msAfterCutoff shifts the modification time from now minus the interval, and positive means
    // younger. Offsets of 0 and 1 ms are still included but 2 ms is not. For example, with oneDay
    // a time of now − 86400 s + 1 ms is planned and + 2 ms is not.
    void planCutoff_data() {
        QTest::addColumn<ScreenshotAge>("age");
        QTest::addColumn<qint64>("msAfterCutoff");
        QTest::addColumn<bool>("included");
        QTest::newRow("exactly one day") << ScreenshotAge::oneDay << qint64(0) << true;
        QTest::newRow("one ms inside the allowance") << ScreenshotAge::oneDay << qint64(1) << true;
        QTest::newRow("two ms past the cutoff") << ScreenshotAge::oneDay << qint64(2) << false;
        QTest::newRow("one second too young") << ScreenshotAge::oneDay << qint64(1000) << false;
        QTest::newRow("one second older") << ScreenshotAge::oneDay << qint64(-1000) << true;
        QTest::newRow("thirty days, exactly") << ScreenshotAge::thirtyDays << qint64(0) << true;
        QTest::newRow("thirty days less a second") << ScreenshotAge::thirtyDays << qint64(1000) << false;
    }
    void planCutoff() {
        QFETCH(ScreenshotAge, age);
        QFETCH(qint64, msAfterCutoff);
        QFETCH(bool, included);
        // The negative interval gives the cutoff, e.g. 2592000 s back for thirtyDays.
        writeFile(at(shotA), now.addSecs(-screenshotAgeInterval(age)).addMSecs(msAfterCutoff));
        QCOMPARE(cleaner_.makePlan(fileUrl(folder_), age, now).count(), included ? 1 : 0);
    }

    // Oldest first; files of the same age stay in the order the folder lists them.
    void planSortIsStable() {
        // Two days old, well past the one-day cutoff.
        const QDateTime old = oneDayBefore.addDays(-1);
        const QStringList names{QStringLiteral("Screenshot 2024-05-01 at 1.00.00.png"),
                                QStringLiteral("Screenshot 2024-05-01 at 2.00.00.png"),
                                QStringLiteral("Screenshot 2024-05-01 at 3.00.00.png"),
                                QStringLiteral("Screenshot 2024-05-01 at 4.00.00.png"),
                                QStringLiteral("Screenshot 2024-05-01 at 5.00.00.png")};
        for (const QString& name : names)
            writeFile(at(name), old);
        // Rewriting truncates the file and sets its time again, making names[2] 10 s older than
        // the other four.
        writeFile(at(names[2]), old.addSecs(-10)); // the oldest, whatever its place in the listing

        // The expected order comes from the real directory listing, not the names. The test relies
        // on the cleaner listing the folder in the same order that std::filesystem does.
        QList<QUrl> listed;
        for (const fs::directory_entry& entry : fs::directory_iterator(fsPath(folder_)))
            listed.append(fileUrl(QFile::decodeName(QByteArray::fromStdString(entry.path().native()))));
        // The oldest file goes first, then the others in listing order. A plan matching this shows
        // that equal times keep their listing order.
        QList<QUrl> expected{fileUrl(at(names[2]))};
        for (const QUrl& url : listed)
            if (url != expected.first())
                expected.append(url);

        QList<QUrl> planned;
        for (const ScreenshotCleanupItem& item :
             cleaner_.makePlan(fileUrl(folder_), ScreenshotAge::oneDay, now).items)
            planned.append(item.url);
        QCOMPARE(planned, expected);
    }

    void emptyFolder() {
        FakeRecycler recycler;
        const ScreenshotCleanupPlan plan = cleaner_.makePlan(fileUrl(folder_), ScreenshotAge::sevenDays, now);
        QCOMPARE(plan.count(), 0);
        QCOMPARE(plan.totalSize(), qint64(0));
        // An empty plan yields a result equal to a default-constructed one: nothing recycled and
        // no failures.
        QVERIFY(cleaner_.recycle(plan, recycler, now) == ScreenshotCleanupResult{});
    }

    void unlistableFolder_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        // The reasons are the standard ENOENT and ENOTDIR texts. The failure's path is the local
        // path of the given URL.
        QTest::newRow("missing") << QStringLiteral("missing") << QStringLiteral("No such file or directory");
        QTest::newRow("a file") << QStringLiteral("file") << QStringLiteral("Not a directory");
    }
    void unlistableFolder() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        // Written for every row so that the "a file" row finds a regular file. The "missing" row
        // names something never created.
        writeFile(at(QStringLiteral("file")), now);
        try {
            cleaner_.makePlan(fileUrl(at(name)), ScreenshotAge::oneDay, now);
            // Reached only if makePlan returns instead of throwing.
            QFAIL("a folder that cannot be listed gives no plan");
        } catch (const ScreenshotFileFailure& failure) {
            QCOMPARE(failure.path, at(name));
            QCOMPARE(failure.reason, reason);
        }
    }

    void recycleMovesWhatIsUnchanged() {
        // Five and ten seconds past the cutoff, so the recording is planned first.
        writeFile(at(shotA), oneDayBefore.addSecs(-5));
        writeFile(at(recording), oneDayBefore.addSecs(-10));
        const ScreenshotCleanupPlan plan = cleaner_.makePlan(fileUrl(folder_), ScreenshotAge::oneDay, now);
        FakeRecycler recycler;
        // Much later, the files are still old enough: the move's own time counts.
        const ScreenshotCleanupResult result = cleaner_.recycle(plan, recycler, now.addDays(10));
        const QList<QUrl> inPlanOrder{fileUrl(at(recording)), fileUrl(at(shotA))};
        // Both the returned result and the recycler's own record follow plan order.
        QCOMPARE(result.recycled, inPlanOrder);
        QCOMPARE(recycler.recycled, inPlanOrder);
        QVERIFY(result.failures.isEmpty());
    }

    // One of two planned files changes between preview and move; the other is still moved.
    void recycleRechecks_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reason");
        const QString changed = ScreenshotCleaner::reasonChanged;
        const QString disappeared = ScreenshotCleaner::reasonDisappeared;
        QTest::newRow("size") << QStringLiteral("size") << changed;
        QTest::newRow("date") << QStringLiteral("date") << changed;
        QTest::newRow("date by one ms") << QStringLiteral("date+1ms") << changed;
        QTest::newRow("renamed") << QStringLiteral("rename") << disappeared;
        QTest::newRow("deleted") << QStringLiteral("delete") << disappeared;
        QTest::newRow("replaced by a link to a file") << QStringLiteral("link") << changed;
        QTest::newRow("replaced by a dangling link") << QStringLiteral("dangling") << disappeared;
        QTest::newRow("replaced by a folder") << QStringLiteral("folder") << changed;
        QTest::newRow("planned as another kind") << QStringLiteral("kind") << changed;
        QTest::newRow("too young at the move") << QStringLiteral("clock") << changed;
        QTest::newRow("recycler fails")
            << QStringLiteral("recycler")
            << ScreenshotCleaner::reasonCouldNotMovePrefix + QStringLiteral("%1: Permission denied");
    }
    void recycleRechecks() {
        QFETCH(QString, change);
        QFETCH(QString, reason);
        // The target is 5 s past the cutoff and other is 10 s past it, so the plan is [other,
        // target] and items[1] is the target.
        const QString target = writeFile(at(shotA), oneDayBefore.addSecs(-5), "12345");
        const QString other = writeFile(at(shotB), oneDayBefore.addSecs(-10));
        ScreenshotCleanupPlan plan = cleaner_.makePlan(fileUrl(folder_), ScreenshotAge::oneDay, now);
        QCOMPARE(plan.count(), 2);
        QDateTime moveTime = now;
        FakeRecycler recycler;

        if (change == QLatin1String("size")) {
            // The same time is set again after the rewrite, so only the size, 6 instead of 5
            // bytes, differs from the plan.
            writeFile(target, oneDayBefore.addSecs(-5), "123456"); // same date, one byte more
        } else if (change == QLatin1String("date")) {
            // One second older is still old enough, but it differs from the planned time, which is
            // enough to count as changed.
            setModified(target, oneDayBefore.addSecs(-6));
        } else if (change == QLatin1String("date+1ms")) {
            // A 1 ms difference already counts as changed, so times are compared to the
            // millisecond.
            setModified(target, oneDayBefore.addSecs(-5).addMSecs(1));
        } else if (change == QLatin1String("rename")) {
            // The new name is still recognised, but nothing is left at the planned URL.
            QVERIFY(QFile::rename(target, at(QStringLiteral("Screenshot 2024-05-01 at 9.41.07 AM (2).png"))));
        } else if (change == QLatin1String("delete")) {
            QVERIFY(QFile::remove(target));
        } else if (change == QLatin1String("link") || change == QLatin1String("dangling")) {
            // elsewhere has exactly the target's size and time. The "link" row still fails as
            // changed, so a link is refused even when what it points to matches.
            const QString elsewhere =
                writeFile(dir_.path() + QStringLiteral("/elsewhere.png"), oneDayBefore.addSecs(-5), "12345");
            QVERIFY(QFile::remove(target));
            QVERIFY(QFile::link(
                change == QLatin1String("link") ? elsewhere : dir_.path() + QStringLiteral("/gone"), target));
        } else if (change == QLatin1String("folder")) {
            QVERIFY(QFile::remove(target));
            // A folder now stands at the planned path, which counts as changed rather than
            // disappeared.
            QVERIFY(QDir().mkpath(target));
        } else if (change == QLatin1String("kind")) {
            // Only the plan is edited; on disk the name still reads as a screenshot, so the kinds
            // no longer agree.
            plan.items[1].kind = ScreenshotKind::screenRecording;
        } else if (change == QLatin1String("clock")) {
            // The cutoff moves 7 s earlier, to oneDayBefore − 7 s. The target at −5 s is now too
            // young, while other at −10 s still qualifies.
            moveTime = now.addSecs(-7); // the clock went back since the preview
        } else if (change == QLatin1String("recycler")) {
            recycler.failing.append(fileUrl(target));
            // The reason becomes the prefix, then the target path, then ": Permission denied".
            reason = reason.arg(target);
        }

        QCOMPARE(plan.items[1].url, fileUrl(target));
        const ScreenshotCleanupResult result = cleaner_.recycle(plan, recycler, moveTime);
        // The target's failure does not stop the other planned file from being recycled.
        QCOMPARE(result.recycled, QList<QUrl>{fileUrl(other)});
        QCOMPARE(result.failures.size(), 1);
        QCOMPARE(result.failures[0].url, fileUrl(target));
        QCOMPARE(result.failures[0].reason, reason);
        QCOMPARE(recycler.recycled, QList<QUrl>{fileUrl(other)});
    }

    // A plan naming files outside its folder moves none of them, even when they are real screenshots.
    void recycleRefusesFilesOutsideTheFolder() {
        const QDateTime old = oneDayBefore.addDays(-1);
        QVERIFY(QDir(folder_).mkpath(QStringLiteral("sub")));
        // Lies in the temporary directory, the parent of the Desktop folder.
        const QString outside = writeFile(dir_.path() + QLatin1Char('/') + shotA, old);
        const QString inSub = writeFile(at(QStringLiteral("sub/") + shotA), old);
        const QString inside = writeFile(at(shotA), old);
        ScreenshotCleanupPlan plan;
        plan.folder = fileUrl(folder_);
        plan.scannedAt = now;
        // The three paths are the parent folder, the subfolder, and folder/../shotA, which leads
        // to outside. The size 3 matches writeFile's default content.
        for (const QString& path : {outside, inSub, folder_ + QStringLiteral("/../") + shotA})
            plan.items.append({fileUrl(path), ScreenshotKind::screenshot, 3, old});
        // A non-local URL is refused as outside the folder too.
        plan.items.append(
            {QUrl(QStringLiteral("https://example.com/") + shotA), ScreenshotKind::screenshot, 3, old});
        plan.items.append(
            {fileUrl(folder_ + QStringLiteral("/sub/../") + shotA), ScreenshotKind::screenshot, 3, old});

        FakeRecycler recycler;
        const ScreenshotCleanupResult result = cleaner_.recycle(plan, recycler, now);
        // The first four items fail, and their failures appear in plan order.
        QCOMPARE(result.failures.size(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(result.failures[i].url, plan.items[i].url);
            QCOMPARE(result.failures[i].reason, ScreenshotCleaner::reasonOutsideFolder);
        }
        // A path that only takes a detour through a subfolder still names a file of the folder.
        QCOMPARE(result.recycled, QList<QUrl>{plan.items[4].url});
        // The file stays because FakeRecycler only records the URL, and the cleaner does not
        // delete files itself.
        QVERIFY(QFile::exists(inside));
    }
};

// Builds main on QCoreApplication. The .moc include is needed because the Q_OBJECT class is
// defined in this .cpp.
QTEST_GUILESS_MAIN(TestScreenshotCleaner)
#include "tst_ScreenshotCleaner.moc"
