// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/InMemoryUserDefaults.h"
#include "core/ScreenshotFileFailure.h"
#include "core/ScreenshotFolderAuthorization.h"
#include "platform/PlatformFactory.h"
#include "platform/linux/LinuxScreenshotFolderBookmarks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zorvik;

// The chosen folder as the authorization sees it across a restart: the same folder at the same
// path resolves to it; a folder moved away, removed or replaced reads as stale, and the desktop is
// used instead.
class TestLinuxScreenshotFolderBookmarks : public QObject {
    Q_OBJECT

private:
    // Temporary root for the chosen folder, the desktop path, moved folders and the config
    // directory; init empties it before each test and each data row, so no row sees another's
    // leftovers.
    QTemporaryDir dir_;
    // Absolute path of the Screenshots folder that the tests authorize; init creates it again for
    // every test.
    QString chosen_;
    // Fallback URL that init never creates on disk; it is only compared against what the
    // authorization resolves to when the stored choice is stale.
    QUrl desktop_;
    // Shared by every authorization that make() builds, so a second make() reads what the first
    // one stored; this is how the tests model a restart.
    std::shared_ptr<InMemoryUserDefaults> defaults_;

    // Each call builds a new authorization with a new LinuxScreenshotFolderBookmarks over the same
    // defaults and desktop, so two calls stand for before and after a restart.
    std::unique_ptr<ScreenshotFolderAuthorization> make() {
        return std::make_unique<ScreenshotFolderAuthorization>(
            defaults_, desktop_, std::make_unique<LinuxScreenshotFolderBookmarks>());
    }
    // Joins a name under the temporary root with a slash; for example, at("Moved") gives
    // "<root>/Moved".
    QString at(const QString& name) const { return dir_.path() + QLatin1Char('/') + name; }

private Q_SLOTS:
    void init() {
        QVERIFY(dir_.isValid());
        // Removes the root directory too, not just its contents; the mkpath below creates it again
        // as the parent of Screenshots.
        QDir(dir_.path()).removeRecursively();
        chosen_ = at(QStringLiteral("Screenshots"));
        QVERIFY(QDir().mkpath(chosen_));
        desktop_ = QUrl::fromLocalFile(at(QStringLiteral("Desktop")));
        // New defaults so that no bookmark survives from an earlier test or row.
        defaults_ = std::make_shared<InMemoryUserDefaults>();
    }

