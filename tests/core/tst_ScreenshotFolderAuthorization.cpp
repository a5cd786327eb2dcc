// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/FileFailure.h"
#include "core/InMemoryUserDefaults.h"
#include "core/ScreenshotFileFailure.h"
#include "core/ScreenshotFolderAuthorization.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zorvik;

namespace {

// Bookmarks that are the folder's path; what resolves stale or fails is set by the test. Shared
// state outlives the authorization, so a test can look at it after a "restart".
struct BookmarkLog {
    // resolves counts calls to resolve. started and stopped record the access calls in order. The
    // three flags make later calls report stale, throw on resolve, or throw on bookmark.
    int resolves = 0;
    QList<QUrl> started;
    QList<QUrl> stopped;
    bool stale = false;
    bool unresolvable = false;
    bool bookmarkFails = false;
};

// A bookmark is "bookmark:" followed by the UTF-8 local path, including any trailing slash.
// resolve turns it back into that path with "/." appended, so the authorization has to standardize
// what it gets back before comparing.
class FakeBookmarks final : public ScreenshotFolderBookmarks {
public:
    explicit FakeBookmarks(std::shared_ptr<BookmarkLog> log) : log_(std::move(log)) {}

    QByteArray bookmark(const QUrl& folder) override {
        if (log_->bookmarkFails)
            throw ScreenshotFileFailure(folder.toLocalFile(), QStringLiteral("Permission denied"));
        return "bookmark:" + folder.toLocalFile().toUtf8();
    }
    Resolution resolve(const QByteArray& bookmark) override {
        ++log_->resolves;
        if (log_->unresolvable)
            throw ScreenshotFileFailure(QString(), QStringLiteral("unreadable bookmark"));
        // mid(9) drops the 9 bytes of "bookmark:". For example, "bookmark:<dir>/Pictures" resolves
        // to "<dir>/Pictures/.".
        return {QUrl::fromLocalFile(QString::fromUtf8(bookmark.mid(9)) + QStringLiteral("/.")), log_->stale};
    }
    bool startAccessing(const QUrl& folder) override {
        log_->started.append(folder);
        return false; // ignored
    }
    void stopAccessing(const QUrl& folder) override { log_->stopped.append(folder); }

private:
    std::shared_ptr<BookmarkLog> log_;
};

QUrl url(const QString& path) {
    return QUrl::fromLocalFile(path);
}

} // namespace

class TestScreenshotFolderAuthorization : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString chosen_;
    QString other_;
    QUrl desktop_;
    std::shared_ptr<InMemoryUserDefaults> defaults_;
    std::shared_ptr<BookmarkLog> log_;

    // Each call builds a new authorization on the same defaults and log, so calling it again acts
    // as a restart. The desktop is passed in the untidy "/./Desktop/" form.
    std::unique_ptr<ScreenshotFolderAuthorization> make() {
        return std::make_unique<ScreenshotFolderAuthorization>(
            defaults_, url(dir_.path() + QStringLiteral("/./Desktop/")),
            std::make_unique<FakeBookmarks>(log_));
    }
    QByteArray stored() const {
        // An empty array stands for no stored choice.
        return defaults_->data(ScreenshotFolderAuthorization::key).value_or(QByteArray());
    }

