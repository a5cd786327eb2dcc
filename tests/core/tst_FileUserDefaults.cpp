// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/FileFailure.h"
#include "core/FileUserDefaults.h"
#include "core/WorkModesPreferenceMigration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace zorvik;

namespace {
// The domain doubles as the file stem: its values are stored in domain + ".json" inside the folder
// passed to open.
const QString domain = QStringLiteral("com.zorvik.workmodes");

// On a failed open, QVERIFY returns only from this helper. The failure is still recorded, but the
// calling test carries on.
void writeFile(const QString& path, const QByteArray& contents) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

// Handles both a folder tree and a single file, because failedWriteThrowsAndChangesNothing swaps
// one for the other at the same path.
bool removePath(const QString& path) {
    if (QFileInfo(path).isDir())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

// What a change that cannot be stored throws; a missing throw is a failure of the test.
template <typename Change> std::optional<FileFailure> failureOf(Change change) {
    // Only FileFailure is caught. Any other exception escapes and makes the test error out rather
    // than fail.
    try {
        change();
    } catch (const FileFailure& failure) {
        return failure;
    }
    return std::nullopt;
}
} // namespace

class TestFileUserDefaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row is a value that must come back with the same type and content. The data row uses an
    // explicit length so its leading NUL bytes are kept. The integer row is 2^53 + 1, which a
    // double cannot hold exactly. 0.1 + 0.2 survives only if every bit is stored. The last string
    // must come back as a string, not as bytes.
    void everyTypeSurvivesTheFile_data() {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("data") << QVariant(QByteArray("\x00\x01{\"json\":true}\xff", 17));
        QTest::newRow("empty data") << QVariant(QByteArray(""));
        QTest::newRow("true") << QVariant(true);
        QTest::newRow("false") << QVariant(false);
        QTest::newRow("integer beyond 2^53") << QVariant(qlonglong(9007199254740993LL));
        QTest::newRow("negative integer") << QVariant(qlonglong(-42));
        QTest::newRow("double") << QVariant(0.1 + 0.2);
        QTest::newRow("string") << QVariant(QStringLiteral("咖啡廳 \"quoted\"\n"));
        QTest::newRow("string that looks like data") << QVariant(QStringLiteral("AAEC"));
    }

    void everyTypeSurvivesTheFile() {
        QFETCH(QVariant, value);
        QTemporaryDir dir;
        // setObject writes through to the file at once; no save call is made before the object is
        // released.
        FileUserDefaults::open(dir.path(), domain)->setObject(QStringLiteral("k"), value);
        // Nobody holds the object any more: the next open reads the file.
        const auto reread = FileUserDefaults::open(dir.path(), domain);
        QVERIFY(!reread->loadError());
        // The metaType is compared first to catch a value that compares equal after conversion but
        // comes back as a different type, such as a qlonglong read back as a double.
        QCOMPARE(reread->object(QStringLiteral("k")).metaType(), value.metaType());
        QCOMPARE(reread->object(QStringLiteral("k")), value);
    }

    // Typed readers return nullopt on a type mismatch instead of converting: the string "{}" is
    // not data, and the integer 3 is not a bool.
    void typedReadersTellDataFromString() {
        QTemporaryDir dir;
        auto defaults = FileUserDefaults::open(dir.path(), QStringLiteral("d"));
        defaults->setString(QStringLiteral("preset"), QStringLiteral("{}"));
        QVERIFY(!defaults->data(QStringLiteral("preset")));
        QCOMPARE(defaults->string(QStringLiteral("preset")), std::optional<QString>(QStringLiteral("{}")));
        defaults->setInteger(QStringLiteral("n"), 3);
        QVERIFY(!defaults->boolValue(QStringLiteral("n")));
        QCOMPARE(defaults->integer(QStringLiteral("n")), std::optional<qint64>(3));
        defaults->removeObject(QStringLiteral("n"));
        QVERIFY(!defaults->contains(QStringLiteral("n")));
        // Dropping the only holder makes the next open read the file, which proves that
        // removeObject was stored and not just forgotten in memory.
        defaults.reset();
        const auto reread = FileUserDefaults::open(dir.path(), QStringLiteral("d"));
        QVERIFY(!reread->contains(QStringLiteral("n")));
        QVERIFY(reread->contains(QStringLiteral("preset")));
    }

