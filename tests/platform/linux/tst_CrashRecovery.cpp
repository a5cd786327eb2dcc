// SPDX-License-Identifier: GPL-3.0-or-later
// A run that hid the desktop icons and forced dark through the real backends (GSettings' keyfile
// store, MATE's desktop icons key; GNOME's color scheme or MATE's GTK theme) is killed with SIGKILL;
// the next run's journal puts back what is still Zorvik's, leaves alone what someone else changed,
// and never acts on an unreadable journal.

#include "AwaitTask.h"
#include "FakeSystemStateBackends.h"
#include "GSettingsTestStore.h"
#include "ThemeFolders.h"

#include "core/PersistentSettingRecovery.h"
#include "core/ReversibleSystemStateManager.h"
#include "platform/linux/GSettingsAppearanceBackend.h"
#include "platform/linux/LinuxDesktopIconsBackend.h"
#include "platform/linux/ThemeNameAppearanceBackend.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    return std::make_unique<LinuxDesktopIconsBackend>(
        RunningDesktop{LinuxDesktop::mate, QStringLiteral("MATE")},
        QDBusConnection(QStringLiteral("no bus")));
}

// "GNOME": the color scheme; "MATE": the GTK theme, with the themes installed under `themes`.
std::unique_ptr<AppearanceStateBackend> appearanceOf(const QString& desktop, const QString& themes) {
    if (desktop == QLatin1String("MATE"))
        return ThemeNameAppearanceBackend::mate({}, GtkThemes({themes}));
    return std::make_unique<GSettingsAppearanceBackend>(GSettingsSource{}, GtkThemes({themes}));
}

