// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShellFixture.h"
#include "app/TrayController.h"
#include "app/TrayMenu.h"
#include "shell/PanelModel.h"

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

using namespace zorvik;
using namespace zorvik::testing;

namespace {

// The tray menu over the panel's model on a shell with a recording platform.
struct MenuFixture : ShellFixture {
    MenuFixture() { answerTerminationRequests(); }
    PanelModel model{shell};
    int panelOpens = 0;
    TrayMenu menu{model, [this] { ++panelOpens; }};

    QList<QAction*> items() const {
        QList<QAction*> actions = menu.menu()->actions();
        actions.removeIf([](QAction* action) { return action->isSeparator(); });
        return actions;
    }
    QAction* item(const QString& text) const {
        for (QAction* action : items()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }
    // "text" for an item, "text [x]" or "text [ ]" for a checkable one, "(off)" when disabled.
    QStringList described() const {
        QStringList lines;
        for (QAction* action : items()) {
            QString line = action->text();
            if (action->isCheckable())
                line += action->isChecked() ? QStringLiteral(" [x]") : QStringLiteral(" [ ]");
            if (!action->isEnabled())
                line += QStringLiteral(" (off)");
            lines << line;
        }
        return lines;
    }
};

} // namespace

class TestTrayController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Zorvik sits in the tray all day: reading its cups must not load image format plugins it never
    // uses (a reader guessing the format loads them all to ask), which stay mapped for good.
    void cupsLoadNoImageFormatPlugin() {
        TrayController::cupIcon(true);
        TrayController::cupIcon(false);
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QByteArrayList plugins = maps.readAll().split('\n');
        plugins.removeIf([](const QByteArray& line) { return !line.contains("/imageformats/"); });
        QVERIFY2(plugins.isEmpty(), plugins.join('\n').constData());
    }

    // The test platform has no icon theme, so this is the cup bundled with Zorvik: every size must be
    // there and show the cup, or trays would scale one blurry picture or show nothing.
    void bundledCupAtEverySize_data() {
        QTest::addColumn<int>("size");
        QTest::newRow("22") << 22;
        QTest::newRow("44") << 44;
        QTest::newRow("64") << 64;
    }

    void bundledCupAtEverySize() {
        QFETCH(int, size);
        const QIcon icon = TrayController::cupIcon(true);
        QVERIFY(!icon.isNull());
        QVERIFY(icon.availableSizes().contains(QSize(size, size)));
        const QImage image = icon.pixmap(QSize(size, size), 1.0).toImage();
        QCOMPARE(image.size(), QSize(size, size));
        // The cup's body, just below the middle, is Zorvik's orange; the corners are transparent.
        const QColor body = image.pixelColor(size / 2, size * 9 / 16);
        QVERIFY2(body.red() > 200 && body.green() < 100 && body.blue() < 50, qPrintable(body.name()));
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    }

    // Idle shows the same cup in outline: orange on the rim, empty inside; active fills it. The
    // icon changes with the state and starts idle.
    void cupFollowsTheState_data() {
        QTest::addColumn<int>("size");
        QTest::newRow("22") << 22;
        QTest::newRow("44") << 44;
        QTest::newRow("64") << 64;
    }

    void cupFollowsTheState() {
        QFETCH(int, size);
        TrayController tray;
        QVERIFY(!tray.isActive());
        const auto insideOfCup = [size](const QIcon& icon) {
            return icon.pixmap(QSize(size, size), 1.0).toImage().pixelColor(size / 2, size * 9 / 16);
        };
        QCOMPARE(insideOfCup(tray.icon()).alpha(), 0);
        const QImage idle = tray.icon().pixmap(QSize(size, size), 1.0).toImage();
        const QColor rim = idle.pixelColor(size / 2, size * 25 / 64); // the cup's top edge
        QVERIFY2(rim.alpha() > 100 && rim.red() > 150 && rim.green() < 120, qPrintable(rim.name()));

        tray.setActive(true);
        QVERIFY(tray.isActive());
        const QColor filled = insideOfCup(tray.icon());
        QVERIFY2(filled.alpha() == 255 && filled.red() > 200 && filled.green() < 100,
                 qPrintable(filled.name()));
        tray.setActive(false);
        QCOMPARE(insideOfCup(tray.icon()).alpha(), 0);
    }

    // The menu the desktop shows at the icon: the panel first, the quick switches with their state,
    // cafe mode, the privacy break under the panel's own button title, and quitting.
    void menuItems() {
        MenuFixture f;
        QCOMPARE(f.described(),
                 (QStringList{QStringLiteral("開啟控制面板"), QStringLiteral("螢幕保持亮著 [ ]"),
                              QStringLiteral("背景工作不中斷 [ ]"), QStringLiteral("隱藏桌面圖示 [ ]"),
                              QStringLiteral("開始咖啡廳模式"), f.model.privacyRow()->buttonTitle(),
                              QStringLiteral("結束 Zorvik")}));
        QVERIFY(!f.model.privacyRow()->buttonTitle().isEmpty());
    }