    void corruptFileIsReportedAndKeptAside_data() {
        QTest::addColumn<QByteArray>("contents");
        // Rows cover broken JSON, a wrong format marker, a value type the reader does not know,
        // and data whose text is not base64.
        QTest::newRow("not json") << QByteArray("{\"format\": ");
        QTest::newRow("other format") << QByteArray("{\"format\":\"x\",\"values\":{}}");
        QTest::newRow("value of unknown type") << QByteArray(
            "{\"format\":\"zorvik-defaults-1\",\"values\":{\"k\":{\"type\":\"date\",\"value\":1}}}");
        QTest::newRow("data that is not base64") << QByteArray(
            "{\"format\":\"zorvik-defaults-1\",\"values\":{\"k\":{\"type\":\"data\",\"value\":\"*\"}}}");
    }

    void corruptFileIsReportedAndKeptAside() {
        QFETCH(QByteArray, contents);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("d.json"));
        writeFile(path, contents);
        auto defaults = FileUserDefaults::open(dir.path(), QStringLiteral("d"));
        // open still returns an object, with no values and a loadError that names the file's path.
        QVERIFY(defaults->loadError());
        QVERIFY(defaults->loadError()->contains(path));
        QVERIFY(!defaults->contains(QStringLiteral("k")));
        // After this first write, the old bytes sit unchanged in d.json.corrupt, and a fresh open
        // loads the new file without error.
        defaults->setBool(QStringLiteral("fresh"), true);
        QFile aside(path + QStringLiteral(".corrupt"));
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), contents);
        defaults.reset();
        const auto reread = FileUserDefaults::open(dir.path(), QStringLiteral("d"));
        QVERIFY(!reread->loadError());
        QCOMPARE(reread->boolValue(QStringLiteral("fresh")), std::optional<bool>(true));
    }

    // Files that are there but cannot be read, for root as well (which reads past any permission
    // bits): a folder or a named pipe where the file belongs, and a link to /proc/self/mem, whose
    // first page is never mapped, so that reading fails with an I/O error.
    void unreadableFileIsReportedAndNeverOverwritten_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder where the file belongs") << QStringLiteral("folder");
        QTest::newRow("named pipe, whose read would block") << QStringLiteral("pipe");
        QTest::newRow("read fails with an I/O error") << QStringLiteral("failing read");
    }

    void unreadableFileIsReportedAndNeverOverwritten() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("d.json"));
        // Each kind puts an entry at d.json that exists but cannot be read as a regular file.
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
            writeFile(path + QStringLiteral("/inside"), "kept");
        } else if (kind == QLatin1String("pipe")) {
            // mkfifo returns 0 on success. The 0600 mode lets only the owner read and write the
            // pipe.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path));
        }

        // open must return rather than block on the pipe, and must report the failure as the path
        // followed by ": " and the reason.
        auto defaults = FileUserDefaults::open(dir.path(), QStringLiteral("d"));
        QVERIFY(defaults->loadError());
        QVERIFY2(defaults->loadError()->startsWith(path + QStringLiteral(": ")),
                 qPrintable(*defaults->loadError()));
        // This write moves the unreadable entry aside, as the following checks expect.
        defaults->setBool(QStringLiteral("fresh"), true);

        // What was there is kept aside as it was, and a readable file took its place.
        const QString aside = path + QStringLiteral(".corrupt");
        if (kind == QLatin1String("folder")) {
            QVERIFY(QFile::exists(aside + QStringLiteral("/inside")));
        } else if (kind == QLatin1String("pipe")) {
            // lstat, unlike stat, does not follow a link, so this checks that the renamed entry
            // itself is the FIFO.
            struct stat status {};
            QVERIFY(::lstat(QFile::encodeName(aside).constData(), &status) == 0 && S_ISFIFO(status.st_mode));
        } else {
            // symLinkTarget shows that the link itself was moved, not replaced by a copy of what
            // it points to.
            QCOMPARE(QFileInfo(aside).symLinkTarget(), QStringLiteral("/proc/self/mem"));
        }
        defaults.reset();
        const auto reread = FileUserDefaults::open(dir.path(), QStringLiteral("d"));
        QVERIFY(!reread->loadError());
        QCOMPARE(reread->boolValue(QStringLiteral("fresh")), std::optional<bool>(true));
    }

    // The storage breaks after the domain was read: the folder becomes a file, or the file a folder.
    // Both stop root too.
    void failedWriteThrowsAndChangesNothing_data() {
        QTest::addColumn<bool>("folderBecomesFile");
        QTest::newRow("folder cannot be created") << true;
        QTest::newRow("file cannot be replaced") << false;
    }

    void failedWriteThrowsAndChangesNothing() {
        QFETCH(bool, folderBecomesFile);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("zorvik"));
        const QString path = folder + QStringLiteral("/d.json");
        // The folder does not exist yet; the first set creates it together with d.json.
        auto defaults = FileUserDefaults::open(folder, QStringLiteral("d"));
        defaults->setString(QStringLiteral("preset"), QStringLiteral("old"));
        defaults->setBool(QStringLiteral("other"), true);

        // Once the folder is a file, d.json cannot be created inside it; once d.json is a folder,
        // it cannot be replaced by a file. The thrown failure's path names whichever entry blocks
        // the write.
        const QString blocked = folderBecomesFile ? folder : path;
        QVERIFY(removePath(blocked));
        if (folderBecomesFile)
            writeFile(blocked, "a file where the folder belongs");
        else
            QVERIFY(QDir().mkpath(blocked));

        // Both a set and a remove must throw and leave memory as it was: preset stays "old" and
        // other stays present.
        const auto setFailure =
            failureOf([&] { defaults->setString(QStringLiteral("preset"), QStringLiteral("new")); });
        QVERIFY(setFailure);
        QCOMPARE(setFailure->path, blocked);
        const auto removeFailure = failureOf([&] { defaults->removeObject(QStringLiteral("other")); });
        QVERIFY(removeFailure);
        QCOMPARE(defaults->string(QStringLiteral("preset")), std::optional<QString>(QStringLiteral("old")));
        QVERIFY(defaults->contains(QStringLiteral("other")));

        // Once the storage works again, the next write stores what memory held, not the failed change.
        QVERIFY(removePath(blocked));
        // This write succeeds and stores the whole in-memory state. The reread therefore sees
        // preset "old", other and later = 1, and none of the failed changes.
        defaults->setInteger(QStringLiteral("later"), 1);
        defaults.reset();
        const auto reread = FileUserDefaults::open(folder, QStringLiteral("d"));
        QCOMPARE(reread->string(QStringLiteral("preset")), std::optional<QString>(QStringLiteral("old")));
        QVERIFY(reread->contains(QStringLiteral("other")));
        QCOMPARE(reread->integer(QStringLiteral("later")), std::optional<qint64>(1));
    }

    // Every way to a domain's file gives the same object, so two writers never drop each other's
    // keys: each would otherwise write its own copy of the domain over the other's.
    void writersOfOneFileShareOneObject() {
        QTemporaryDir dir;
        const auto first = FileUserDefaults::open(dir.path(), domain);
        // "/." names the same folder by a different path, and open resolves it to the same shared
        // object.
        const auto second = FileUserDefaults::open(dir.path() + QStringLiteral("/."), domain);
        // suite opens another domain in the same folder. Asking for the object's own domain
        // returns the object itself.
        const auto legacy = first->suite(QStringLiteral("legacy"));
        QCOMPARE(second.get(), first.get());
        QCOMPARE(first->suite(domain).get(), first.get());
        QCOMPARE(second->suite(QStringLiteral("legacy")).get(), legacy.get());
        QVERIFY(legacy.get() != first.get());

        first->setBool(QStringLiteral("first"), true);
        second->setBool(QStringLiteral("second"), true);
        legacy->setBool(QStringLiteral("legacy"), true);
        // The second key is visible through first because both are one object. The file holds both
        // keys, while the legacy key goes to that suite's own file.
        QVERIFY(first->contains(QStringLiteral("second")));
        QFile file(dir.filePath(domain + QStringLiteral(".json")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        QVERIFY(stored.contains("\"first\"") && stored.contains("\"second\"") &&
                !stored.contains("\"legacy\""));
    }

    void suitesAreFilesBesideTheDomain() {
        QTemporaryDir dir;
        const auto standard = FileUserDefaults::open(dir.path(), domain);
        // The legacy domain is written to its own file in the same folder. The migration reads it
        // through the standard domain, which then stores the preset as data, written in base64.
        FileUserDefaults::open(dir.path(), QStringLiteral("com.zorvik.macutility.spike01"))
            ->setData(WorkModesPreferenceMigration::cafePresetKey, QByteArray("{\"minutes\":30}"));
        QVERIFY(WorkModesPreferenceMigration::migrateLegacyCafePreset(*standard));
        QFile file(dir.filePath(domain + QStringLiteral(".json")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains(QByteArray("{\"minutes\":30}").toBase64()));
        // suite returns null for a name that climbs out of the folder and for an empty name.
        QVERIFY(!standard->suite(QStringLiteral("../escape")));
        QVERIFY(!standard->suite(QString()));
    }
};

// The moc include is needed because the test class with Q_OBJECT is declared in this .cpp.
QTEST_GUILESS_MAIN(TestFileUserDefaults)
#include "tst_FileUserDefaults.moc"