// The crashing run: journals and applies both changes, says so, and waits to be killed.
int applyThenWait(const QString& journalPath, const QString& desktop, const QString& themes) {
    try {
        auto journal = std::make_shared<PersistentSettingRecovery>(journalPath);
        ReversibleSystemStateManager manager(mateDesktop(), appearanceOf(desktop, themes), journal);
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
    std::optional<GSettingsTestStore> mateTheme_;
    std::optional<GSettingsTestStore> gnomeTheme_;

    QString themes() const { return root_.filePath(QStringLiteral("themes")); }

    // The next start's recovery of the journal on GNOME, with nothing muted.
    QStringList recoverOnGnome(PersistentSettingRecovery& journal) const {
        const auto desktopIcons = mateDesktop();
        const auto appearance = appearanceOf(QStringLiteral("GNOME"), themes());
        FakeSystem nothingMuted;
        FakeOutputMuteBackend mute(nothingMuted);
        return awaited(journal.recover(*desktopIcons, *appearance, mute));
    }
    GSettingsTestStore& appearanceStore(const QString& desktop) {
        return desktop == QLatin1String("MATE") ? *mateTheme_ : *scheme_;
    }

    // Starts the crashing run, waits until it has applied everything, and kills it.
    void crashAfterApplying(const QString& desktop = QStringLiteral("GNOME")) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {childFlag, journalPath_, desktop, themes()});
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
        mateTheme_.emplace("org.mate.interface", "gtk-theme");
        gnomeTheme_.emplace("org.gnome.desktop.interface", "gtk-theme");
        QVERIFY(icons_->isValid() && scheme_->isValid() && mateTheme_->isValid() && gnomeTheme_->isValid());
        for (const char* theme : {"Mint-Y-Aqua", "Mint-Y-Dark-Aqua", "Arc", "Yaru-blue", "Yaru-blue-dark"})
            QVERIFY(installTheme(themes(), QString::fromLatin1(theme)));
        journalPath_ = root_.filePath(QStringLiteral("data/com.zorvik.workmodes/setting-recovery-v1.json"));
    }

    void init() {
        QFile::remove(journalPath_);
        QVERIFY(icons_->put(unset));
        QVERIFY(scheme_->put(unset));
        QVERIFY(mateTheme_->put(unset));
        QVERIFY(gnomeTheme_->put(unset));
        QCOMPARE(icons_->get(), unset);
    }

    void recoveryAfterAKill_data() {
        QTest::addColumn<QString>("desktop");   // whose appearance setting: "GNOME" or "MATE"
        QTest::addColumn<QString>("before");    // the appearance setting before the run
        QTest::addColumn<QString>("applied");   // what the killed run left
        QTest::addColumn<QString>("meanwhile"); // what the user chose before the next run, or ""
        QTest::addColumn<QString>("after");
        QTest::newRow("both still ours") << "GNOME" << unset << "'prefer-dark'"
                                         << ""
                                         << "'default'";
        QTest::newRow("user chose light meanwhile") << "GNOME" << unset << "'prefer-dark'"
                                                    << "'prefer-light'"
                                                    << "'prefer-light'";
        // The new run knows only the dark theme: light is the theme that name belongs to.
        QTest::newRow("MATE theme, still ours") << "MATE"
                                                << "'Mint-Y-Aqua'"
                                                << "'Mint-Y-Dark-Aqua'"
                                                << ""
                                                << "'Mint-Y-Aqua'";
        QTest::newRow("MATE theme, user chose another light one") << "MATE"
                                                                  << "'Mint-Y-Aqua'"
                                                                  << "'Mint-Y-Dark-Aqua'"
                                                                  << "'Arc'"
                                                                  << "'Arc'";
    }

    void recoveryAfterAKill() {
        QFETCH(QString, desktop);
        QFETCH(QString, before);
        QFETCH(QString, applied);
        QFETCH(QString, meanwhile);
        QFETCH(QString, after);
        GSettingsTestStore& setting = appearanceStore(desktop);
        QVERIFY(setting.put(before));
        crashAfterApplying(desktop);
        // This process's keyfile store sees the killed run's writes once its file monitor fires.
        QTRY_COMPARE(icons_->get(), QStringLiteral("false"));
        QTRY_COMPARE(setting.get(), applied);
        if (!meanwhile.isEmpty())
            QVERIFY(setting.put(meanwhile));

        PersistentSettingRecovery journal(journalPath_);
        QVERIFY(journal.hasPending());
        QVERIFY(!journal.isCorrupt());
        QVERIFY(journal.record().desktop && journal.record().appearance);
        auto desktopIcons = mateDesktop();
        const auto appearanceBackend = appearanceOf(desktop, themes());
        FakeSystem nothingMuted;
        FakeOutputMuteBackend mute(nothingMuted);
        QCOMPARE(awaited(journal.recover(*desktopIcons, *appearanceBackend, mute)), QStringList{});

        QCOMPARE(icons_->get() == unset ? QStringLiteral("true") : icons_->get(), QStringLiteral("true"));
        QCOMPARE(setting.get() == unset ? QStringLiteral("'default'") : setting.get(), after);
        QVERIFY(!journal.hasPending());
        QVERIFY(!QFile::exists(journalPath_));
        QVERIFY(nothingMuted.writes.isEmpty());
    }

    // GNOME's color scheme has three values and Ubuntu switches a Yaru GTK theme along: recovery
    // after a kill puts back exactly the values found, as a normal end of the same run does.
    void exactValuesComeBack_data() {
        QTest::addColumn<bool>("crash");     // a kill and the next run's journal, or a normal end
        QTest::addColumn<QString>("scheme"); // color-scheme before the run
        QTest::addColumn<QString>("theme");  // gtk-theme before the run
        QTest::addColumn<QString>("appliedTheme");
        for (const bool crash : {true, false}) {
            const char* how = crash ? "after a kill" : "at a normal end";
            QTest::addRow("prefer-light, %s", how) << crash << "'prefer-light'" << unset << unset;
            QTest::addRow("default set by the user, %s", how) << crash << "'default'" << unset << unset;
            QTest::addRow("at its default, %s", how) << crash << unset << unset << unset;
            QTest::addRow("Yaru with prefer-light, %s", how) << crash << "'prefer-light'"
                                                             << "'Yaru-blue'"
                                                             << "'Yaru-blue-dark'";
        }
    }

    void exactValuesComeBack() {
        QFETCH(bool, crash);
        QFETCH(QString, scheme);
        QFETCH(QString, theme);
        QFETCH(QString, appliedTheme);
        QVERIFY(scheme_->put(scheme));
        QVERIFY(gnomeTheme_->put(theme));
        if (crash) {
            crashAfterApplying();
            QTRY_COMPARE(scheme_->get(), QStringLiteral("'prefer-dark'"));
            QTRY_COMPARE(gnomeTheme_->get(), appliedTheme);
            PersistentSettingRecovery journal(journalPath_);
            QVERIFY(journal.record().appearance);
            QCOMPARE(recoverOnGnome(journal), QStringList{});
        } else {
            auto journal = std::make_shared<PersistentSettingRecovery>(journalPath_);
            ReversibleSystemStateManager manager(mateDesktop(),
                                                 appearanceOf(QStringLiteral("GNOME"), themes()), journal);
            manager.setAppearanceOverride(AppearanceChoice::dark);
            QCOMPARE(scheme_->get(), QStringLiteral("'prefer-dark'"));
            QCOMPARE(gnomeTheme_->get(), appliedTheme);
            QCOMPARE(manager.restoreAll(), QStringList{});
        }
        QCOMPARE(scheme_->get(), scheme);
        QCOMPARE(gnomeTheme_->get(), theme);
        QVERIFY(!QFile::exists(journalPath_));
    }

    // A journal written before the desktop's own values were kept is still read, and recovered by
    // its light or dark alone.
    void journalWithoutDesktopValuesStillRecovers() {
        QVERIFY(scheme_->put(QStringLiteral("'prefer-dark'")));
        QVERIFY(QDir().mkpath(QFileInfo(journalPath_).absolutePath()));
        QFile file(journalPath_);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"version\":1,\"appearance\":{\"original\":\"light\",\"applied\":\"dark\","
                   "\"owner\":\"6E0C8E0A-3C6B-4D43-9F35-8F7D2B1C0A11\"}}");
        file.close();

        PersistentSettingRecovery journal(journalPath_);
        QVERIFY(!journal.isCorrupt());
        QVERIFY(journal.record().appearance);
        QCOMPARE(recoverOnGnome(journal), QStringList{});
        QCOMPARE(scheme_->get(), QStringLiteral("'default'"));
        QVERIFY(!QFile::exists(journalPath_));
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
        QCOMPARE(awaited(journal.recover(*desktop, appearance, mute)),
                 QStringList{QStringLiteral("復原紀錄無法讀取；請先自行檢查桌面、外觀與靜音設定")});
        QCOMPARE(icons_->get(), QStringLiteral("false"));
        QCOMPARE(scheme_->get(), QStringLiteral("'prefer-dark'"));
        QVERIFY(QFile::exists(journalPath_));
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 5 && QString::fromLocal8Bit(argv[1]) == childFlag)
        return applyThenWait(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                             QString::fromLocal8Bit(argv[4]));
    TestCrashRecovery test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_CrashRecovery.moc"
