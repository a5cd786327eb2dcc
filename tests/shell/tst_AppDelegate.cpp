// SPDX-License-Identifier: GPL-3.0-or-later
#include "AwaitTask.h"
#include "ShellFixture.h"

#include "core/OddlarkValidator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <exception>
#include <functional>
#include <stdexcept>

using namespace zorvik;
using namespace zorvik::testing;

namespace {

const QString refreshEvent = QStringLiteral("refresh");
const QString waitingToolTip = QStringLiteral("正在等待鎖定要求完成，完成後結束 Zorvik");
const QString retryMessage = QStringLiteral("需要重試還原");
const QString desktopJournal = QStringLiteral(
    R"({"version":1,"desktop":{"original":true,"applied":false,"owner":"6F1C2A7E-3B59-4C1D-9A0E-2D7B8C4F5A61"}})");

// Records each panel redraw among the platform's events, so tests see the order.
struct Fixture : ShellFixture {
    explicit Fixture(const QByteArray& journal = {}, bool withFeatures = false)
        : Fixture(writing(journal), withFeatures) {}
    explicit Fixture(const JournalMaker& makeJournal, bool withFeatures = false)
        : ShellFixture(makeJournal, withFeatures) {
        QObject::connect(&shell, &AppDelegate::panelRevisionChanged,
                         [this] { platform.events << refreshEvent; });
        answerTerminationRequests();
    }

    // Launches and lets the event loop run what launching left for it (the recovery prompt).
    void launch() {
        shell.applicationDidFinishLaunching();
        QCoreApplication::processEvents();
    }

    bool cafeRunning() const { return shell.store().cafeWork().isActive(); }
    double cafeDeadline() const { return *shell.store().cafeWork().deadline(); }
    bool journalOnDisk() const { return QFile::exists(recovery->path()); }
};

using Action = std::function<void(AppDelegate&)>;
// An operation asked for with the given way of reporting, and how it went.
using ReportedAction = std::function<Outcome(AppDelegate&, Report)>;

const QString headphonesId = QStringLiteral("00:1a:7d:da:71:13");

// A shell with the feed, the login item and paired headphones (chosen when `choose`), launched.
struct FeatureFixture : Fixture {
    explicit FeatureFixture(bool connected = false, bool choose = true) : Fixture(QByteArray(), true) {
        features.headphones->devices = {{headphonesId, QStringLiteral("Zorvik Buds"), connected}};
        if (choose)
            HeadphoneSelectionStore(features.defaults).save(headphonesId);
        launch();
        shell.refreshExternal();
        platform.events.clear();
        platform.systemLog.lines.clear();
    }
    ~FeatureFixture() {
        // A request still held would outlive the test.
        if (shell.headphoneBusy()) {
            features.gate->open();
            requestEnded();
        }
    }
    // Waits for the request's task to end; how long it takes is of no interest.
    bool requestEnded() {
        for (int i = 0; i < 6000 && shell.headphoneBusy(); ++i)
            QTest::qWait(10);
        return !shell.headphoneBusy();
    }
};

struct ModeCase {
    QList<Action> actions;
    QString modes; // the tooltip's second line; empty: none
};

} // namespace

Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(ReportedAction)
Q_DECLARE_METATYPE(zorvik::Report)
Q_DECLARE_METATYPE(QList<Action>)
Q_DECLARE_METATYPE(std::optional<QRect>)

