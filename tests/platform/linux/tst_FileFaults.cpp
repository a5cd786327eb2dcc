// SPDX-License-Identifier: GPL-3.0-or-later
// Every file Zorvik reads or writes, against every way a file can go wrong, on real file systems:
// a tmpfs that really fills up (ENOSPC from the kernel), a folder, a named pipe, a file without
// permission, a read-only folder, a link to nothing and garbage where the file belongs.
//
// The test mounts its tmpfs in a mount namespace of its own and then drops root, so that every
// permission applies as to an ordinary user: main() does both before anything else runs.

#include "AwaitTask.h"
#include "FakeSystemStateBackends.h"
#include "PrivateMounts.h"
#include "ShellFixture.h"

#include "core/FileFailure.h"
#include "core/FileUserDefaults.h"
#include "core/PersistentSettingRecovery.h"
#include "platform/linux/PlasmaAppearanceBackend.h"
#include "platform/linux/XdgAutostartLaunchAtLoginService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace zorvik;
using namespace zorvik::testing;

namespace {

// Where the full-disk cases live: a small tmpfs owned by the user the test runs as.
QString fullDiskRoot;
constexpr uid_t testUser = 65534; // nobody
constexpr qint64 fullDiskBytes = 256 * 1024;

enum class Fault { fullDisk, folder, namedPipe, noPermission, readOnlyFolder, danglingLink, garbage };
enum class Subject { settings, journal, autostartEntry, kdeglobals };
// What a change that writes leaves where the file was.
enum class Afterwards {
    untouched,  // the change failed; what was there is there as it was
    movedAside, // what was there is kept beside it, unchanged; a good file took its place
    replaced,   // a good file took its place
};

const QByteArray settingsText =
    R"({"format":"zorvik-defaults-1","values":{"k":{"type":"string","value":"old"}}})";
const QByteArray journalText =
    R"({"version":1,"appearance":{"original":"light","applied":"dark","owner":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"}})";
const QByteArray kdeglobalsText = "[General]\nColorScheme=BreezeDark\n";

QString fileName(Subject subject) {
    switch (subject) {
    case Subject::settings:
        return QStringLiteral("com.zorvik.workmodes.json");
    case Subject::journal:
        return QStringLiteral("setting-recovery-v1.json");
    case Subject::autostartEntry:
        return QStringLiteral("com.zorvik.workmodes.desktop");
    case Subject::kdeglobals:
        return QStringLiteral("kdeglobals");
    }
    return {};
}

QByteArray goodText(Subject subject) {
    switch (subject) {
    case Subject::settings:
        return settingsText;
    case Subject::journal:
        return journalText;
    case Subject::autostartEntry:
        return XdgAutostartLaunchAtLoginService::entryText(QStringLiteral("/bin/sh"));
    case Subject::kdeglobals:
        return kdeglobalsText;
    }
    return {};
}

// What stands at a path, to tell "kept as it was" from "replaced": the same inode survives a rename.
struct Snapshot {
    bool exists = false;
    mode_t type = 0;
    ino_t inode = 0;
    off_t size = 0;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const QString& path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return {true, status.st_mode & S_IFMT, status.st_ino, status.st_size};
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(text), text.size());
}

// A read that would wait on a named pipe never comes back: the test ends with a message instead.
void blockedOnAFile(int) {
    static const char message[] = "FAIL: blocked on a file for 20 seconds\n";
    (void)!::write(STDERR_FILENO, message, sizeof message - 1);
    ::_exit(2);
}

struct Bounded {
    Bounded() {
        std::signal(SIGALRM, blockedOnAFile);
        ::alarm(20);
    }
    ~Bounded() { ::alarm(0); }
};

// The one thing at `folder`/name that each subject reads, and the change that writes it; both say
// what was reported ("" when nothing was).
struct Case {
    Subject subject;
    QString folder;
    QString path() const { return folder + QLatin1Char('/') + fileName(subject); }

    QString read() {
        const Bounded bounded;
        switch (subject) {
        case Subject::settings:
            return FileUserDefaults::open(folder, QStringLiteral("com.zorvik.workmodes"))
                ->loadError()
                .value_or(QString());
        case Subject::journal: {
            const PersistentSettingRecovery journal(path());
            if (journal.readFailure())
                return journal.readFailure()->description();
            return journal.isCorrupt() ? QStringLiteral("corrupt") : QString();
        }
        case Subject::autostartEntry: {
            const LaunchAtLoginStatus status =
                XdgAutostartLaunchAtLoginService(folder, QStringLiteral("/bin/sh")).status();
            switch (status) {
            case LaunchAtLoginStatus::enabled:
                return {};
            case LaunchAtLoginStatus::notFound:
                return QStringLiteral("status notFound");
            case LaunchAtLoginStatus::failed:
                return QStringLiteral("status failed");
            default:
                return QStringLiteral("status %1").arg(int(status));
            }
        }
        case Subject::kdeglobals:
            try {
                PlasmaAppearanceBackend plasma(nullptr, {QStringLiteral("/nonexistent"), {path()}, {}});
                return awaited(plasma.currentAppearance()) == AppearanceChoice::dark
                           ? QString()
                           : QStringLiteral("light");
            } catch (const Failure& failure) {
                return failure.description();
            }
        }
        return {};
    }