private Q_SLOTS:
    // Fresh defaults and log for every test function and data row. Pictures and Other exist as
    // real folders.
    void init() {
        QVERIFY(dir_.isValid());
        chosen_ = dir_.path() + QStringLiteral("/Pictures");
        other_ = dir_.path() + QStringLiteral("/Other");
        QVERIFY(QDir().mkpath(chosen_));
        QVERIFY(QDir().mkpath(other_));
        desktop_ = url(dir_.path() + QStringLiteral("/Desktop"));
        defaults_ = std::make_shared<InMemoryUserDefaults>();
        log_ = std::make_shared<BookmarkLog>();
    }

    // With nothing stored, resolvedFolder gives the standardized desktop without resolving,
    // storing anything or opening access.
    void freshInstallUsesTheDesktop() {
        auto folder = make();
        QCOMPARE(folder->defaultDesktopFolder(), desktop_);
        QCOMPARE(folder->resolvedFolder(), std::optional<QUrl>(desktop_));
        QVERIFY(!defaults_->contains(ScreenshotFolderAuthorization::key));
        QVERIFY(log_->started.isEmpty());
        QCOMPARE(log_->resolves, 0);
    }

    void authorizeRemembersAndOpensAccess() {
        auto folder = make();
        // The stored bookmark keeps the trailing slash, while access is opened with the
        // standardized URL.
        folder->authorize(url(chosen_ + QStringLiteral("/")));
        QCOMPARE(stored(), "bookmark:" + chosen_.toUtf8() + "/");
        QCOMPARE(log_->started, QList<QUrl>{url(chosen_)});
        // In use: answered without reading the defaults or resolving again.
        defaults_->removeObject(ScreenshotFolderAuthorization::key);
        QCOMPARE(folder->resolvedFolder(), std::optional<QUrl>(url(chosen_)));
        QCOMPARE(log_->resolves, 0);
        QCOMPARE(log_->started.size(), 1);
    }

    void authorizeAnotherClosesTheFirstAccess() {
        auto folder = make();
        folder->authorize(url(chosen_));
        // The first folder's access is stopped exactly once, and the new one is opened.
        folder->authorize(url(other_));
        QCOMPARE(log_->stopped, QList<QUrl>{url(chosen_)});
        QCOMPARE(log_->started, (QList<QUrl>{url(chosen_), url(other_)}));
        QCOMPARE(folder->activeFolder(), std::optional<QUrl>(url(other_)));
        QCOMPARE(stored(), "bookmark:" + other_.toUtf8());
    }

    // A regular file, a missing path and a path below a file all give "No such file or directory".
    // With bookmarkFails, a real folder fails with the fake's "Permission denied".
    void authorizeRefusesWhatIsNotAFolder_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("bookmarkFails");
        QTest::addColumn<QString>("reason");
        QTest::newRow("regular file")
            << QStringLiteral("file.png") << false << QStringLiteral("No such file or directory");
        QTest::newRow("missing") << QStringLiteral("missing") << false
                                 << QStringLiteral("No such file or directory");
        QTest::newRow("below a file")
            << QStringLiteral("file.png/x") << false << QStringLiteral("No such file or directory");
        QTest::newRow("bookmark fails")
            << QStringLiteral("Other") << true << QStringLiteral("Permission denied");
    }
    void authorizeRefusesWhatIsNotAFolder() {
        QFETCH(QString, name);
        QFETCH(bool, bookmarkFails);
        QFETCH(QString, reason);
        // An empty file.png exists for the rows that name it or a path below it.
        QFile file(dir_.path() + QStringLiteral("/file.png"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        auto folder = make();
        folder->authorize(url(chosen_));
        const QByteArray before = stored();
        // Set only after the first authorize, so just the second bookmark call fails.
        log_->bookmarkFails = bookmarkFails;

        try {
            folder->authorize(url(dir_.path() + QLatin1Char('/') + name));
            QFAIL("authorized something that is not a readable folder");
        } catch (const ScreenshotFileFailure& failure) {
            QCOMPARE(failure.reason, reason);
        }
        // A refused folder leaves the stored bookmark, the active folder and its open access as
        // they were.
        QCOMPARE(stored(), before);
        QCOMPARE(folder->activeFolder(), std::optional<QUrl>(url(chosen_)));
        QVERIFY(log_->stopped.isEmpty());
    }

    void authorizeKeepsEverythingWhenTheDefaultsCannotBeWritten() {
        auto folder = make();
        folder->authorize(url(chosen_));
        // A defaults write failure surfaces as FileFailure. The previous folder stays active and
        // its access is not stopped.
        defaults_->setWriteFailure(QStringLiteral("disk full"));
        QVERIFY_THROWS_EXCEPTION(FileFailure, folder->authorize(url(other_)));
        QCOMPARE(folder->activeFolder(), std::optional<QUrl>(url(chosen_)));
        QVERIFY(log_->stopped.isEmpty());
    }

    // After a restart the stored bookmark is resolved once and access opened once.
    void restartResolvesTheStoredChoiceOnce() {
        // The temporary authorization is destroyed at the end of the statement, while the choice
        // stays in the shared defaults.
        make()->authorize(url(chosen_));
        log_->started.clear();
        auto folder = make();
        QCOMPARE(folder->resolvedFolder(), std::optional<QUrl>(url(chosen_)));
        QCOMPARE(folder->resolvedFolder(), std::optional<QUrl>(url(chosen_)));
        // The second call reuses the first resolution, so resolve ran only once.
        QCOMPARE(log_->resolves, 1);
        QCOMPARE(log_->started, QList<QUrl>{url(chosen_)});
    }

    void staleChoiceIsForgotten() {
        make()->authorize(url(chosen_));
        log_->started.clear();
        // A stale resolution removes the stored choice and falls back to the desktop without
        // opening access. Later calls do not resolve again.
        log_->stale = true;
        auto folder = make();
        QCOMPARE(folder->resolvedFolder(), std::optional<QUrl>(desktop_));
        QVERIFY(!defaults_->contains(ScreenshotFolderAuthorization::key));
        QCOMPARE(folder->resolvedFolder(), std::optional<QUrl>(desktop_));
        QCOMPARE(log_->resolves, 1);
        QVERIFY(log_->started.isEmpty());
        QVERIFY(!folder->activeFolder());
    }

    void unresolvableChoiceFailsUntilReplaced_data() {
        QTest::addColumn<bool>("viaDesktop");
        QTest::newRow("useDesktop") << true;
        QTest::newRow("authorize") << false;
    }
    // Every resolvedFolder call throws and the stored choice is kept. Either useDesktop or a new
    // authorize ends this. resolves stays at 2, the two failing calls, so neither way out resolves
    // again.
    void unresolvableChoiceFailsUntilReplaced() {
        QFETCH(bool, viaDesktop);
        make()->authorize(url(chosen_));
        log_->unresolvable = true;
        auto folder = make();
        for (int call = 0; call < 2; ++call)
            QVERIFY_THROWS_EXCEPTION(ScreenshotFileFailure, folder->resolvedFolder());
        QVERIFY(defaults_->contains(ScreenshotFolderAuthorization::key));
        if (viaDesktop) {
            folder->useDesktop();
            QCOMPARE(folder->resolvedFolder(), std::optional<QUrl>(desktop_));
        } else {
            folder->authorize(url(other_));
            QCOMPARE(folder->resolvedFolder(), std::optional<QUrl>(url(other_)));
        }
        QCOMPARE(log_->resolves, 2);
    }

    void useDesktopForgetsAndCloses() {
        auto folder = make();
        folder->authorize(url(chosen_));
        folder->useDesktop();
        QCOMPARE(log_->stopped, QList<QUrl>{url(chosen_)});
        QVERIFY(!defaults_->contains(ScreenshotFolderAuthorization::key));
        QVERIFY(!folder->activeFolder());
        QCOMPARE(folder->resolvedFolder(), std::optional<QUrl>(desktop_));
        QCOMPARE(log_->resolves, 0);
    }

    // Stopping keeps the choice; the next use resolves it again and reopens access.
    void stopAccessingKeepsTheChoice() {
        auto folder = make();
        folder->authorize(url(chosen_));
        // The second stopAccessing has nothing open to stop, so stopped holds a single entry.
        folder->stopAccessing();
        folder->stopAccessing();
        QCOMPARE(log_->stopped, QList<QUrl>{url(chosen_)});
        QVERIFY(defaults_->contains(ScreenshotFolderAuthorization::key));
        // After stopping, the kept choice is resolved once more and access is opened a second
        // time.
        QCOMPARE(folder->resolvedFolder(), std::optional<QUrl>(url(chosen_)));
        QCOMPARE(log_->resolves, 1);
        QCOMPARE(log_->started, (QList<QUrl>{url(chosen_), url(chosen_)}));
    }

    void destroyingLeavesAccessOpen() {
        // Destroying the authorization never calls stopAccessing.
        make()->authorize(url(chosen_));
        QVERIFY(log_->stopped.isEmpty());
    }
};

// Builds main on QCoreApplication. The .moc include is needed for the Q_OBJECT class defined in
// this .cpp.
QTEST_GUILESS_MAIN(TestScreenshotFolderAuthorization)
#include "tst_ScreenshotFolderAuthorization.moc"
