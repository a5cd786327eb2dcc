// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ScreenshotCleaner.h"
#include "core/ScreenshotFileFailure.h"
#include "platform/linux/TrashScreenshotRecycler.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <filesystem>

using namespace zorvik;

namespace {

// The name carries a narrow no-break space before AM, so the trash paths and the .trashinfo entry
// must keep non-ASCII characters intact.
const QString shot = QStringLiteral("Screenshot 2024-05-01 at 9.41.07\u202FAM.png");

// Three bytes stand in for a screenshot. A write that fails aborts the whole run through qFatal,
// since a broken setup is not a test result.
void writeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("png") != 3)
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

// Every case runs with its own home, data folder and working directory, so that a file the trash
// code misplaces shows up where the test looks.
class TestTrashScreenshotRecycler : public QObject {
    Q_OBJECT

private:
    // One temporary folder serves the whole run. init empties it before each case instead of
    // making a new one.
    QTemporaryDir dir_;
    QString folder_;
    QString work_;
    QString previousWork_;
    // qgetenv gives a null QByteArray for an unset variable, which is how cleanupTestCase tells
    // "unset" apart from "set to empty".
    QByteArray previousHome_;
    QByteArray previousDataHome_;

private Q_SLOTS:
    // The saved values are taken once, before any case changes the working directory or the
    // environment.
    void initTestCase() {
        previousWork_ = QDir::currentPath();
        previousHome_ = qgetenv("HOME");
        previousDataHome_ = qgetenv("XDG_DATA_HOME");
    }
    // Every leftover entry, hidden trash folders included, is removed first as a folder and
    // otherwise as a file, so no case sees an earlier case's trash.
    void init() {
        QVERIFY(dir_.isValid());
        for (const QString& name :
             QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            QVERIFY(QDir(dir_.path() + QLatin1Char('/') + name).removeRecursively() ||
                    QFile::remove(dir_.path() + QLatin1Char('/') + name));
        folder_ = dir_.path() + QStringLiteral("/Desktop");
        work_ = dir_.path() + QStringLiteral("/work");
        QVERIFY(QDir().mkpath(folder_));
        QVERIFY(QDir().mkpath(work_));
        // Running inside work_ makes any path the recycler resolves against the working directory
        // end up in a folder that the cases check is empty.
        QVERIFY(QDir::setCurrent(work_));
        // HOME points into the temporary folder and home itself exists, but .local/share does not,
        // so the unset row must create the whole trash path.
        qputenv("HOME", QFile::encodeName(dir_.path() + QStringLiteral("/home")));
        QVERIFY(QDir().mkpath(dir_.path() + QStringLiteral("/home")));
    }
    // Each case returns to the starting directory, so none of them is left inside the temporary
    // folder.
    void cleanup() { QVERIFY(QDir::setCurrent(previousWork_)); }
    void cleanupTestCase() {
        // XDG_DATA_HOME is unset again if it was unset at the start, rather than being left set to
        // an empty value.
        qputenv("HOME", previousHome_);
        if (previousDataHome_.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", previousDataHome_);
    }

    // The data folder is made when it is missing; unset, it is ~/.local/share.
    void movesIntoTheHomeTrash_data() {
        QTest::addColumn<QString>("dataHome"); // relative to the temporary folder; empty: unset
        QTest::addColumn<QString>("trash");
        QTest::addColumn<bool>("existsBefore");
        QTest::newRow("existing data folder")
            << QStringLiteral("data") << QStringLiteral("data/Trash") << true;
        QTest::newRow("data folder not there yet")
            << QStringLiteral("not/yet/data") << QStringLiteral("not/yet/data/Trash") << false;
        // With XDG_DATA_HOME unset, the trash must fall back to ~/.local/share/Trash under the
        // HOME set in init.
        QTest::newRow("unset, no ~/.local/share yet")
            << QString() << QStringLiteral("home/.local/share/Trash") << false;
    }
    void movesIntoTheHomeTrash() {
        QFETCH(QString, dataHome);
        QFETCH(QString, trash);
        QFETCH(bool, existsBefore);
        // An empty column means the variable is removed for this row, so the value from an earlier
        // row cannot leak in.
        if (dataHome.isEmpty()) {
            qunsetenv("XDG_DATA_HOME");
        } else {
            const QString absolute = dir_.path() + QLatin1Char('/') + dataHome;
            qputenv("XDG_DATA_HOME", QFile::encodeName(absolute));
            // Only the first row creates the data folder in advance. The others check that the
            // recycler makes it.
            if (existsBefore)
                QVERIFY(QDir().mkpath(absolute));
        }
        const QString file = folder_ + QLatin1Char('/') + shot;
        writeFile(file);

        // A thrown failure becomes a QFAIL with its description, so the row reports why it failed
        // instead of ending on an uncaught exception.
        try {
            TrashScreenshotRecycler().recycle(QUrl::fromLocalFile(file));
        } catch (const ScreenshotFileFailure& failure) {
            QFAIL(qPrintable(failure.description()));
        }

        QVERIFY(!QFile::exists(file));
        const QString trashFolder = dir_.path() + QLatin1Char('/') + trash;
        // The file must sit under files/ with its own name, and a matching .trashinfo under info/
        // must start a [Trash Info] section.
        QVERIFY(QFile::exists(trashFolder + QStringLiteral("/files/") + shot));
        QFile info(trashFolder + QStringLiteral("/info/") + shot + QStringLiteral(".trashinfo"));
        QVERIFY(info.open(QIODevice::ReadOnly));
        QVERIFY(info.readAll().contains("[Trash Info]"));
        // A files folder in work_ would mean the trash path was taken as relative.
        QVERIFY(!QFile::exists(work_ + QStringLiteral("/files")));
    }

    // A relative XDG_DATA_HOME must be refused. The failure names the screenshot as its path and
    // the rejected folder in its reason, the file stays where it was, and nothing is created
    // relative to the working directory.
    void refusesRelativeDataFolder() {
        qputenv("XDG_DATA_HOME", "relative/data");
        const QString file = folder_ + QLatin1Char('/') + shot;
        writeFile(file);
        try {
            TrashScreenshotRecycler().recycle(QUrl::fromLocalFile(file));
            QFAIL("a relative data folder was accepted");
        } catch (const ScreenshotFileFailure& failure) {
            QCOMPARE(failure.path, file);
            QVERIFY2(failure.reason.contains(QStringLiteral("relative/data")), qPrintable(failure.reason));
        }
        QVERIFY(QFile::exists(file));
        QVERIFY(QDir(work_).isEmpty());
    }

    // The file is never written, so recycle must throw, and it must not create any trash folders
    // in work_ while doing so.
    void reportsAFileThatIsNotThere() {
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir_.path() + QStringLiteral("/data")));
        const QString file = folder_ + QLatin1Char('/') + shot;
        QVERIFY_THROWS_EXCEPTION(ScreenshotFileFailure,
                                 TrashScreenshotRecycler().recycle(QUrl::fromLocalFile(file)));
        QVERIFY(QDir(work_).isEmpty());
    }