    // The change a user's action makes; for the journal after the way out the recovery prompt offers.
    QString write() {
        const Bounded bounded;
        try {
            switch (subject) {
            case Subject::settings:
                FileUserDefaults::open(folder, QStringLiteral("com.zorvik.workmodes"))
                    ->setString(QStringLiteral("k"), QStringLiteral("new"));
                break;
            case Subject::journal: {
                PersistentSettingRecovery journal(path());
                if (journal.isUnusable()) {
                    // Nothing is journaled over a journal that could not be used...
                    try {
                        journal.recordDesktop(true, false);
                        return QStringLiteral("journaled over an unusable journal");
                    } catch (const RecoveryFailure&) {
                    }
                    // ...until the user agrees to get it out of the way: deleted when it was read and
                    // is not a journal, moved aside when it could not be read.
                    const bool unread = journal.readFailure().has_value();
                    if (journal.discardCorruptRecord().has_value() != unread)
                        return unread ? QStringLiteral("an unread journal was not moved aside")
                                      : QStringLiteral("a corrupt journal was moved aside");
                }
                const RecoveryRecord before = journal.record();
                try {
                    journal.recordDesktop(true, false);
                } catch (const Failure&) {
                    if (!(journal.record() == before))
                        return QStringLiteral("memory changed although the file did not");
                    throw;
                }
                break;
            }
            case Subject::autostartEntry:
                XdgAutostartLaunchAtLoginService(folder, QStringLiteral("/bin/sh")).registerItem();
                break;
            case Subject::kdeglobals:
                break; // only read
            }
        } catch (const Failure& failure) {
            return failure.description();
        }
        return {};
    }

    // Whether a good file of this subject is at the path now, with the change made.
    bool holdsTheChange() const {
        const QByteArray text = contentsOf(path());
        switch (subject) {
        case Subject::settings:
            return text.contains("\"new\"");
        case Subject::journal:
            return text.contains("\"desktop\"");
        case Subject::autostartEntry:
            return text == goodText(subject);
        case Subject::kdeglobals:
            return true;
        }
        return false;
    }
};

QString asideOf(const QString& path) {
    const QFileInfo info(path);
    const QStringList beside = info.dir().entryList({info.fileName() + QStringLiteral(".*")},
                                                    QDir::AllEntries | QDir::System | QDir::Hidden);
    return beside.isEmpty() ? QString() : info.dir().filePath(beside.first());
}

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Subject)
Q_DECLARE_METATYPE(Afterwards)

class TestFileFaults : public QObject {
    Q_OBJECT

private:
    // Puts `fault` where the file of `subject` belongs, in `folder`.
    void prepare(Subject subject, Fault fault, const QString& folder) {
        const QString path = folder + QLatin1Char('/') + fileName(subject);
        switch (fault) {
        case Fault::fullDisk:
        case Fault::readOnlyFolder:
            writeText(path, goodText(subject));
            break;
        case Fault::folder:
            QVERIFY(QDir().mkpath(path));
            writeText(path + QStringLiteral("/inside"), goodText(subject));
            break;
        case Fault::namedPipe:
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            break;
        case Fault::noPermission:
            writeText(path, goodText(subject));
            QVERIFY(QFile::setPermissions(path, {}));
            break;
        case Fault::danglingLink:
            QVERIFY(QFile::link(folder + QStringLiteral("/gone"), path));
            break;
        case Fault::garbage:
            writeText(path, "\x89garbage{\"version\":");
            break;
        }
        if (fault == Fault::fullDisk)
            QCOMPARE(fillUp(folder + QStringLiteral("/filler")), QString());
        if (fault == Fault::readOnlyFolder)
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(::geteuid() == testUser, "the test must run as an ordinary user");
        QVERIFY(!fullDiskRoot.isEmpty());
    }

