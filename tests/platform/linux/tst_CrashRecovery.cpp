// A run that hid the desktop icons and forced dark through the real backends (GSettings' keyfile
// store, MATE's desktop icons key) is killed with SIGKILL; the next run's journal puts back what is
// still Zorvik's, leaves alone what someone else changed, and never acts on an unreadable journal.

#include "FakeSystemStateBackends.h"
#include "GSettingsTestStore.h"

#include "core/PersistentSettingRecovery.h"
#include "core/ReversibleSystemStateManager.h"
#include "platform/linux/GSettingsAppearanceBackend.h"
#include "platform/linux/LinuxDesktopIconsBackend.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace zorvik;
using namespace zorvik::testing;

namespace {

const QString childFlag = QStringLiteral("--apply-then-wait");

std::unique_ptr<DesktopStateBackend> mateDesktop() {
    return std::make_unique<LinuxDesktopIconsBackend>(QStringLiteral("MATE"),
                                                      QDBusConnection(QStringLiteral("no bus")));
}

// The crashing run: journals and applies both changes, says so, and waits to be killed.
int applyThenWait(const QString& journalPath) {
    try {
        auto journal = std::make_shared<PersistentSettingRecovery>(journalPath);
        ReversibleSystemStateManager manager(mateDesktop(), std::make_unique<GSettingsAppearanceBackend>(),
                                             journal);
        manager.setHideDesktop(true);
        manager.setAppearanceOverride(AppearanceChoice::dark);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "apply failed: %s\n", qPrintable(failure.description()));
        return 1;
    }
    std::printf("applied\n");
    std::fflush(stdout);
    for (;;)
        pause();
}

} // namespace

class TestCrashRecovery : public QObject {
    Q_OBJECT

private:
    QTemporaryDir root_;
    QString journalPath_;
    std::optional<GSettingsTestStore> icons_;
    std::optional<GSettingsTestStore> scheme_;

    // Starts the crashing run, waits until it has applied everything, and kills it.
    void crashAfterApplying() {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {childFlag, journalPath_});
        QVERIFY2(child.waitForStarted(10000), qPrintable(child.errorString()));
        while (!child.canReadLine() && child.state() == QProcess::Running)
            child.waitForReadyRead(20000);
        QCOMPARE(child.readLine().trimmed(), QByteArray("applied"));
        QCOMPARE(::kill(pid_t(child.processId()), SIGKILL), 0);
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(root_.isValid(), qPrintable(root_.errorString()));
        const QString sources = QStringLiteral(ZORVIK_TEST_SCHEMAS);
        const QString schemas = root_.filePath(QStringLiteral("schemas"));
        QString error;
        QVERIFY2(compileSchemas({sources + QStringLiteral("/gnome"), sources + QStringLiteral("/mate")},
                                schemas, &error),
                 qPrintable(error));
        useKeyfileGSettings(root_.path(), schemas); // the killed child inherits it
        icons_.emplace("org.mate.background", "show-desktop-icons");
        scheme_.emplace("org.gnome.desktop.interface", "color-scheme");
        QVERIFY(icons_->isValid() && scheme_->isValid());
        journalPath_ = root_.filePath(QStringLiteral("data/com.zorvik.workmodes/setting-recovery-v1.json"));
    }

    void init() {
        QFile::remove(journalPath_);
        QVERIFY(icons_->put(unset));
        QVERIFY(scheme_->put(unset));
        QCOMPARE(icons_->get(), unset);
    }

    void recoveryAfterAKill_data() {
        QTest::addColumn<QString>("meanwhile"); // "", or "user chose light"
        QTest::addColumn<QString>("iconsAfter");
        QTest::addColumn<QString>("schemeAfter");
        QTest::newRow("both still ours") << ""
                                         << "true"
                                         << "'default'";
        QTest::newRow("user chose light meanwhile") << "light"
                                                    << "true"
                                                    << "'prefer-light'";
    }

    void recoveryAfterAKill() {
        QFETCH(QString, meanwhile);
        QFETCH(QString, iconsAfter);
        QFETCH(QString, schemeAfter);
        crashAfterApplying();
        // This process's keyfile store sees the killed run's writes once its file monitor fires.
        QTRY_COMPARE(icons_->get(), QStringLiteral("false"));
        QTRY_COMPARE(scheme_->get(), QStringLiteral("'prefer-dark'"));
        if (meanwhile == QLatin1String("light"))
            QVERIFY(scheme_->put(QStringLiteral("'prefer-light'")));

        PersistentSettingRecovery journal(journalPath_);
        QVERIFY(journal.hasPending());
        QVERIFY(!journal.isCorrupt());
        QVERIFY(journal.record().desktop && journal.record().appearance);
        auto desktop = mateDesktop();
        GSettingsAppearanceBackend appearance;
        FakeSystem nothingMuted;
        FakeOutputMuteBackend mute(nothingMuted);
        QCOMPARE(journal.recover(*desktop, appearance, mute), QStringList{});

        QCOMPARE(icons_->get() == unset ? QStringLiteral("true") : icons_->get(), iconsAfter);
        QCOMPARE(scheme_->get() == unset ? QStringLiteral("'default'") : scheme_->get(), schemeAfter);
        QVERIFY(!journal.hasPending());
        QVERIFY(!QFile::exists(journalPath_));
        QVERIFY(nothingMuted.writes.isEmpty());
    }

    void corruptJournalIsNeverActedOn() {
        crashAfterApplying();
        QTRY_COMPARE(icons_->get(), QStringLiteral("false"));
        QTRY_COMPARE(scheme_->get(), QStringLiteral("'prefer-dark'"));
        QFile file(journalPath_);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("{\"version\":1,\"desktop\":{\"original\":true");
        file.close();

        PersistentSettingRecovery journal(journalPath_);
        QVERIFY(journal.isCorrupt());
        auto desktop = mateDesktop();
        GSettingsAppearanceBackend appearance;
        FakeSystem nothingMuted;
        FakeOutputMuteBackend mute(nothingMuted);
        QCOMPARE(journal.recover(*desktop, appearance, mute),
                 QStringList{QStringLiteral("復原紀錄無法讀取；請先自行檢查桌面、外觀與靜音設定")});
        QCOMPARE(icons_->get(), QStringLiteral("false"));
        QCOMPARE(scheme_->get(), QStringLiteral("'prefer-dark'"));
        QVERIFY(QFile::exists(journalPath_));
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == childFlag)
        return applyThenWait(QString::fromLocal8Bit(argv[2]));
    TestCrashRecovery test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_CrashRecovery.moc"