    // A web URL and a file URL built from a bare file name are both refused, the latter because it
    // holds no absolute path.
    void refusesWhatIsNotALocalFile() {
        QVERIFY_THROWS_EXCEPTION(ScreenshotFileFailure, TrashScreenshotRecycler().recycle(QUrl(
                                                            QStringLiteral("https://example.com/") + shot)));
        QVERIFY_THROWS_EXCEPTION(ScreenshotFileFailure,
                                 TrashScreenshotRecycler().recycle(QUrl::fromLocalFile(shot)));
    }

    // The whole clean-up with the real trash: what was planned and is unchanged ends up there.
    void cleanerMovesPlannedFilesToTheTrash() {
        const QString data = dir_.path() + QStringLiteral("/data");
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
        const QString file = folder_ + QLatin1Char('/') + shot;
        // This second name has a plain space, so it is a different file from shot.
        const QString young = folder_ + QStringLiteral("/Screenshot 2024-05-02 at 9.41.07 AM.png");
        writeFile(file);
        writeFile(young);
        const QDateTime modified = QFileInfo(file).lastModified();
        // The young one is too young by one second.
        std::filesystem::last_write_time(
            QFile::encodeName(young).toStdString(),
            std::filesystem::last_write_time(QFile::encodeName(file).toStdString()) +
                std::chrono::seconds(1));
        // Now is one day and 500 ms after the old file's time. The old file is then 86400.5 s old
        // and the young one 86399.5 s old, so only the first reaches ScreenshotAge::oneDay.
        const QDateTime now = modified.addSecs(86400).addMSecs(500);

        ScreenshotCleaner cleaner;
        const ScreenshotCleanupPlan plan =
            cleaner.makePlan(QUrl::fromLocalFile(folder_), ScreenshotAge::oneDay, now);
        // Only the older file is planned.
        QCOMPARE(plan.count(), 1);
        TrashScreenshotRecycler recycler;
        // The same now is passed again, so the age check while recycling agrees with the plan.
        const ScreenshotCleanupResult result = cleaner.recycle(plan, recycler, now);
        QCOMPARE(result.recycled, QList<QUrl>{QUrl::fromLocalFile(file)});
        QVERIFY(result.failures.isEmpty());
        QVERIFY(QFile::exists(data + QStringLiteral("/Trash/files/") + shot));
        // The young file was never planned, so it is left in place.
        QVERIFY(QFile::exists(young));

        // A second move of the same plan finds nothing left to move.
        const ScreenshotCleanupResult again = cleaner.recycle(plan, recycler, now);
        QVERIFY(again.recycled.isEmpty());
        QCOMPARE(again.failures.size(), 1);
        QCOMPARE(again.failures[0].reason, ScreenshotCleaner::reasonDisappeared);
    }
};

// The GUI-less main is enough, because the trash is reached only through files and environment
// variables.
QTEST_GUILESS_MAIN(TestTrashScreenshotRecycler)
#include "tst_TrashScreenshotRecycler.moc"