    // Each row names a change made to the folder between storing the bookmark and the restart, and
    // whether the restarted authorization must treat the choice as stale.
    void afterRestart_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("stale");
        QTest::newRow("unchanged") << QString() << false;
        QTest::newRow("moved away") << QStringLiteral("move") << true;
        QTest::newRow("removed") << QStringLiteral("remove") << true;
        QTest::newRow("replaced by another folder") << QStringLiteral("replace") << true;
        QTest::newRow("replaced by a file") << QStringLiteral("file") << true;
        // The old path becomes a symbolic link to the moved folder; the row expects the folder
        // reached through the link to still count as the chosen one.
        QTest::newRow("replaced by a link to it") << QStringLiteral("link") << false;
    }
    void afterRestart() {
        QFETCH(QString, change);
        QFETCH(bool, stale);
        // First run: authorize stores a bookmark under the key, and the check below confirms it is
        // there before anything on disk changes.
        make()->authorize(QUrl::fromLocalFile(chosen_));
        QVERIFY(defaults_->data(ScreenshotFolderAuthorization::key).has_value());

        // Target for the move, replace and link rows; the other rows never create it.
        const QString moved = at(QStringLiteral("Moved"));
        if (change == QLatin1String("move")) {
            QVERIFY(QDir().rename(chosen_, moved));
        } else if (change == QLatin1String("remove")) {
            QVERIFY(QDir(chosen_).removeRecursively());
        } else if (change == QLatin1String("replace")) {
            // Moved aside and a new, empty folder made under the old name.
            QVERIFY(QDir().rename(chosen_, moved));
            // The new folder has the old path but is a different directory, and the row still
            // expects stale, so matching by path alone is not enough.
            QVERIFY(QDir().mkpath(chosen_));
        } else if (change == QLatin1String("file")) {
            QVERIFY(QDir(chosen_).removeRecursively());
            QFile file(chosen_);
            // Opening for writing creates an empty regular file at the old folder path.
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (change == QLatin1String("link")) {
            QVERIFY(QDir().rename(chosen_, moved));
            // Creates the link at the old path, pointing to the moved folder.
            QVERIFY(QFile::link(moved, chosen_));
        }

        // Second authorization over the same defaults: the restart.
        auto folder = make();
        const QUrl expected = stale ? desktop_ : QUrl::fromLocalFile(chosen_);
        // A stale choice resolves to the desktop, any other to the chosen path; in the link row
        // that is the link's own path, not the folder it points to.
        QCOMPARE(folder->resolvedFolder(), std::optional<QUrl>(expected));
        // A stale bookmark is deleted from the defaults, while a valid one is kept.
        QCOMPARE(defaults_->contains(ScreenshotFolderAuthorization::key), !stale);
        // activeFolder is empty exactly when stale, whereas resolvedFolder falls back to the
        // desktop.
        QCOMPARE(folder->activeFolder().has_value(), !stale);
        // A stale choice stays forgotten, even once the folder is back where it was.
        if (change == QLatin1String("move")) {
            // The key was already deleted above, so even with the folder back at its path, a third
            // authorization has nothing to resolve and gives the desktop.
            QVERIFY(QDir().rename(moved, chosen_));
            QCOMPARE(make()->resolvedFolder(), std::optional<QUrl>(desktop_));
        }
    }

    void bookmarkOfALinkedFolderFollowsTheLink() {
        const QString link = at(QStringLiteral("Shots"));
        QVERIFY(QFile::link(chosen_, link));
        // Authorized through the link with a trailing slash; the next line expects the link path
        // without the slash, not the folder the link points to.
        make()->authorize(QUrl::fromLocalFile(link + QStringLiteral("/")));
        QCOMPARE(make()->resolvedFolder(), std::optional<QUrl>(QUrl::fromLocalFile(link)));
    }

    // Each row is a stored value the reader must reject: bytes that are not JSON, a version other
    // than 1, a relative path, and an inode stored as a number instead of a string.
    void unreadableBookmarkFails_data() {
        QTest::addColumn<QByteArray>("bookmark");
        // The explicit length keeps the embedded zero byte inside the array instead of ending the
        // string there.
        QTest::newRow("not JSON") << QByteArray("\x00\x01 alias", 8);
        QTest::newRow("another version")
            << QByteArray(R"({"version":2,"path":"/tmp","device":"1","inode":"2"})");
        QTest::newRow("relative path")
            << QByteArray(R"({"version":1,"path":"tmp","device":"1","inode":"2"})");
        QTest::newRow("inode as a number")
            << QByteArray(R"({"version":1,"path":"/tmp","device":"1","inode":2})");
    }
    void unreadableBookmarkFails() {
        QFETCH(QByteArray, bookmark);
        // Writes the bad value straight into the defaults without going through authorize.
        defaults_->setData(ScreenshotFolderAuthorization::key, bookmark);
        auto folder = make();
        // An unreadable bookmark throws instead of falling back to the desktop as a stale one
        // does.
        QVERIFY_THROWS_EXCEPTION(ScreenshotFileFailure, folder->resolvedFolder());
        // Unlike a stale bookmark, an unreadable one stays stored, byte for byte.
        QCOMPARE(defaults_->data(ScreenshotFolderAuthorization::key), std::optional<QByteArray>(bookmark));
    }

    void bookmarkNeedsAFolder() {
        LinuxScreenshotFolderBookmarks bookmarks;
        // bookmark() itself rejects a path that does not exist.
        QVERIFY_THROWS_EXCEPTION(ScreenshotFileFailure,
                                 bookmarks.bookmark(QUrl::fromLocalFile(at(QStringLiteral("missing")))));
        QFile file(at(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // It also rejects a path that is a regular file.
        QVERIFY_THROWS_EXCEPTION(ScreenshotFileFailure,
                                 bookmarks.bookmark(QUrl::fromLocalFile(file.fileName())));
    }

    // The fallback folder is the desktop of the XDG user directories, ~/Desktop when none is named.
    void desktopFolderFromTheUserDirectories_data() {
        // Contents of user-dirs.dirs; empty means the file is not written at all.
        QTest::addColumn<QByteArray>("userDirs");
        QTest::addColumn<QString>("desktop");
        // $HOME expands to the HOME the test sets, the temporary root, so the expected folder is
        // at("Schreibtisch").
        QTest::newRow("named") << QByteArray("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n")
                               << QStringLiteral("Schreibtisch");
        QTest::newRow("not named") << QByteArray() << QStringLiteral("Desktop");
    }
    void desktopFolderFromTheUserDirectories() {
        QFETCH(QByteArray, userDirs);
        QFETCH(QString, desktop);
        // Saved so they can be put back; qgetenv gives a null array for an unset variable, which
        // the restore uses to unset the variable instead of setting it empty.
        const QByteArray home = qgetenv("HOME");
        const QByteArray config = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(dir_.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(at(QStringLiteral("config"))));
        QVERIFY(QDir().mkpath(at(QStringLiteral("config"))));
        if (!userDirs.isEmpty()) {
            QFile file(at(QStringLiteral("config/user-dirs.dirs")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(userDirs);
        }
        const QUrl found = platform::screenshotDesktopFolder();
        // Restored before the comparison, because a failing QCOMPARE returns from the slot and
        // would leave the changed environment to later tests.
        qputenv("HOME", home);
        if (config.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", config);
        QCOMPARE(found, QUrl::fromLocalFile(at(desktop)));
    }
};

QTEST_GUILESS_MAIN(TestLinuxScreenshotFolderBookmarks)
#include "tst_LinuxScreenshotFolderBookmarks.moc"
