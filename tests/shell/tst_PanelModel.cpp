#include "ShellFixture.h"
#include "shell/PanelModel.h"

#include <QSignalSpy>
#include <QTest>

using namespace zorvik;
using namespace zorvik::testing;

namespace {
struct Fixture : ShellFixture {
    PanelModel model{shell};
};

const QString workingDefault = QStringLiteral("避免閒置系統睡眠，不保證任務完成");
const QString cafeToo = QStringLiteral("咖啡廳模式也正在使用");
} // namespace

class TestPanelModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void quickSwitchRows_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("screenOn");
        QTest::addColumn<QString>("screenSubtitle");
        QTest::addColumn<bool>("workingOn");
        QTest::addColumn<QString>("workingSubtitle");

        QTest::newRow("idle") << "" << false << "" << false << workingDefault;
        QTest::newRow("manual both") << "manual" << true << "" << true << workingDefault;
        // The switch shows only the user's own claim, the subtitle tells who else holds one.
        QTest::newRow("cafe holds both") << "cafe" << false << cafeToo << false << cafeToo;
        QTest::newRow("privacy break")
            << "privacy" << false << "暫時離開期間已暫停" << false << "暫時離開也正在使用";
        QTest::newRow("privacy break over cafe and manual")
            << "manual cafe privacy" << true << "暫時離開期間已暫停" << true << "暫時離開也正在使用";
    }

    void quickSwitchRows() {
        QFETCH(QString, setup);
        QFETCH(bool, screenOn);
        QFETCH(QString, screenSubtitle);
        QFETCH(bool, workingOn);
        QFETCH(QString, workingSubtitle);
        Fixture f;
        if (setup.contains(QLatin1String("manual"))) {
            f.power->set(PowerMode::keepScreenOn, true);
            f.power->set(PowerMode::keepWorking, true);
        }
        if (setup.contains(QLatin1String("cafe"))) {
            f.power->setCafeClaim(PowerMode::keepScreenOn, true);
            f.power->setCafeClaim(PowerMode::keepWorking, true);
        }
        if (setup.contains(QLatin1String("privacy"))) {
            f.power->setPrivacyBreakClaim(true);
            f.power->setDisplaySuspended(true);
        }
        const QList<PanelRow> rows = f.model.quickSwitchRows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0], (PanelRow{QStringLiteral("keepScreenOn"), QStringLiteral("switch"),
                                    QStringLiteral("螢幕保持亮著"), QStringLiteral("display"), screenOn,
                                    screenSubtitle, true}));
        QCOMPARE(rows[1], (PanelRow{QStringLiteral("keepWorking"), QStringLiteral("switch"),
                                    QStringLiteral("背景工作不中斷"), QStringLiteral("bolt"), workingOn,
                                    workingSubtitle, true}));
    }

    void activatingARowTogglesItsModeAndRedraws() {
        Fixture f;
        QSignalSpy changed(&f.model, &PanelModel::changed);
        f.model.activate(QStringLiteral("keepWorking"));
        QCOMPARE(changed.size(), 1);
        QVERIFY(f.model.quickSwitchRowsVariant()[1].toMap()[QStringLiteral("on")].toBool());
        f.model.activate(QStringLiteral("keepWorking"));
        QVERIFY(!f.model.quickSwitchRows()[1].on);
        QCOMPARE(f.backend.calls.size(), 2);
    }

    void errorBannerFollowsLastError() {
        Fixture f;
        QVERIFY(!f.model.errorVisible());
        f.backend.failAcquire = 3;
        f.model.activate(QStringLiteral("keepScreenOn"));
        QVERIFY(f.model.errorVisible());
        QCOMPARE(f.model.errorText(), QStringLiteral("Keep Screen On: 啟用電源狀態失敗（IOKit 3）"));
        f.backend.failAcquire.reset();
        f.model.activate(QStringLiteral("keepScreenOn"));
        QVERIFY(!f.model.errorVisible());
    }

    void quitGoesThroughTheShell() {
        Fixture f;
        f.model.quit();
        QCOMPARE(f.platform.events, QStringList{QStringLiteral("terminate")});
    }
};

QTEST_GUILESS_MAIN(TestPanelModel)
#include "tst_PanelModel.moc"