    // Each item does what the panel's control does, and shows the state it led to; choosing it
    // again undoes it.
    void menuItemActs_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("itemAfter");
        QTest::newRow("keep the screen on") << "螢幕保持亮著"
                                            << "screenRow"
                                            << "螢幕保持亮著";
        QTest::newRow("keep working") << "背景工作不中斷"
                                      << "workingRow"
                                      << "背景工作不中斷";
        QTest::newRow("hide the desktop") << "隱藏桌面圖示"
                                          << "desktopRow"
                                          << "隱藏桌面圖示";
        QTest::newRow("cafe mode") << "開始咖啡廳模式"
                                   << "cafeRow"
                                   << "結束咖啡廳模式";
    }
    void menuItemActs() {
        QFETCH(QString, item);
        QFETCH(QString, row);
        QFETCH(QString, itemAfter);
        MenuFixture f;
        auto* panelRow = f.model.property(row.toUtf8()).value<PanelRow*>();
        QVERIFY(panelRow);
        QAction* action = f.item(item);
        QVERIFY(action);
        action->trigger();
        QTRY_VERIFY(panelRow->on());
        QTRY_COMPARE(action->text(), itemAfter);
        QCOMPARE(action->isChecked(), action->isCheckable());
        action->trigger();
        QTRY_VERIFY(!panelRow->on());
        QTRY_COMPARE(action->text(), item);
        QVERIFY(!action->isChecked());
    }

    // A change made in the panel (or by a script) shows in the menu; cafe mode's preset hides the
    // desktop icons, which the switch shows.
    void menuFollowsChangesMadeElsewhere() {
        MenuFixture f;
        f.model.trigger(PanelAction::toggleKeepWorking);
        f.model.trigger(PanelAction::toggleCafeWork);
        QTRY_COMPARE(f.described(),
                     (QStringList{QStringLiteral("開啟控制面板"), QStringLiteral("螢幕保持亮著 [ ]"),
                                  QStringLiteral("背景工作不中斷 [x]"), QStringLiteral("隱藏桌面圖示 [x]"),
                                  QStringLiteral("結束咖啡廳模式"), f.model.privacyRow()->buttonTitle(),
                                  QStringLiteral("結束 Zorvik")}));
    }

    // The privacy break starts from the menu as from the panel's button, whose title and enabling
    // the item keeps.
    void privacyItemFollowsThePanelsButton() {
        MenuFixture f;
        const PanelRowState before = f.model.privacyRow()->state();
        QAction* action = f.item(before.buttonTitle);
        QVERIFY(action);
        action->trigger();
        QTRY_VERIFY(f.model.privacyRow()->state() != before);
        QTRY_COMPARE(action->text(), f.model.privacyRow()->buttonTitle());
        QCOMPARE(action->isEnabled(), f.model.privacyRow()->enabled());
    }

    void openAndQuitItems() {
        MenuFixture f;
        f.item(QStringLiteral("開啟控制面板"))->trigger();
        QCOMPARE(f.panelOpens, 1);
        QVERIFY(f.platform.events.isEmpty());
        f.item(QStringLiteral("結束 Zorvik"))->trigger();
        QCOMPARE(f.platform.events, QStringList{QStringLiteral("terminate")});
    }

    // A click toggles the panel; the context request (a right click) does too unless there is a
    // menu, which then shows instead.
    void clickRequestsThePanel_data() {
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("withMenu");
        QTest::addColumn<bool>("requested");
        QTest::newRow("click") << int(QSystemTrayIcon::Trigger) << false << true;
        QTest::newRow("click, with a menu") << int(QSystemTrayIcon::Trigger) << true << true;
        QTest::newRow("context") << int(QSystemTrayIcon::Context) << false << true;
        QTest::newRow("context, with a menu") << int(QSystemTrayIcon::Context) << true << false;
        QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << false << false;
    }
    void clickRequestsThePanel() {
        QFETCH(int, reason);
        QFETCH(bool, withMenu);
        QFETCH(bool, requested);
        QMenu menu;
        menu.addAction(QStringLiteral("開啟控制面板"));
        TrayController tray;
        if (withMenu)
            tray.setContextMenu(&menu);
        QSignalSpy spy(&tray, &TrayController::panelToggleRequested);
        auto* icon = tray.findChild<QSystemTrayIcon*>();
        QVERIFY(icon);
        Q_EMIT icon->activated(QSystemTrayIcon::ActivationReason(reason));
        QCOMPARE(spy.count(), requested ? 1 : 0);
    }
};

QTEST_MAIN(TestTrayController)
#include "tst_TrayController.moc"