class TestAppDelegate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Launching puts up the status item and the panel host, listens to the session, redraws, and
    // only then (from the event loop) asks about the journal. Nothing is timed yet, so no timer runs.
    void launchOrder() {
        Fixture f(desktopJournal.toUtf8());
        f.platform.answer = 1; // 稍後處理
        f.shell.applicationDidFinishLaunching();
        QCOMPARE(f.platform.events,
                 (QStringList{QStringLiteral("statusItem"), QStringLiteral("panel"),
                              QStringLiteral("observeSession"), refreshEvent,
                              // The tooltip says an earlier run's changes wait.
                              QStringLiteral("toolTip:Zorvik Work Modes\n上次的設定尚未還原")}));
        QCOMPARE(*f.platform.statusButton,
                 (StatusButton{QStringLiteral("cup.and.saucer"), QStringLiteral("Zorvik Work Modes"),
                               QStringLiteral("Zorvik Work Modes")}));
        QCOMPARE(f.platform.panelSize, QSize(356, 600));
        QVERIFY(!f.platform.timerTick);

        QCoreApplication::processEvents();
        QCOMPARE(f.platform.events.mid(5),
                 (QStringList{QStringLiteral("activate"), QStringLiteral("alert:上次的設定可能尚未還原")}));
    }

    // The one-second timer runs only while cafe mode is timed, so that an idle Zorvik never wakes
    // for nothing: starting cafe mode arms it, its end (at the deadline, by hand) stops it, and the
    // next start arms it again.
    void modeTimerRunsOnlyWhileCafeModeIsTimed() {
        Fixture f;
        f.launch();
        zorvik::testing::awaited(f.shell.workModes().togglePower(PowerMode::keepScreenOn));
        zorvik::testing::awaited(f.shell.workModes().toggleQuickPresent());
        zorvik::testing::awaited(f.shell.workModes().toggleHideDesktop());
        QVERIFY(!f.platform.timerTick);

        zorvik::testing::awaited(f.shell.workModes().toggleCafeWork());
        QVERIFY(f.cafeRunning());
        QVERIFY(f.platform.timerTick);
        QCOMPARE(f.platform.timerInterval, std::chrono::milliseconds(1000));
        f.now = f.cafeDeadline() - 1;
        f.platform.fireTimer();
        QVERIFY(f.platform.timerTick);
        f.now = f.cafeDeadline();
        f.platform.fireTimer();
        QVERIFY(!f.cafeRunning());
        QVERIFY(!f.platform.timerTick);

        zorvik::testing::awaited(f.shell.workModes().toggleCafeWork());
        QVERIFY(f.cafeRunning());
        QVERIFY(f.platform.timerTick);
        zorvik::testing::awaited(f.shell.workModes().toggleCafeWork());
        QVERIFY(!f.cafeRunning());
        QVERIFY(!f.platform.timerTick);
        QCOMPARE(f.platform.events.count(QStringLiteral("timer")), 2);
    }

    // The tick ends cafe mode once its deadline is reached, also while an alert is up, and redraws
    // the panel only when it did, so that no switch goes on showing an ended mode.
    void timerEndsCafeOnTime_data() {
        QTest::addColumn<double>("afterDeadline");
        QTest::addColumn<bool>("duringAlert");
        QTest::addColumn<bool>("ended");
        QTest::newRow("just before") << -0.001 << false << false;
        QTest::newRow("at the deadline") << 0.0 << false << true;
        QTest::newRow("at the deadline, alert open") << 0.0 << true << true;
        QTest::newRow("later, alert open") << 125.0 << true << true;
    }

    void timerEndsCafeOnTime() {
        QFETCH(double, afterDeadline);
        QFETCH(bool, duringAlert);
        QFETCH(bool, ended);
        Fixture f;
        f.launch();
        zorvik::testing::awaited(f.shell.workModes().toggleCafeWork());
        QVERIFY2(f.cafeRunning(), qPrintable(f.shell.store().lastError().value_or(QString())));
        QVERIFY(f.parts.backend.live() > 0);
        const int revision = f.shell.panelRevision();

        const auto tick = [&f, afterDeadline] {
            f.now = f.cafeDeadline() + afterDeadline;
            f.platform.fireTimer();
        };
        if (duringAlert) {
            bool runningWhenAlertClosed = true;
            f.platform.whileAlertIsUp = [&](const Alert&) {
                tick();
                runningWhenAlertClosed = f.cafeRunning();
                return 0;
            };
            f.shell.presentError(QStringLiteral("無法變更桌面顯示"));
            QCOMPARE(runningWhenAlertClosed, !ended);
        } else {
            tick();
        }
        QCOMPARE(f.cafeRunning(), !ended);
        QCOMPARE(f.shell.store().cafeWork().needsCleanup(), !ended);
        QCOMPARE(f.parts.backend.live() == 0, ended);
        QCOMPARE(f.shell.panelRevision(), revision + (ended ? 1 : 0));
        // Later ticks with nothing to end leave the panel alone.
        f.platform.fireTimer();
        QCOMPARE(f.shell.panelRevision(), revision + (ended ? 1 : 0));
    }

    // While the panel is open, each tick of a running cafe mode redraws it, so its countdown moves;
    // a closed panel is left alone.
    void openPanelCountsCafeDown() {
        Fixture f;
        f.launch();
        zorvik::testing::awaited(f.shell.workModes().toggleCafeWork());
        QVERIFY(f.cafeRunning());
        const QString before = f.shell.store().cafeStatus();
        int revision = f.shell.panelRevision();
        f.now += 1;
        f.platform.fireTimer();
        QCOMPARE(f.shell.panelRevision(), revision);

        f.platform.panelShown = true;
        f.now += 1;
        f.platform.fireTimer();
        QCOMPARE(f.shell.panelRevision(), revision + 1);
        QVERIFY(f.shell.store().cafeStatus() != before);
    }

    void actionsAlertAndRedrawInTheirOrder_data() {
        QTest::addColumn<ReportedAction>("action");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("refreshFirst");
        QTest::addColumn<Report>("report");
        using zorvik::testing::awaited;
        for (const Report report : {Report::alert, Report::toCaller}) {
            const char* to = report == Report::alert ? "alert" : "to the caller";
            QTest::addRow("cafe, %s", to) << ReportedAction([](AppDelegate& s, Report r) {
                return awaited(s.workModes().toggleCafeWork(r));
            }) << QStringLiteral("無法啟動或結束咖啡廳模式")
                                          << true << report;
            QTest::addRow("presentation, %s", to) << ReportedAction([](AppDelegate& s, Report r) {
                return awaited(s.workModes().toggleQuickPresent(r));
            }) << QStringLiteral("無法變更簡報模式")
                                                  << true << report;
            QTest::addRow("keep working, %s", to) << ReportedAction([](AppDelegate& s, Report r) {
                return awaited(s.workModes().togglePower(PowerMode::keepWorking, r));
            }) << QStringLiteral("無法變更背景工作不中斷")
                                                  << false << report;
            QTest::addRow("keep screen on, %s", to) << ReportedAction([](AppDelegate& s, Report r) {
                return awaited(s.workModes().togglePower(PowerMode::keepScreenOn, r));
            }) << QStringLiteral("無法變更螢幕保持亮著")
                                                    << false << report;
            QTest::addRow("hide desktop, %s", to) << ReportedAction([](AppDelegate& s, Report r) {
                return awaited(s.workModes().toggleHideDesktop(r));
            }) << QStringLiteral("無法變更桌面顯示")
                                                  << false << report;
            QTest::addRow("dark, %s", to) << ReportedAction([](AppDelegate& s, Report r) {
                return awaited(s.workModes().requestAppearance(AppearanceChoice::dark, r));
            }) << QStringLiteral("無法變更深色／淺色模式")
                                          << false << report;
        }
    }

    // A failing action alerts with the store's reason (and logs it); the panel redraws before the
    // alert where the new state is worth seeing behind it, after it otherwise. Reported to the
    // caller only, the same words come back with the failure's code, and nothing is shown.
    void actionsAlertAndRedrawInTheirOrder() {
        QFETCH(ReportedAction, action);
        QFETCH(QString, message);
        QFETCH(bool, refreshFirst);
        QFETCH(Report, report);
        Fixture f;
        f.backend.failAcquire = 5;
        f.parts.system.failDesktopRead = f.parts.system.failDesktopWrite = true;
        f.parts.system.failAppearanceRead = f.parts.system.failAppearanceWrite = true;
        const Outcome outcome = action(f.shell, report);

        const QString detail = f.shell.store().lastError().value_or(QString());
        QVERIFY(!detail.isEmpty());
        QCOMPARE(outcome.code, Outcome::Code::failed);
        QCOMPARE(outcome.title, message);
        QCOMPARE(outcome.detail, f.shell.alerts().forUser(detail));
        QCOMPARE(f.platform.systemLog.lines,
                 QStringList{QStringLiteral("Zorvik operation error: ") + detail});
        if (report == Report::toCaller) {
            QCOMPARE(f.platform.events, QStringList{refreshEvent});
            return;
        }
        const QStringList alerted{QStringLiteral("activate"), QStringLiteral("alert:") + message};
        QCOMPARE(f.platform.events,
                 refreshFirst ? QStringList{refreshEvent} + alerted : alerted + QStringList{refreshEvent});
        QCOMPARE(f.platform.alerts.first(),
                 (Alert{message, f.shell.alerts().forUser(detail), {QStringLiteral("好")}}));
    }

    void succeedingActionOnlyRedraws() {
        Fixture f;
        zorvik::testing::awaited(f.shell.workModes().togglePower(PowerMode::keepScreenOn));
        QCOMPARE(f.platform.events, QStringList{refreshEvent});
        QVERIFY(f.shell.store().isManualPowerEnabled(PowerMode::keepScreenOn));
        QVERIFY(f.platform.systemLog.lines.isEmpty());
    }

    void presentErrorWithoutDetail() {
        Fixture f;
        f.shell.presentError(QStringLiteral("無法變更桌面顯示"));
        QCOMPARE(f.platform.alerts.first().informativeText, QStringLiteral("請確認目前狀態後再試一次"));
        QVERIFY(f.platform.systemLog.lines.isEmpty());
    }

    void saveCafeSetting_data() {
        QTest::addColumn<bool>("cafeRunning");
        QTest::addColumn<std::int64_t>("minutes");
        QTest::addColumn<std::int64_t>("saved");
        QTest::addColumn<QStringList>("events");
        const QString failed = QStringLiteral("alert:無法儲存咖啡廳設定");
        QTest::newRow("offered duration")
            << false << std::int64_t(120) << std::int64_t(120) << QStringList{refreshEvent};
        QTest::newRow("duration not offered")
            << false << std::int64_t(45) << std::int64_t(60)
            << QStringList{QStringLiteral("activate"), failed, refreshEvent};
        QTest::newRow("while cafe runs") << true << std::int64_t(120) << std::int64_t(60) << QStringList{};
    }

    void saveCafeSetting() {
        QFETCH(bool, cafeRunning);
        QFETCH(std::int64_t, minutes);
        QFETCH(std::int64_t, saved);
        QFETCH(QStringList, events);
        Fixture f;
        if (cafeRunning) {
            zorvik::testing::awaited(f.shell.workModes().toggleCafeWork());
            QVERIFY(f.cafeRunning());
        }
        f.platform.events.clear();
        f.shell.workModes().saveCafeSetting(CafeSettingChange::setMinutes(minutes));
        f.shell.workModes().saveCafeSetting(CafeSettingChange::flip(CafeSettingChange::Kind::hideDesktop));
        QCOMPARE(f.shell.store().cafePresets().preset().minutes, saved);
        QCOMPARE(f.shell.store().cafePresets().preset().hideDesktop, cafeRunning);
        QCOMPARE(f.platform.events.mid(0, events.size()), events);
    }

    // A preset that cannot be stored says why, in the alert and the log, and stays as it was.
    void unsavedCafeSettingSaysWhy() {
        Fixture f;
        f.parts.defaults->setWriteFailure(
            QStringLiteral("/home/u/.config/zorvik/x.json: No space left on device"));
        f.shell.workModes().saveCafeSetting(CafeSettingChange::setMinutes(120));
        QCOMPARE(f.shell.store().cafePresets().preset().minutes, std::int64_t(60));
        QCOMPARE(f.platform.alerts.size(), 1);
        QCOMPARE(f.platform.alerts.first().message, QStringLiteral("無法儲存咖啡廳設定"));
        QVERIFY2(f.platform.alerts.first().informativeText.contains(QStringLiteral("磁碟空間不足")),
                 qPrintable(f.platform.alerts.first().informativeText));
        QCOMPARE(f.platform.systemLog.lines.size(), 1);
        QVERIFY(f.platform.systemLog.lines.first().contains(QStringLiteral("No space left on device")));
    }

    // The panel's height follows the status button's screen; a second click closes it.
    void togglePanel_data() {
        QTest::addColumn<std::optional<QRect>>("screen");
        QTest::addColumn<QSize>("size");
        QTest::newRow("short screen") << std::optional(QRect(0, 0, 800, 300)) << QSize(356, 320);
        QTest::newRow("tall screen") << std::optional(QRect(0, 0, 3000, 2000)) << QSize(356, 600);
        QTest::newRow("in between") << std::optional(QRect(0, 25, 1280, 500)) << QSize(356, 476);
        QTest::newRow("no screen") << std::optional<QRect>() << QSize(356, 600);
    }

    void togglePanel() {
        QFETCH(std::optional<QRect>, screen);
        QFETCH(QSize, size);
        Fixture f;
        f.shell.togglePanel(); // before launch: no status item, nothing happens
        QVERIFY(!f.platform.panelShown);
        f.launch();
        f.platform.screenFrame = screen;
        f.platform.clickStatusButton();
        QVERIFY(f.platform.panelShown);
        QCOMPARE(f.platform.panelSize, size);
        f.platform.clickStatusButton();
        QVERIFY(!f.platform.panelShown);
    }

    // Opening the panel re-reads what the desktop shows: icons the user showed again and a scheme
    // the user set are theirs from now on, logged as notices, with no alert and nothing written.
    // The same holds when it is opened from the tray's menu, a script or a second start.
    void openingThePanelFollowsTheDesktop_data() {
        QTest::addColumn<bool>("fromStatusButton");
        QTest::newRow("status button") << true;
        QTest::newRow("menu, script or second start") << false;
    }

    void openingThePanelFollowsTheDesktop() {
        QFETCH(bool, fromStatusButton);
        Fixture f;
        f.launch();
        zorvik::testing::awaited(f.shell.workModes().toggleHideDesktop());
        zorvik::testing::awaited(f.shell.workModes().requestAppearance(AppearanceChoice::dark));
        QVERIFY(f.shell.store().isHideDesktopActive() && f.shell.store().activeAppearanceOverride());
        f.parts.system.iconsVisible = true;
        f.parts.system.appearance = AppearanceChoice::light;
        f.parts.system.writes.clear();
        f.platform.events.clear();
        if (fromStatusButton)
            f.platform.clickStatusButton();
        else
            f.shell.showPanelAfresh([] {});
        QVERIFY(!f.shell.store().isHideDesktopActive());
        QVERIFY(!f.shell.store().activeAppearanceOverride());
        QVERIFY(f.platform.alerts.isEmpty());
        QVERIFY(!f.shell.store().lastError());
        QVERIFY(f.platform.events.contains(refreshEvent));
        QCOMPARE(f.platform.systemLog.lines.filter(QStringLiteral("Zorvik notice")).size(), 2);
        QVERIFY(f.parts.system.writes.isEmpty());
    }

    // The start's failure is shown unless the user (or quitting) cancelled it meanwhile.
    void privacyBreakStart_data() {
        QTest::addColumn<bool>("cancelFirst");
        QTest::addColumn<bool>("lockFails");
        QTest::addColumn<int>("failureAlerts");
        QTest::newRow("lock refused") << false << true << 1;
        QTest::newRow("cancelled, then refused") << true << true << 0;
        QTest::newRow("cancelled, then locked") << true << false << 0;
    }

    void privacyBreakStart() {
        QFETCH(bool, cancelFirst);
        QFETCH(bool, lockFails);
        QFETCH(int, failureAlerts);
        Fixture f;
        zorvik::testing::awaited(f.shell.workModes().togglePrivacyBreak());
        QVERIFY(f.shell.store().privacyBreak().isRequestInProgress());
        QVERIFY(f.shell.workModes().isPrivacyRequestRunning());
        const int revision = f.shell.panelRevision();
        QCoreApplication::processEvents(); // the second task shows the pending request
        QCOMPARE(f.shell.panelRevision(), revision + 1);
        if (cancelFirst) {
            zorvik::testing::awaited(f.shell.workModes().togglePrivacyBreak());
            QVERIFY(!f.shell.store().privacyBreak().needsCleanup());
        }
        if (lockFails)
            f.parts.screen->fail(QStringLiteral("logind refused"));
        else
            f.parts.screen->succeed();
        QTRY_VERIFY(!f.shell.workModes().isPrivacyRequestRunning());
        QCOMPARE(f.platform.alerts.count(), failureAlerts);
        if (failureAlerts) {
            QCOMPARE(f.platform.alerts.first().message, QStringLiteral("無法確認「暫時離開」已鎖定 Mac"));
            // The backend's reason is all codes: the user is told what to do, the log has it.
            QCOMPARE(f.platform.alerts.first().informativeText,
                     QStringLiteral("Zorvik 已還原自己暫時變更的電源狀態，請改用 Apple 選單的「鎖定螢幕」"));
            QCOMPARE(f.platform.systemLog.lines,
                     QStringList{QStringLiteral("Zorvik operation error: ") + *f.shell.store().lastError()});
        }
        QVERIFY(!f.shell.store().privacyBreak().needsCleanup());
        QCOMPARE(f.parts.backend.live(), 0);
    }

    // A mode the store does not start while another has something to undo is refused, not failed:
    // a script can tell "not now" from a desktop that did not do what was asked.
    void startRefusedWhileABreakRunsIsRefused() {
        Fixture f;
        f.launch();
        zorvik::testing::awaited(f.shell.workModes().togglePrivacyBreak());
        f.parts.screen->succeed();
        QTRY_VERIFY(!f.shell.workModes().isPrivacyRequestRunning());
        const Outcome outcome =
            zorvik::testing::awaited(f.shell.workModes().toggleCafeWork(Report::toCaller));
        QCOMPARE(outcome.code, Outcome::Code::refused);
        QCOMPARE(outcome.detail, QStringLiteral("回來後請先點「我回來了」，再啟動咖啡廳模式"));
        QVERIFY(f.platform.alerts.isEmpty());
    }

    // The session's comings and goings reach the store: coming back to a session that was locked
    // during a break ends the break.
    void sessionNotificationsReachTheStore_data() {
        QTest::addColumn<bool>("resignFirst");
        QTest::addColumn<bool>("breakEnded");
        QTest::newRow("locked, then back") << true << true;
        QTest::newRow("back without a lock") << false << false;
    }

    void sessionNotificationsReachTheStore() {
        QFETCH(bool, resignFirst);
        QFETCH(bool, breakEnded);
        Fixture f;
        f.launch();
        zorvik::testing::awaited(f.shell.workModes().togglePrivacyBreak());
        f.parts.screen->succeed();
        QTRY_VERIFY(!f.shell.workModes().isPrivacyRequestRunning());
        QVERIFY(f.shell.store().privacyBreak().needsCleanup());
        const int revision = f.shell.panelRevision();
        if (resignFirst)
            f.platform.resignSession();
        f.platform.activateSession();
        QCOMPARE(!f.shell.store().privacyBreak().needsCleanup(), breakEnded);
        QCOMPARE(f.shell.panelRevision(), revision + 1);
    }

    // The prompt about an earlier run's journal: later changes nothing (it asks again next time);
    // the first button restores only through fresh backends, or discards an unreadable journal.
    // The earlier run's settings are still being put back (the desktop answers late) when the
    // user quits: the quit is answered once the recovery and the shutdown have ended, with
    // everything back and the journal settled.
    void quitDuringTheRecoveryWaitsForIt() {
        Fixture f(desktopJournal.toUtf8());
        f.parts.system.iconsVisible = false; // as the earlier run left it
        f.parts.system.answerAfter = std::chrono::milliseconds(50);
        f.platform.answer = 0;
        f.launch();
        QVERIFY(f.shell.isRecovering());

        f.shell.quitApp();
        QCOMPARE(f.platform.replies, QList<TerminateReply>{TerminateReply::later});
        QCOMPARE(f.platform.eventLoopEnds, 0);
        QTRY_VERIFY(!f.platform.termination.isReplyPending());
        QCOMPARE(f.platform.events.filter(QStringLiteral("reply:")),
                 QStringList{QStringLiteral("reply:yes")});
        QVERIFY(!f.shell.isRecovering());
        QCOMPARE(f.parts.system.writes, QStringList{QStringLiteral("desktop=1")});
        QVERIFY(!f.recovery->hasPending());
        f.parts.system.answerAfter = std::chrono::milliseconds(0);
    }

    void recoveryPrompt_data() {
        QTest::addColumn<QString>("journal");
        QTest::addColumn<bool>("desktopWriteFails");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("alerts");
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<bool>("journalStays");
        const QString pending = QStringLiteral("上次的設定可能尚未還原");
        const QString unreadable = QStringLiteral("無法讀取上次的設定復原紀錄");
        QTest::newRow("pending, later")
            << desktopJournal << false << 1 << QStringList{pending} << QStringList{} << true;
        QTest::newRow("pending, restored") << desktopJournal << false << 0 << QStringList{pending}
                                           << QStringList{QStringLiteral("desktop=1")} << false;
        QTest::newRow("pending, restoration left an item")
            << desktopJournal << true << 0 << QStringList{pending, QStringLiteral("部分設定仍需確認")}
            << QStringList{} << true;
        QTest::newRow("unreadable, later")
            << QStringLiteral("{ not json") << false << 1 << QStringList{unreadable} << QStringList{} << true;
        QTest::newRow("unreadable, cleared") << QStringLiteral("{ not json") << false << 0
                                             << QStringList{unreadable} << QStringList{} << false;
    }

    void recoveryPrompt() {
        QFETCH(QString, journal);
        QFETCH(bool, desktopWriteFails);
        QFETCH(int, answer);
        QFETCH(QStringList, alerts);
        QFETCH(QStringList, writes);
        QFETCH(bool, journalStays);
        Fixture f(journal.toUtf8());
        f.parts.system.iconsVisible = false; // as the earlier run left it
        f.parts.system.failDesktopWrite = desktopWriteFails;
        f.platform.answer = answer;
        f.launch();

        QStringList shown;
        for (const Alert& alert : f.platform.alerts)
            shown << alert.message;
        QCOMPARE(shown, alerts);
        const Alert& prompt = f.platform.alerts.first();
        QCOMPARE(prompt.buttons.last(), QStringLiteral("稍後處理"));
        QCOMPARE(prompt.buttons.first(),
                 journal == desktopJournal ? QStringLiteral("安全還原") : QStringLiteral("清除紀錄"));
        if (alerts.size() > 1) {
            QVERIFY(f.platform.alerts.last().informativeText.startsWith(QStringLiteral("桌面圖示：")));
            QVERIFY(f.platform.alerts.last().buttons.isEmpty());
        }
        QCOMPARE(f.parts.system.writes, writes);
        QCOMPARE(f.journalOnDisk(), journalStays);
        QCOMPARE(f.recovery->hasPending(), journalStays);
        // An unreadable journal is never restored from; nothing is when the user said later.
        QCOMPARE(f.recoveryBackendsMade, journal == desktopJournal && answer == 0 ? 1 : 0);
        QStringList redraws = f.platform.events;
        redraws.removeIf([](const QString& event) { return event.startsWith(QStringLiteral("toolTip:")); });
        QCOMPARE(redraws.last() == refreshEvent, answer == 0);
        QCOMPARE(f.platform.toolTip.contains(QStringLiteral("上次的設定尚未還原")), journalStays);
    }

    // A journal that could not be read is not called damaged and never deleted: the prompt says
    // why in a few words (the path and the system's reason go to the log) and offers to move it
    // aside, after which the modes can journal again.
    void unreadableJournalIsMovedAsideNeverDeleted_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("moved aside") << 0;
        QTest::newRow("later") << 1;
    }

    void unreadableJournalIsMovedAsideNeverDeleted() {
        QFETCH(int, answer);
        Fixture f([](const QString& path) { QDir().mkpath(path + QStringLiteral("/kept")); });
        const QString path = f.recovery->path();
        const QDir folder = QFileInfo(path).dir();
        f.platform.answer = answer;
        f.launch();

        QCOMPARE(f.platform.alerts.size(), 1);
        const Alert& prompt = f.platform.alerts.first();
        QCOMPARE(prompt.message, QStringLiteral("無法讀取上次的設定復原紀錄"));
        QVERIFY2(prompt.informativeText.startsWith(QStringLiteral("紀錄的位置上是一個資料夾")),
                 qPrintable(prompt.informativeText));
        QVERIFY(!prompt.informativeText.contains(QStringLiteral("損壞")));
        QCOMPARE(prompt.buttons, (QStringList{QStringLiteral("移到一旁"), QStringLiteral("稍後處理")}));
        QVERIFY(!f.platform.systemLog.lines.isEmpty());
        QCOMPARE(f.platform.systemLog.lines.first(), QStringLiteral("Zorvik restoration error: ") + path +
                                                         QStringLiteral(": a folder, not a file"));

        const QStringList beside =
            folder.entryList({QStringLiteral("setting-recovery-v1.json.unusable-*")}, QDir::Dirs);
        QCOMPARE(QFileInfo(path).isDir(), answer != 0);
        QCOMPARE(beside.size(), answer == 0 ? 1 : 0);
        QCOMPARE(f.recovery->hasPending(), answer != 0);
        if (answer == 0) {
            QVERIFY(QFileInfo::exists(folder.filePath(beside.first() + QStringLiteral("/kept"))));
            QVERIFY(f.platform.systemLog.lines.last().contains(beside.first()));
            f.recovery->recordDesktop(true, false);
        }
    }

    // Clearing a damaged journal that fails shows and logs why, not a generic text.
    void failedClearingSaysWhy() {
        Fixture f("{ not json");
        // Since it was read, a folder with something in it has taken its place: it cannot be deleted.
        QVERIFY(QFile::remove(f.recovery->path()));
        QVERIFY(QDir().mkpath(f.recovery->path() + QStringLiteral("/inside")));
        f.platform.answer = 0;
        f.launch();
        QCOMPARE(f.platform.alerts.size(), 2);
        QCOMPARE(f.platform.alerts.last().message, QStringLiteral("無法清除設定復原紀錄"));
        QVERIFY2(f.platform.alerts.last().informativeText.startsWith(QStringLiteral("那裡是資料夾")),
                 qPrintable(f.platform.alerts.last().informativeText));
        // The path and the system's text are in the log.
        QCOMPARE(f.platform.systemLog.lines.size(), 1);
        QVERIFY2(f.platform.systemLog.lines.first().startsWith(QStringLiteral("Zorvik operation error: ") +
                                                               f.recovery->path() + QStringLiteral(": ")),
                 qPrintable(f.platform.systemLog.lines.first()));
        QVERIFY(f.recovery->hasPending());
    }

    void noJournalNoPrompt() {
        Fixture f;
        f.launch();
        QVERIFY(f.platform.alerts.isEmpty());
    }

    // Nothing to undo, or everything undone: the application may end at once; the final pass
    // releases what is left.
    void quitEndsAtOnce() {
        Fixture f;
        f.launch();
        zorvik::testing::awaited(f.shell.workModes().togglePower(PowerMode::keepScreenOn));
        zorvik::testing::awaited(f.shell.workModes().toggleHideDesktop());
        QCOMPARE(f.parts.system.iconsVisible, false);
        f.platform.events.clear();
        f.shell.quitApp();
        QCOMPARE(f.platform.replies, QList<TerminateReply>{TerminateReply::now});
        QCOMPARE(f.platform.eventLoopEnds, 1);
        QCOMPARE(f.parts.backend.live(), 0);
        QCOMPARE(f.parts.system.iconsVisible, true);
        QVERIFY(f.platform.alerts.isEmpty());
        QVERIFY(f.platform.systemLog.lines.isEmpty());
        QVERIFY(!f.platform.timerTick);
        QVERIFY(!f.platform.sessionResigned);
    }

    // A restoration that fails keeps Zorvik open with the retry message; quitting again retries.
    void quitCancelledWhenRestorationFails() {
        Fixture f;
        f.launch();
        zorvik::testing::awaited(f.shell.workModes().togglePower(PowerMode::keepWorking));
        f.backend.failRelease = {1};
        f.shell.quitApp();
        QCOMPARE(f.platform.replies, QList<TerminateReply>{TerminateReply::cancel});
        QCOMPARE(f.platform.eventLoopEnds, 0);
        const QString detail = *f.shell.store().lastError();
        QCOMPARE(f.platform.alerts,
                 (QList<Alert>{{retryMessage,
                                QStringLiteral("Zorvik 會保持開啟，請重試結束目前模式或再次結束 Zorvik"),
                                {QStringLiteral("讓 Zorvik 保持開啟")}}}));
        QCOMPARE(f.platform.systemLog.lines,
                 QStringList{QStringLiteral("Zorvik restoration error: ") + detail});
        QCOMPARE(f.platform.events.last(), refreshEvent);
        // Zorvik goes on as before: a cafe mode started now is timed again.
        zorvik::testing::awaited(f.shell.workModes().toggleCafeWork());
        QVERIFY(f.cafeRunning());
        QVERIFY(f.platform.timerTick);
        zorvik::testing::awaited(f.shell.workModes().toggleCafeWork());
        QVERIFY(!f.platform.timerTick);

        f.backend.failRelease.clear();
        f.shell.quitApp();
        QCOMPARE(f.platform.replies.last(), TerminateReply::now);
        QCOMPARE(f.platform.eventLoopEnds, 1);
        QCOMPARE(f.parts.backend.live(), 0);
    }

    // The user unmuted (or changed the output) during cafe mode: ending the mode or Zorvik is no
    // failure. The mode ends, Zorvik quits, the output stays as the user left it, and the user's
    // change is told once, in the banner and the log, never as a retry.
    void userChangeIsANoticeNotAFailure_data() {
        QTest::addColumn<bool>("quit");
        QTest::addColumn<bool>("tickFirst");
        QTest::newRow("cafe ended") << false << false;
        QTest::newRow("cafe ended, seen by a tick first") << false << true;
        QTest::newRow("Zorvik quit") << true << false;
        QTest::newRow("Zorvik quit, seen by a tick first") << true << true;
    }

    void userChangeIsANoticeNotAFailure() {
        QFETCH(bool, quit);
        QFETCH(bool, tickFirst);
        Fixture f;
        f.launch();
        zorvik::testing::awaited(f.shell.workModes().toggleCafeWork());
        QVERIFY(f.cafeRunning());
        QVERIFY(f.parts.system.output.muted);
        f.parts.system.output.muted = false; // by hand
        const QString notice = tickFirst ? QStringLiteral("音訊輸出或音量已變更，Zorvik 不會自動取消靜音")
                                         : QStringLiteral("音訊狀態已變更，Zorvik 沒有取消靜音；請自行確認");
        if (tickFirst) {
            const int revision = f.shell.panelRevision();
            f.platform.fireTimer();
            // Shown at once, while the mode goes on.
            QVERIFY(f.cafeRunning());
            QCOMPARE(f.shell.panelRevision(), revision + 1);
            QCOMPARE(f.shell.store().lastError(), std::optional(notice));
        }
        f.platform.events.clear();
        if (quit) {
            QVERIFY(f.shell.quitApp());
            QCOMPARE(f.platform.replies, QList<TerminateReply>{TerminateReply::now});
            QCOMPARE(f.platform.eventLoopEnds, 1);
        } else {
            zorvik::testing::awaited(f.shell.workModes().toggleCafeWork());
            QVERIFY(!f.shell.store().cafeWork().needsCleanup());
            // Told once: by the tick, else by the end.
            QCOMPARE(f.shell.store().lastError(), tickFirst ? std::nullopt : std::optional(notice));
            QCOMPARE(f.shell.store().cafeStatus(), QStringLiteral("尚未啟動"));
        }
        QVERIFY(f.platform.alerts.isEmpty());
        QCOMPARE(f.platform.systemLog.lines, QStringList{QStringLiteral("Zorvik notice: ") + notice});
        QCOMPARE(f.parts.system.output.muted, false);
        QCOMPARE(f.parts.backend.live(), 0);
    }

    // Quitting while a lock request runs: everything is undone at once, the answer waits for the
    // request, and then the application ends, or stays when something still could not be undone.
    void quitWaitsForTheLockRequest_data() {
        QTest::addColumn<bool>("restoreFails");
        QTest::addColumn<bool>("lockFails");
        QTest::addColumn<bool>("notAFailure"); // the request fails with an exception of another kind
        QTest::newRow("request completes, clean") << false << false << false;
        QTest::newRow("request fails, clean") << false << true << false;
        QTest::newRow("request throws something else, clean") << false << true << true;
        QTest::newRow("request completes, desktop cannot be restored") << true << false << false;
    }

    void quitWaitsForTheLockRequest() {
        QFETCH(bool, restoreFails);
        QFETCH(bool, lockFails);
        QFETCH(bool, notAFailure);
        Fixture f;
        f.launch();
        zorvik::testing::awaited(f.shell.workModes().togglePower(PowerMode::keepScreenOn));
        zorvik::testing::awaited(f.shell.workModes().toggleHideDesktop());
        f.parts.system.failDesktopWrite = restoreFails;
        zorvik::testing::awaited(f.shell.workModes().togglePrivacyBreak());
        QVERIFY(f.shell.store().privacyBreak().isRequestInProgress());

        f.shell.quitApp();
        QCOMPARE(f.platform.replies, QList<TerminateReply>{TerminateReply::later});
        QVERIFY(f.shell.isWaitingToTerminate());
        QCOMPARE(f.platform.toolTip, waitingToolTip);
        // Undone before the wait, except what cannot be.
        QCOMPARE(f.parts.backend.live(), 0);
        QCOMPARE(f.parts.system.iconsVisible, !restoreFails);
        QVERIFY(!f.shell.store().privacyBreak().needsCleanup());

        // Held: a second quit starts no second wait; the session's news does not reach the store.
        f.shell.quitApp();
        QCOMPARE(f.platform.replies.last(), TerminateReply::later);
        QCOMPARE(f.platform.events.count(QStringLiteral("toolTip:") + waitingToolTip), 1);
        QCoreApplication::processEvents();
        const int revision = f.shell.panelRevision();
        f.platform.resignSession();
        f.platform.activateSession();
        QCOMPARE(f.shell.panelRevision(), revision);
        QCOMPARE(f.platform.eventLoopEnds, 0);
        QCOMPARE(f.platform.termination.isReplyPending(), true);

        if (notAFailure)
            f.parts.screen->fail(std::make_exception_ptr(std::runtime_error("lock helper crashed")));
        else if (lockFails)
            f.parts.screen->fail(QStringLiteral("logind refused"));
        else
            f.parts.screen->succeed();
        QTRY_VERIFY(!f.shell.isWaitingToTerminate());
        QVERIFY(!f.shell.store().privacyBreak().isRequestInProgress());
        QVERIFY(!f.platform.termination.isReplyPending());
        // The start ends without its failure alert.
        for (const Alert& alert : f.platform.alerts)
            QVERIFY(alert.message != QStringLiteral("無法確認「暫時離開」已鎖定 Mac"));

        if (!restoreFails) {
            QVERIFY(f.platform.events.contains(QStringLiteral("reply:yes")));
            QCOMPARE(f.platform.eventLoopEnds, 1);
            QVERIFY(f.platform.alerts.isEmpty());
            QVERIFY(f.platform.systemLog.lines.isEmpty());
            QCOMPARE(f.parts.backend.live(), 0);
            return;
        }
        QVERIFY(f.platform.events.contains(QStringLiteral("reply:no")));
        QCOMPARE(f.platform.eventLoopEnds, 0);
        const QString detail = *f.shell.store().lastError();
        QCOMPARE(f.platform.systemLog.lines,
                 (QStringList{QStringLiteral("Zorvik shutdown: ") + detail,
                              QStringLiteral("Zorvik restoration error: ") + detail}));
        QCOMPARE(f.platform.alerts.last().message, retryMessage);
        QCOMPARE(f.platform.toolTip, QStringLiteral("Zorvik Work Modes"));
        // Back to running; quitting again retries.
        f.parts.system.failDesktopWrite = false;
        f.shell.quitApp();
        QCOMPARE(f.platform.replies.last(), TerminateReply::now);
        QCOMPARE(f.platform.eventLoopEnds, 1);
        QVERIFY(f.parts.system.iconsVisible);
    }

    // The final pass logs what it could not undo; nothing is shown.
    void finalPassLogsWhatFailed() {
        Fixture f;
        zorvik::testing::awaited(f.shell.workModes().togglePower(PowerMode::keepScreenOn));
        zorvik::testing::awaited(f.shell.workModes().togglePower(PowerMode::keepWorking));
        f.backend.failRelease = {1, 2};
        zorvik::testing::awaited(f.shell.applicationWillTerminate());
        QCOMPARE(
            f.platform.systemLog.lines,
            QStringList{QStringLiteral("Zorvik shutdown: 螢幕保持亮著：釋放電源狀態失敗（IOKit -536870199）\n"
                                       "背景工作不中斷：釋放電源狀態失敗（IOKit -536870199）")});
        QVERIFY(f.platform.alerts.isEmpty());
    }

    // A connect or disconnect runs on a worker thread: meanwhile the shell is busy, the panel
    // redraws to show it, and no other headphone access happens (no second request, no choice, no
    // read). Its outcome sets or clears the banner, logs the controller's reason and re-reads.
    void headphoneRequest_data() {
        QTest::addColumn<bool>("connectedBefore");
        QTest::addColumn<bool>("takesEffect");
        QTest::addColumn<QString>("requestFailure");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("connect") << false << true << QString() << QString() << QString();
        QTest::newRow("disconnect") << true << true << QString() << QString() << QString();
        QTest::newRow("connect not observed")
            << false << false << QString() << QStringLiteral("無法確認耳機已連線，請到 macOS 藍牙設定檢查")
            << QStringLiteral(
                   "Zorvik Bluetooth connect: Requested state was not observed. Check headphones and "
                   "retry explicitly.");
        QTest::newRow("disconnect refused")
            << true << true
            << QStringLiteral("Bluetooth request failed (org.bluez.Error.Failed). Retry explicitly.")
            << QStringLiteral("無法確認耳機已中斷連線，請到 macOS 藍牙設定檢查")
            << QStringLiteral(
                   "Zorvik Bluetooth disconnect: Bluetooth request failed (org.bluez.Error.Failed). "
                   "Retry explicitly.");
    }

    void headphoneRequest() {
        QFETCH(bool, connectedBefore);
        QFETCH(bool, takesEffect);
        QFETCH(QString, requestFailure);
        QFETCH(QString, banner);
        QFETCH(QString, logLine);
        FeatureFixture f(connectedBefore);
        QCOMPARE(f.shell.headphoneStatus(),
                 connectedBefore ? HeadphoneStatus::connected : HeadphoneStatus::disconnected);
        f.features.headphones->requestsTakeEffect = takesEffect;
        if (!requestFailure.isEmpty())
            f.features.headphones->requestFailure = requestFailure;
        f.features.gate->hold = true;
        const int revision = f.shell.panelRevision();

        f.shell.uiSetHeadphoneConnected(!connectedBefore);
        QVERIFY(f.shell.headphoneBusy());
        QCOMPARE(f.shell.panelRevision(), revision + 1);
        QCOMPARE(f.features.gate->entered, 1);
        // Nothing else reaches the headphones while the request runs.
        f.features.headphones->listFailure = QStringLiteral("unreadable");
        f.shell.uiSetHeadphoneConnected(!connectedBefore);
        f.shell.uiSelectHeadphone(headphonesId);
        f.shell.refreshExternal();
        QVERIFY(!f.shell.headphoneError());
        QVERIFY(f.shell.headphoneBusy());
        f.features.headphones->listFailure.reset();

        f.features.gate->open();
        QVERIFY(f.requestEnded());
        QCOMPARE(f.features.headphones->requests,
                 (QList<std::pair<QString, bool>>{{headphonesId, !connectedBefore}}));
        // A task on the main thread waits for the device; no worker thread is left behind.
        QVERIFY(!f.features.gate->offMainThread);
        QCOMPARE(f.shell.headphoneError().value_or(QString()), banner);
        QCOMPARE(f.platform.systemLog.lines, logLine.isEmpty() ? QStringList() : QStringList{logLine});
        const bool connectedAfter =
            takesEffect && requestFailure.isEmpty() ? !connectedBefore : connectedBefore;
        QCOMPARE(f.shell.headphoneStatus(),
                 connectedAfter ? HeadphoneStatus::connected : HeadphoneStatus::disconnected);
        QCOMPARE(f.shell.headphones().first().connected, connectedAfter);
    }

    // A request that cannot even start (no backend to be had) still ends: the headphones are not
    // left busy for good, the banner says the request failed and the log says why.
    void headphoneRequestThatCannotStartEnds() {
        FeatureFixture f;
        *f.features.headphoneBackendFailures = 1;
        f.shell.uiSetHeadphoneConnected(true);
        QVERIFY(f.requestEnded());
        QCOMPARE(f.shell.headphoneError(), QStringLiteral("無法確認耳機已連線，請到 macOS 藍牙設定檢查"));
        QCOMPARE(f.platform.systemLog.lines,
                 QStringList{QStringLiteral("Zorvik Bluetooth connect: no Bluetooth backend")});
        QVERIFY(f.features.headphones->requests.isEmpty());
    }

    // Without a readable choice there is nothing to switch: no request, no busy state.
    void headphoneRequestNeedsAKnownState() {
        FeatureFixture f(false, false);
        QCOMPARE(f.shell.headphoneStatus(), HeadphoneStatus::noSelection);
        const int revision = f.shell.panelRevision();
        f.shell.uiSetHeadphoneConnected(true);
        QVERIFY(!f.shell.headphoneBusy());
        QCOMPARE(f.shell.panelRevision(), revision);
        QVERIFY(f.features.headphones->requests.isEmpty());
    }

    // Reading fails in two ways, each with its banner and log line; a later good read keeps the
    // banner, a good choice clears it, a refused choice sets its own.
    void headphoneReadsAndChoices() {
        FeatureFixture f;
        f.features.headphones->listFailure = QStringLiteral("BlueZ is not running");
        f.shell.refreshExternal();
        QVERIFY(f.shell.headphones().isEmpty());
        QCOMPARE(f.shell.headphoneStatus(), HeadphoneStatus::unavailable);
        QCOMPARE(f.shell.headphoneError(), QStringLiteral("無法確認所選耳機的連線狀態"));
        QCOMPARE(f.platform.systemLog.lines,
                 (QStringList{QStringLiteral("Zorvik Bluetooth read: BlueZ is not running"),
                              QStringLiteral("Zorvik Bluetooth status: BlueZ is not running")}));

        f.features.headphones->listFailure.reset();
        f.shell.refreshExternal();
        QCOMPARE(f.shell.headphones().size(), 1);
        QCOMPARE(f.shell.headphoneStatus(), HeadphoneStatus::disconnected);
        QCOMPARE(f.shell.headphoneError(), QStringLiteral("無法確認所選耳機的連線狀態"));

        f.platform.systemLog.lines.clear();
        f.shell.uiSelectHeadphone(QStringLiteral("11:22:33:44:55:66"));
        QCOMPARE(f.shell.headphoneError(), QStringLiteral("所選耳機目前不可用，請到 macOS 藍牙設定確認"));
        QCOMPARE(
            f.platform.systemLog.lines,
            QStringList{QStringLiteral("Zorvik Bluetooth selection: Headphones are no longer in the paired "
                                       "list. Pair through macOS first.")});
        QCOMPARE(f.shell.selectedHeadphoneId(), headphonesId);

        f.shell.uiSelectHeadphone(headphonesId);
        QVERIFY(!f.shell.headphoneError());
        QCOMPARE(f.shell.headphoneStatus(), HeadphoneStatus::disconnected);
    }

    // No Bluetooth at all is said as such, not shown as an empty picker; it goes when Bluetooth comes.
    void noBluetoothIsSaid() {
        FeatureFixture f;
        f.features.headphones->devices.clear();
        f.features.headphones->hasBluetooth = false;
        f.shell.refreshExternal();
        QVERIFY(f.shell.headphones().isEmpty());
        QCOMPARE(f.shell.headphoneError(), QStringLiteral("這台電腦目前沒有可用的藍牙，無法切換耳機"));

        f.features.headphones->hasBluetooth = true;
        f.shell.refreshExternal();
        QVERIFY(f.shell.headphoneError() != AppDelegate::bluetoothUnavailableError);
    }

    // A stored choice that cannot be read leaves nothing chosen and says so in the banner.
    void unreadableChoiceIsReported() {
        FeatureFixture f(false, false);
        f.features.defaults->setData(HeadphoneSelectionStore::key, QByteArray(R"({"version":2,"id":"x"})"));
        f.shell.refreshExternal();
        QCOMPARE(f.shell.headphoneStatus(), HeadphoneStatus::noSelection);
        QCOMPARE(f.shell.headphoneError(), QStringLiteral("無法確認所選耳機的連線狀態"));
        QCOMPARE(f.platform.systemLog.lines,
                 QStringList{
                     QStringLiteral("Zorvik Bluetooth status: Saved headphone selection could not be read. "
                                    "Select again.")});
    }

    // Registering redraws once the request has begun and again when it has ended; a refusal is
    // the controller's caption. Disabling unregisters and redraws.
    void loginItemOutcomes() {
        FeatureFixture f;
        QVERIFY(f.shell.launchAtLogin()->hasStarted());
        f.features.loginItem->registerFailure =
            LaunchAtLoginFailure(QStringLiteral("Zorvik.Autostart"), 5, QStringLiteral("磁碟已滿"));
        const int revision = f.shell.panelRevision();
        bool registeringShown = false;
        QObject::connect(&f.shell, &AppDelegate::panelRevisionChanged, &f.shell, [&] {
            registeringShown = registeringShown || f.shell.launchAtLogin()->isRegistering();
        });
        f.shell.uiRequestLaunchAtLogin();
        QTRY_VERIFY_WITH_TIMEOUT(f.shell.panelRevision() == revision + 2, 60000);
        QVERIFY(registeringShown);
        QVERIFY(!f.shell.launchAtLogin()->isRegistering());
        QCOMPARE(f.shell.launchAtLogin()->caption(),
                 QStringLiteral("無法啟用登入 Mac 時自動開啟（Zorvik.Autostart 5）：磁碟已滿"));

        f.features.loginItem->registerFailure.reset();
        f.shell.uiRequestLaunchAtLogin();
        QTRY_VERIFY_WITH_TIMEOUT(f.shell.panelRevision() == revision + 4, 60000);
        QCOMPARE(f.shell.launchAtLogin()->status(), LaunchAtLoginStatus::enabled);
        QVERIFY(!f.shell.launchAtLogin()->lastError());

        f.shell.disableLaunchAtLogin();
        QCOMPARE(f.shell.panelRevision(), revision + 5);
        QCOMPARE(f.features.loginItem->unregisterCalls, 1);
        QCOMPARE(f.shell.launchAtLogin()->status(), LaunchAtLoginStatus::notRegistered);

        f.shell.openLoginItemSettings();
        QCOMPARE(f.platform.events.last(), QStringLiteral("openLoginItemSettings"));
    }

    // Launching shows the cached feed and fetches from the event loop; opening an item marks it
    // read, redraws, and then opens its address.
    void feedAtLaunchAndOpeningAnItem() {
        Fixture f(QByteArray(), true);
        OddlarkCacheStore(f.features.defaults, QStringLiteral("zorvik.oddlark.cache"))
            .save(OddlarkValidator::decode(FakeShellFeatures::feedDocument({QStringLiteral("cached")})));
        f.features.feed->body = FakeShellFeatures::feedDocument({QStringLiteral("a"), QStringLiteral("b")});
        f.shell.applicationDidFinishLaunching();
        QCOMPARE(f.shell.feedItems().size(), 1);
        QCOMPARE(f.features.feed->requests, 0);
        QCoreApplication::processEvents();
        QCOMPARE(f.features.feed->requests, 1);
        QTRY_COMPARE_WITH_TIMEOUT(f.shell.feedItems().size(), 2, 60000);
        QVERIFY(f.shell.feedItems().at(1).isNew);

        f.platform.events.clear();
        f.shell.uiOpenOddlarkItem(f.shell.feedItems().at(1));
        QCOMPARE(f.platform.events,
                 (QStringList{refreshEvent, QStringLiteral("openUrl:https://zorvik.example/b")}));
        QVERIFY(!f.shell.feedItems().at(1).isNew);
        QVERIFY(f.shell.feedItems().at(0).isNew);
    }

    // Opening the panel re-reads the login item and the headphones before it shows, and asks the
    // feed afterwards (which fetches at most every five minutes); closing reads nothing.
    void openingThePanelRefreshesExternalState() {
        FeatureFixture f;
        f.platform.screenFrame = QRect(0, 0, 1280, 800);
        QCOMPARE(f.features.feed->requests, 1);
        f.features.loginItem->status = LaunchAtLoginStatus::requiresApproval;
        f.features.headphones->devices.first().connected = true;

        f.platform.clickStatusButton();
        QCOMPARE(f.platform.events.mid(0, 2), (QStringList{refreshEvent, QStringLiteral("showPanel")}));
        QCOMPARE(f.shell.launchAtLogin()->status(), LaunchAtLoginStatus::requiresApproval);
        QCOMPARE(f.shell.headphoneStatus(), HeadphoneStatus::connected);
        // Within five minutes of the launch's fetch: no second one, but a redraw.
        QTRY_COMPARE_WITH_TIMEOUT(f.platform.events.size(), 3, 60000);
        QCOMPARE(f.features.feed->requests, 1);

        f.platform.clickStatusButton();
        QCOMPARE(f.platform.events.mid(3), QStringList{QStringLiteral("closePanel")});
    }

    // The cup is filled and the tooltip names the modes on a second line while any mode keeps the
    // machine awake; both go back when none does.
    void statusItemShowsModesKeepingAwake_data() {
        QTest::addColumn<QList<Action>>("actions");
        QTest::addColumn<QString>("modes");
        QTest::newRow("none") << QList<Action>{} << QString();
        QTest::newRow("screen on") << QList<Action>{[](AppDelegate& s) {
            zorvik::testing::awaited(s.workModes().togglePower(PowerMode::keepScreenOn));
        }} << QStringLiteral("螢幕保持亮著");
        QTest::newRow("both switches")
            << QList<Action>{[](AppDelegate& s) {
                                 zorvik::testing::awaited(s.workModes().togglePower(PowerMode::keepWorking));
                             },
                             [](AppDelegate& s) {
                                 zorvik::testing::awaited(s.workModes().togglePower(PowerMode::keepScreenOn));
                             }}
            << QStringLiteral("螢幕保持亮著、背景工作不中斷");
        QTest::newRow("screen on and cafe")
            << QList<Action>{[](AppDelegate& s) {
                                 zorvik::testing::awaited(s.workModes().togglePower(PowerMode::keepScreenOn));
                             },
                             [](AppDelegate& s) { zorvik::testing::awaited(s.workModes().toggleCafeWork()); }}
            << QStringLiteral("螢幕保持亮著、咖啡廳模式");
        QTest::newRow("presentation") << QList<Action>{[](AppDelegate& s) {
            zorvik::testing::awaited(s.workModes().toggleQuickPresent());
        }} << QStringLiteral("簡報模式");
        QTest::newRow("switched off again")
            << QList<Action>{[](AppDelegate& s) {
                                 zorvik::testing::awaited(s.workModes().togglePower(PowerMode::keepScreenOn));
                             },
                             [](AppDelegate& s) {
                                 zorvik::testing::awaited(s.workModes().togglePower(PowerMode::keepScreenOn));
                             }}
            << QString();
    }

    void statusItemShowsModesKeepingAwake() {
        QFETCH(QList<Action>, actions);
        QFETCH(QString, modes);
        Fixture f;
        f.launch();
        QCOMPARE(f.platform.statusSymbol, QStringLiteral("cup.and.saucer"));
        for (const Action& action : actions)
            action(f.shell);
        QVERIFY2(f.platform.alerts.isEmpty(), qPrintable(f.shell.store().lastError().value_or(QString())));
        QCOMPARE(f.platform.statusSymbol,
                 modes.isEmpty() ? QStringLiteral("cup.and.saucer") : QStringLiteral("cup.and.saucer.fill"));
        QCOMPARE(f.platform.toolTip, modes.isEmpty() ? QStringLiteral("Zorvik Work Modes")
                                                     : QStringLiteral("Zorvik Work Modes\n") + modes);
    }

    // A hold lost by itself empties the cup once the store is done with it.
    void statusItemFollowsALostHold() {
        Fixture f;
        f.launch();
        zorvik::testing::awaited(f.shell.workModes().togglePower(PowerMode::keepWorking));
        QCOMPARE(f.platform.statusSymbol, QStringLiteral("cup.and.saucer.fill"));
        f.backend.lose(1, QStringLiteral("啟用電源狀態失敗"));
        QCoreApplication::processEvents();
        QCOMPARE(f.platform.statusSymbol, QStringLiteral("cup.and.saucer"));
        QCOMPARE(f.platform.toolTip, QStringLiteral("Zorvik Work Modes"));
    }

    // A hold lost without the user doing anything: no alert, but the panel redraws with the switch
    // off and the reason in its banner, and redraws again when the hold is back.
    void lostHoldRedrawsThePanel() {
        Fixture f;
        zorvik::testing::awaited(f.shell.workModes().togglePower(PowerMode::keepWorking));
        f.platform.events.clear();
        const int revision = f.shell.panelRevision();

        f.backend.lose(1, QStringLiteral("啟用電源狀態失敗（org.gnome.SessionManager "
                                         "org.freedesktop.DBus.Error.NoReply）"));
        QCOMPARE(f.platform.events, QStringList{refreshEvent});
        QCOMPARE(f.shell.panelRevision(), revision + 1);
        QVERIFY(!f.shell.store().isEnabled(PowerMode::keepWorking));
        QVERIFY(f.shell.store().lastError().has_value());

        f.backend.regain(1);
        QCOMPARE(f.shell.panelRevision(), revision + 2);
        QVERIFY(f.shell.store().isEnabled(PowerMode::keepWorking));
        QVERIFY(f.platform.alerts.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAppDelegate)
#include "tst_AppDelegate.moc"