    void cleanup() {
        // Whatever a case left on the small file system goes, so the next one starts empty.
        for (const QFileInfo& entry :
             QDir(fullDiskRoot)
                 .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden)) {
            QFile::setPermissions(entry.filePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            if (entry.isDir() && !entry.isSymLink())
                QDir(entry.filePath()).removeRecursively();
            else
                QFile::remove(entry.filePath());
        }
    }

    void everyFileAgainstEveryFault_data() {
        QTest::addColumn<Subject>("subject");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("reportedOnRead");  // part of what reading it reports; "" nothing
        QTest::addColumn<QString>("reportedOnWrite"); // part of what the change reports; "" none
        QTest::addColumn<Afterwards>("afterwards");

        using F = Fault;
        using S = Subject;
        using A = Afterwards;
        const QString full = QStringLiteral("No space left on device");
        const QString denied = QStringLiteral("Permission denied");
        const QString folder = QStringLiteral("a folder, not a file");
        const QString pipe = QStringLiteral("not a regular file");
        const QString dangling = QStringLiteral("which does not exist");

        // clang-format off
        //                                                   read                                 write      afterwards
        QTest::newRow("settings: full disk")         << S::settings << F::fullDisk       << ""    << full    << A::untouched;
        QTest::newRow("settings: folder")            << S::settings << F::folder         << folder << ""     << A::movedAside;
        QTest::newRow("settings: named pipe")        << S::settings << F::namedPipe      << pipe  << ""      << A::movedAside;
        QTest::newRow("settings: no permission")     << S::settings << F::noPermission   << denied << ""     << A::movedAside;
        QTest::newRow("settings: read-only folder")  << S::settings << F::readOnlyFolder << ""    << denied  << A::untouched;
        QTest::newRow("settings: dangling link")     << S::settings << F::danglingLink   << dangling << ""   << A::movedAside;
        QTest::newRow("settings: garbage")           << S::settings << F::garbage        << "not a settings file" << "" << A::movedAside;

        QTest::newRow("journal: full disk")          << S::journal << F::fullDisk       << ""     << full    << A::untouched;
        QTest::newRow("journal: folder")             << S::journal << F::folder         << folder << ""      << A::movedAside;
        QTest::newRow("journal: named pipe")         << S::journal << F::namedPipe      << pipe   << ""      << A::movedAside;
        QTest::newRow("journal: no permission")      << S::journal << F::noPermission   << denied << ""      << A::movedAside;
        QTest::newRow("journal: read-only folder")   << S::journal << F::readOnlyFolder << ""     << denied  << A::untouched;
        QTest::newRow("journal: dangling link")      << S::journal << F::danglingLink   << dangling << ""    << A::movedAside;
        QTest::newRow("journal: garbage")            << S::journal << F::garbage        << "corrupt" << ""   << A::replaced;

        QTest::newRow("autostart: full disk")        << S::autostartEntry << F::fullDisk       << ""  << full << A::untouched;
        QTest::newRow("autostart: folder")           << S::autostartEntry << F::folder         << "status failed" << folder << A::untouched;
        QTest::newRow("autostart: named pipe")       << S::autostartEntry << F::namedPipe      << "status failed" << pipe << A::untouched;
        QTest::newRow("autostart: no permission")    << S::autostartEntry << F::noPermission   << "status failed" << "not writable" << A::untouched;
        QTest::newRow("autostart: read-only folder") << S::autostartEntry << F::readOnlyFolder << ""  << denied << A::untouched;
        QTest::newRow("autostart: dangling link")    << S::autostartEntry << F::danglingLink   << "status notFound" << dangling << A::untouched;
        QTest::newRow("autostart: garbage")          << S::autostartEntry << F::garbage        << "status notFound" << "" << A::replaced;

        // Read only: Zorvik never writes kdeglobals itself.
        QTest::newRow("kdeglobals: folder")          << S::kdeglobals << F::folder       << folder   << "" << A::untouched;
        QTest::newRow("kdeglobals: named pipe")      << S::kdeglobals << F::namedPipe    << pipe     << "" << A::untouched;
        QTest::newRow("kdeglobals: no permission")   << S::kdeglobals << F::noPermission << denied   << "" << A::untouched;
        QTest::newRow("kdeglobals: dangling link")   << S::kdeglobals << F::danglingLink << dangling << "" << A::untouched;
        QTest::newRow("kdeglobals: garbage")         << S::kdeglobals << F::garbage      << "light"  << "" << A::untouched;
        // clang-format on
    }

