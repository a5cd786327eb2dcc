#include "ShellFixture.h"
#include "shell/PanelModel.h"

#include <QTest>

using namespace zorvik;
using namespace zorvik::testing;

namespace {
// Records each panel redraw among the platform's events, so tests see the order.
struct Fixture : ShellFixture {
    Fixture() {
        QObject::connect(&shell, &AppDelegate::panelRevisionChanged,
                         [this] { platform.events << QStringLiteral("refresh"); });
    }
};
} // namespace

class TestAppDelegate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void launchRefreshesOnce() {
        Fixture f;
        f.shell.applicationDidFinishLaunching();
        QCOMPARE(f.shell.panelRevision(), 1);
        QCOMPARE(f.platform.events, QStringList{QStringLiteral("refresh")});
    }

    void togglePowerSuccessOnlyRefreshes() {
        Fixture f;
        f.shell.togglePower(PowerMode::keepScreenOn);
        QCOMPARE(f.platform.events, QStringList{QStringLiteral("refresh")});
        QVERIFY(f.shell.store().isManualPowerEnabled(PowerMode::keepScreenOn));
        QVERIFY(f.platform.systemLog.lines.isEmpty());
    }

    void togglePowerFailureAlertsThenRefreshes_data() {
        QTest::addColumn<PowerMode>("mode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("detail");
        QTest::newRow("keepWorking") << PowerMode::keepWorking << QStringLiteral("無法變更背景工作不中斷")
                                     << QStringLiteral("Keep Working: 啟用電源狀態失敗（IOKit 5）");
        QTest::newRow("keepScreenOn") << PowerMode::keepScreenOn << QStringLiteral("無法變更螢幕保持亮著")
                                      << QStringLiteral("Keep Screen On: 啟用電源狀態失敗（IOKit 5）");
    }

    void togglePowerFailureAlertsThenRefreshes() {
        QFETCH(PowerMode, mode);
        QFETCH(QString, message);
        QFETCH(QString, detail);
        Fixture f;
        f.backend.failAcquire = 5;
        f.shell.togglePower(mode);
        QCOMPARE(f.platform.events,
                 (QStringList{QStringLiteral("activate"), QStringLiteral("alert:") + message,
                              QStringLiteral("refresh")}));
        QCOMPARE(f.platform.alerts.first(), (Alert{message, detail, {QStringLiteral("好")}}));
        QCOMPARE(f.platform.systemLog.lines,
                 QStringList{QStringLiteral("Zorvik operation error: ") + detail});
    }

    void presentErrorWithoutDetail() {
        Fixture f;
        f.shell.presentError(QStringLiteral("無法變更桌面顯示"));
        QCOMPARE(f.platform.alerts.first().informativeText, QStringLiteral("請確認目前狀態後再試一次"));
        QVERIFY(f.platform.systemLog.lines.isEmpty());
    }

    // A hold lost without the user doing anything: no alert, but the panel redraws with the switch
    // off and the reason in its banner, and redraws again when the hold is back.
    void lostHoldRedrawsThePanel() {
        Fixture f;
        PanelModel panel(f.shell);
        f.shell.togglePower(PowerMode::keepWorking);
        f.platform.events.clear();
        const int revision = f.shell.panelRevision();

        f.backend.lose(1, QStringLiteral("啟用電源狀態失敗（org.gnome.SessionManager "
                                         "org.freedesktop.DBus.Error.NoReply）"));
        QCOMPARE(f.platform.events, QStringList{QStringLiteral("refresh")});
        QCOMPARE(f.shell.panelRevision(), revision + 1);
        QVERIFY(!panel.quickSwitchRows()[1].on);
        QCOMPARE(panel.errorText(), QStringLiteral("Keep Working: 啟用電源狀態失敗（org.gnome.SessionManager "
                                                   "org.freedesktop.DBus.Error.NoReply）"));

        f.backend.regain(1);
        QCOMPARE(f.shell.panelRevision(), revision + 2);
        QVERIFY(panel.quickSwitchRows()[1].on);
        QVERIFY(!panel.errorVisible());
        QVERIFY(f.platform.alerts.isEmpty());
    }

    void quitAsksThePlatform() {
        Fixture f;
        f.shell.quitApp();
        QCOMPARE(f.platform.events, QStringList{QStringLiteral("terminate")});
    }

    void terminationReleasesEveryHold() {
        Fixture f;
        f.shell.togglePower(PowerMode::keepScreenOn);
        f.shell.togglePower(PowerMode::keepWorking);
        f.power->setPresentationClaim(true);
        QCOMPARE(f.backend.held.size(), 3);
        f.shell.applicationWillTerminate();
        QVERIFY(f.backend.held.isEmpty());
        QVERIFY(f.platform.systemLog.lines.isEmpty());
    }

    void terminationLogsReleasesThatFailed() {
        Fixture f;
        f.shell.togglePower(PowerMode::keepScreenOn);
        f.shell.togglePower(PowerMode::keepWorking);
        f.backend.failRelease = {1, 2};
        f.shell.applicationWillTerminate();
        QCOMPARE(
            f.platform.systemLog.lines,
            QStringList{QStringLiteral("Zorvik shutdown: 螢幕保持亮著：釋放電源狀態失敗（IOKit -536870199）\n"
                                       "背景工作不中斷：釋放電源狀態失敗（IOKit -536870199）")});
    }
};

QTEST_GUILESS_MAIN(TestAppDelegate)
#include "tst_AppDelegate.moc"