    void everyFileAgainstEveryFault() {
        QFETCH(Subject, subject);
        QFETCH(Fault, fault);
        QFETCH(QString, reportedOnRead);
        QFETCH(QString, reportedOnWrite);
        QFETCH(Afterwards, afterwards);

        QTemporaryDir scratch;
        const QString folder = fault == Fault::fullDisk ? fullDiskRoot + QStringLiteral("/zorvik")
                                                        : scratch.filePath(QStringLiteral("zorvik"));
        QVERIFY(QDir().mkpath(folder));
        prepare(subject, fault, folder);
        Case thing{subject, folder};
        const Snapshot before = snapshot(thing.path());
        const QByteArray textBefore = fault == Fault::fullDisk || fault == Fault::readOnlyFolder
                                          ? contentsOf(thing.path())
                                          : QByteArray();

        const QString onRead = thing.read();
        if (reportedOnRead.isEmpty())
            QVERIFY2(onRead.isEmpty(), qPrintable(onRead));
        else
            QVERIFY2(onRead.contains(reportedOnRead), qPrintable(onRead));
        // A failure to read names the file.
        if (!reportedOnRead.isEmpty() && reportedOnRead != QLatin1String("corrupt") &&
            reportedOnRead != QLatin1String("light") && !reportedOnRead.startsWith(QLatin1String("status")))
            QVERIFY2(onRead.contains(thing.path() + QStringLiteral(": ")), qPrintable(onRead));
        QCOMPARE(snapshot(thing.path()), before);

        const QString onWrite = thing.write();
        if (reportedOnWrite.isEmpty())
            QVERIFY2(onWrite.isEmpty(), qPrintable(onWrite));
        else
            QVERIFY2(onWrite.contains(reportedOnWrite) && onWrite.contains(thing.path()),
                     qPrintable(onWrite));

        switch (afterwards) {
        case Afterwards::untouched:
            QCOMPARE(snapshot(thing.path()), before);
            if (!textBefore.isEmpty())
                QCOMPARE(contentsOf(thing.path()), textBefore);
            // No temporary file is left behind either.
            QCOMPARE(asideOf(thing.path()), QString());
            break;
        case Afterwards::movedAside: {
            const QString aside = asideOf(thing.path());
            QVERIFY2(!aside.isEmpty(), "nothing was kept aside");
            QCOMPARE(snapshot(aside), before);
            QVERIFY(thing.holdsTheChange());
            break;
        }
        case Afterwards::replaced:
            QVERIFY(thing.holdsTheChange());
            break;
        }
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The recovery prompt about a journal that could not be read says why in the user's words,
    // logs the path and the system's reason, and moves the journal aside when asked, or says why it
    // could not.
    void unreadableJournalPrompt_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("moveFails"); // part of the failure's text; "" when it is moved
        QTest::newRow("no permission")
            << Fault::noPermission << QStringLiteral("Zorvik 沒有讀取這份紀錄的權限") << QString();
        QTest::newRow("folder") << Fault::folder << QStringLiteral("紀錄的位置上是一個資料夾") << QString();
        QTest::newRow("named pipe") << Fault::namedPipe << QStringLiteral("紀錄的位置上不是一般檔案")
                                    << QString();
        QTest::newRow("dangling link")
            << Fault::danglingLink << QStringLiteral("紀錄是一個連結") << QString();
        QTest::newRow("no permission in a read-only folder")
            << Fault::readOnlyFolder << QStringLiteral("Zorvik 沒有讀取這份紀錄的權限")
            << QStringLiteral("Permission denied");
    }

    void unreadableJournalPrompt() {
        QFETCH(Fault, fault);
        QFETCH(QString, why);
        QFETCH(QString, moveFails);
        const ShellFixture::JournalMaker makeJournal = [&](const QString& path) {
            const QString folder = QFileInfo(path).absolutePath();
            if (fault == Fault::readOnlyFolder) {
                writeText(path, journalText);
                QFile::setPermissions(path, {});
                QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
            } else {
                prepare(Subject::journal, fault, folder);
            }
        };
        ShellFixture f(makeJournal);
        const QString folder = QFileInfo(f.recovery->path()).absolutePath();
        const auto writable = qScopeGuard(
            [&] { QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
        const Snapshot before = snapshot(f.recovery->path());
        f.platform.answer = 0;
        f.shell.applicationDidFinishLaunching();
        QCoreApplication::processEvents();

        QVERIFY(!f.platform.alerts.isEmpty());
        const Alert& prompt = f.platform.alerts.first();
        QCOMPARE(prompt.message, QStringLiteral("無法讀取上次的設定復原紀錄"));
        QVERIFY2(prompt.informativeText.startsWith(why), qPrintable(prompt.informativeText));
        QCOMPARE(prompt.buttons.first(), QStringLiteral("移到一旁"));
        QVERIFY(f.platform.systemLog.lines.first().startsWith(QStringLiteral("Zorvik restoration error: ") +
                                                              f.recovery->path() + QStringLiteral(": ")));
        if (moveFails.isEmpty()) {
            QCOMPARE(f.platform.alerts.size(), 1);
            QCOMPARE(snapshot(asideOf(f.recovery->path())), before);
            QVERIFY(!f.recovery->hasPending());
        } else {
            QCOMPARE(f.platform.alerts.size(), 2);
            QCOMPARE(f.platform.alerts.last().message, QStringLiteral("無法移開設定復原紀錄"));
            // The user reads the cause in words; the log has the system's text and the path.
            QVERIFY2(f.platform.alerts.last().informativeText.startsWith(QStringLiteral("沒有存取權限")),
                     qPrintable(f.platform.alerts.last().informativeText));
            QVERIFY(f.platform.systemLog.lines.last().contains(moveFails));
            QCOMPARE(snapshot(f.recovery->path()), before);
            QVERIFY(f.recovery->hasPending());
        }
    }

    // Journal first: a cafe start whose journal entry cannot be written changes nothing on the
    // desktop, in the appearance or the sound, and says why.
    void cafeStartWithAnUnwritableJournalChangesNothing_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("full disk") << Fault::fullDisk << QStringLiteral("No space left on device");
        QTest::newRow("read-only folder") << Fault::readOnlyFolder << QStringLiteral("Permission denied");
    }

    void cafeStartWithAnUnwritableJournalChangesNothing() {
        QFETCH(Fault, fault);
        QFETCH(QString, reason);
        QTemporaryDir scratch;
        const QString folder = fault == Fault::fullDisk ? fullDiskRoot + QStringLiteral("/data")
                                                        : scratch.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/setting-recovery-v1.json");
        if (fault == Fault::fullDisk)
            QCOMPARE(fillUp(folder + QStringLiteral("/filler")), QString());
        else
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));

        StoreParts parts;
        const auto journal = std::make_shared<PersistentSettingRecovery>(path);
        parts.systemState = std::make_shared<ReversibleSystemStateManager>(
            std::make_unique<FakeDesktopBackend>(parts.system),
            std::make_unique<FakeAppearanceBackend>(parts.system), journal);
        parts.cafeMute = std::make_shared<CafeMuteController>(
            std::make_unique<FakeOutputMuteBackend>(parts.system), journal);
        const auto store = parts.makeStore();
        CafePreset preset;
        preset.appearance = PresentationAppearancePreference::dark;
        store->cafePresets().save(preset); // hides the icons, forces dark and mutes

        QVERIFY(!zorvik::testing::awaited(store->startCafeWork()));
        QVERIFY2(store->lastError() && store->lastError()->contains(reason) &&
                     store->lastError()->contains(path),
                 qPrintable(store->lastError().value_or(QString())));
        QCOMPARE(parts.system.writes, QStringList());
        QVERIFY(parts.system.iconsVisible);
        QCOMPARE(parts.system.appearance, AppearanceChoice::light);
        QVERIFY(!parts.system.output.muted);
        QVERIFY(!store->cafeWork().needsCleanup());
        QVERIFY(!QFileInfo::exists(path));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

int main(int argc, char** argv) {
    // Before any thread exists: a mount namespace of the test's own with a small tmpfs, then root
    // is dropped for good.
    if (::geteuid() != 0) {
        std::fprintf(stderr,
                     "FAIL: start this test as root: it mounts a tmpfs in a private mount "
                     "namespace, then runs as uid %u\n",
                     unsigned(testUser));
        return 1;
    }
    const char* steps[] = {"private mount namespace", "private /tmp", "small tmpfs", "ordinary user"};
    QString error = enterPrivateMountNamespace();
    int step = 0;
    if (error.isEmpty() &&
        (step = 1, error = mountTmpfs(QStringLiteral("/tmp"), 64 << 20, 0, "1777")).isEmpty()) {
        fullDiskRoot = QStringLiteral("/tmp/full");
        step = 2;
        if (::mkdir("/tmp/full", 0755) != 0)
            error = systemErrorText("mkdir /tmp/full");
        else
            error = mountTmpfs(fullDiskRoot, fullDiskBytes, testUser);
        if (error.isEmpty()) {
            step = 3;
            error = becomeUser(testUser, testUser);
        }
    }
    if (!error.isEmpty()) {
        std::fprintf(stderr, "FAIL: %s: %s\n", steps[step], qPrintable(error));
        return 1;
    }
    qputenv("HOME", "/tmp");
    QCoreApplication application(argc, argv);
    TestFileFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_FileFaults.moc"
