// SPDX-License-Identifier: GPL-3.0-or-later
#include "AwaitTask.h"
#include "FakePanelFeatures.h"
#include "ShellFixture.h"
#include "app/panel/PanelControls.h"
#include "app/panel/PanelPlacement.h"
#include "app/panel/PanelView.h"
#include "app/panel/WidgetPanel.h"
#include "shell/PanelModel.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <cmath>

using namespace zorvik;
using namespace zorvik::testing;

namespace {

// The five colours the pixel checks compare against in one scheme: background is read at (3,3),
// surface just above the first switch row, controlOrange on a switch track, orangeSurface inside
// the error banner, and primary on a focus ring.
struct Colors {
    QColor background, surface, controlOrange, orangeSurface, primary;
};
// The light scheme's expected values, picked whenever a row's dark flag is false; near() lets each
// channel differ by up to 3.
const Colors lightColors{QColor(245, 241, 232), QColor(231, 237, 228), QColor(217, 79, 28),
                         QColor(252, 228, 212), QColor(53, 67, 75)};
// The dark scheme's expected values, in the same order as the fields of Colors.
const Colors darkColors{QColor(32, 43, 48), QColor(48, 65, 57), QColor(241, 104, 50), QColor(73, 56, 47),
                        QColor(243, 239, 232)};

// What a run that was killed during cafe mode leaves in the journal.
const QByteArray pendingJournal =
    R"({"version":1,"desktop":{"original":true,"applied":false,"owner":"6F1C2A7E-3B59-4C1D-9A0E-2D7B8C4F5A61"},)"
    R"("appearance":{"original":"light","applied":"dark","owner":"6F1C2A7E-3B59-4C1D-9A0E-2D7B8C4F5A61"}})";

// Adds a fake feature set, a PanelModel over the fixture's shell and a popup WidgetPanel over that
// model; members start in declaration order, so features exists before the model that points at
// it, and the model before the panel.
struct Fixture : ShellFixture {
    // An empty journal starts a clean run; scenes passes pendingJournal to start with a recovery
    // waiting in the panel.
    explicit Fixture(const QByteArray& journal = {}) : ShellFixture(journal) {}

    // Values the tests set (paired headphones, login status, feed items) before model.reload()
    // makes the model read them.
    FakePanelFeatures features;
    PanelModel model{shell, &features};
    // Nothing of the panel is built until the first open, which createdOnFirstOpenOnly checks
    // through a null view().
    WidgetPanel panel{&model, Panel::Presentation::popup};

    // Sets the dark override before opening so the first paint already uses that scheme, then
    // opens under an icon at x=200; false when no top level was made or it was never exposed.
    bool openAndShow(std::optional<bool> dark = false) {
        panel.setDarkOverride(dark);
        panel.open(QRect(200, 0, 22, 22), {});
        return panel.topLevel() && QTest::qWaitForWindowExposed(panel.topLevel());
    }

    // Null while the panel has no window yet, or when no child carries that object name.
    QWidget* item(const QString& objectName) const { return find(panel.topLevel(), objectName); }

    // Static so it can also search a second WidgetPanel's window, as
    // closingTheWindowMinimisesAndKeepsTheHolds does.
    static QWidget* find(QWidget* top, const QString& objectName) {
        return top ? top->findChild<QWidget*>(objectName) : nullptr;
    }

    // Clicks the middle of the named control, as a person would.
    bool click(const QString& objectName) { return clickOn(item(objectName)); }

    // Returns false for a missing or hidden control, so QVERIFY(f.click(...)) fails rather than
    // clicking on nothing.
    static bool clickOn(QWidget* target) {
        if (!target || !target->isVisible())
            return false;
        // The centre is in the target's own coordinates, which mouseClick expects.
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
        return true;
    }

    // Renders the whole top-level window; every pixel check reads from such an image.
    QImage grab() const { return panel.topLevel()->grab().toImage(); }

    // Maps a point from the widget's coordinates into the top level's, since the image covers the
    // whole window; negative values reach outside the widget, e.g. {30, -1} is one pixel above it.
    QColor pixel(const QImage& image, QWidget* widget, QPointF local) const {
        return image.pixelColor(widget->mapTo(panel.topLevel(), local.toPoint()));
    }

    // Presses keys given as "Tab", "Backtab" and "Space", one after the other, as the keyboard does:
    // through the window to the control with the focus.
    void press(const QStringList& keys) {
        // Each word may carry a repeat count after '*'.
        for (const QString& word : keys) {
            // "Tab*8" splits into "Tab" and "8", giving eight presses; "Space" has no '*' and
            // gives one; a count that does not parse gives toInt() 0 and no press.
            const QStringList parts = word.split(u'*');
            const int times = parts.size() > 1 ? parts[1].toInt() : 1;
            for (int i = 0; i < times; ++i)
                pressOne(parts[0]);
        }
    }

    // Keys go to the window handle, not a widget, so Qt routes them to the focused control as real
    // keyboard input does; an unknown name fails the test through QFAIL, which returns from this
    // helper only.
    void pressOne(const QString& key) {
        QWindow* window = panel.topLevel()->windowHandle();
        // Backtab is sent with Shift, matching what a keyboard sends for Shift+Tab.
        if (key == QStringLiteral("Tab"))
            QTest::keyClick(window, Qt::Key_Tab);
        else if (key == QStringLiteral("Backtab"))
            QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
        else if (key == QStringLiteral("Space"))
            QTest::keyClick(window, Qt::Key_Space);
        else if (key == QStringLiteral("Return"))
            QTest::keyClick(window, Qt::Key_Return);
        else if (key == QStringLiteral("Down"))
            QTest::keyClick(window, Qt::Key_Down);
        else if (key == QStringLiteral("Escape"))
            QTest::keyClick(window, Qt::Key_Escape);
        else
            QFAIL(qPrintable(QStringLiteral("no key named ") + key));
    }

    // The control with the keyboard focus; empty while the panel itself holds it.
    QString focusedName() const {
        // No focus at all, or focus on the view itself, both give an empty name.
        QWidget* focused = QApplication::focusWidget();
        // The view is compared by pointer, so any child control with focus reports its objectName.
        return focused && focused != panel.view() ? focused->objectName() : QString();
    }

    // The controls that draw their focus ring.
    QStringList ringed() const {
        // Collects each visible PanelControl that has focus; the keyboard tests expect none right
        // after opening and exactly the focused one after keys.
        QStringList names;
        for (PanelControl* control : panel.topLevel()->findChildren<PanelControl*>())
            if (control->hasFocus() && control->isVisible())
                names << control->objectName();
        return names;
    }

    // Keyboard tests wait for this before pressing, since the keys are sent to the window.
    bool isActive() const { return panel.topLevel()->isActiveWindow(); }
    // The height the view asks for; the window's height is compared with it once it has caught up.
    int naturalHeight() const { return panel.view()->naturalHeight(); }
    // Whether a picker's menu is open, as the view reports it.
    bool menuOpen() const { return panel.view()->menuOpen(); }
};

// Compares red, green and blue only, alpha is ignored; with the default tolerance (217,79,28)
// matches (219,80,26) but not (217,79,32).
bool near(const QColor& a, const QColor& b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Formats a colour for failure messages.
QString describe(const QColor& c) {
    return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// Fails with a message such as "rgb(1,2,3) is not rgb(4,5,6)" when the colours are not near.
#define VERIFY_COLOR(actual, expected)                                                                       \
    QVERIFY2(near(actual, expected),                                                                         \
             qPrintable(describe(actual) + QStringLiteral(" is not ") + describe(expected)))

} // namespace

// Drives a real WidgetPanel over a PanelModel and the fixture's shell, checking pixels, focus,
// accessibility and store state; each test makes its own Fixture.
class TestPanel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The render tests save their images here; mkpath also succeeds when the folder already
    // exists.
    void initTestCase() { QVERIFY(QDir().mkpath(QStringLiteral(ZORVIK_ARTIFACTS_DIR))); }

    // The view exists only after the first open; the popup is then 356 pixels wide.
    void createdOnFirstOpenOnly() {
        Fixture f;
        QVERIFY(f.panel.view() == nullptr);
        QVERIFY(!f.panel.isOpen());
        QVERIFY(f.openAndShow());
        QVERIFY(f.panel.isOpen());
        QCOMPARE(f.panel.topLevel()->width(), 356);
    }

    // Four rows: each scheme, with and without keepScreenOn on and an error shown.
    void renders_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("screenOnWithError");
        QTest::newRow("light") << false << false;
        QTest::newRow("dark") << true << false;
        QTest::newRow("light-on-error") << false << true;
        QTest::newRow("dark-on-error") << true << true;
    }

    void renders() {
        QFETCH(bool, dark);
        QFETCH(bool, screenOnWithError);
        const Colors& colors = dark ? darkColors : lightColors;

        Fixture f;
        // keepScreenOn is turned on first, while acquiring still works.
        if (screenOnWithError) {
            zorvik::testing::awaited(f.shell.workModes().togglePower(PowerMode::keepScreenOn));
            // With failAcquire set, the keepWorking toggle that follows fails, which the banner
            // checks below rely on.
            f.backend.failAcquire = 5;
            zorvik::testing::awaited(f.shell.workModes().togglePower(PowerMode::keepWorking));
        }
        // Opens in the row's scheme and waits until the window is exposed.
        QVERIFY(f.openAndShow(dark));
        // Let the window follow the content's height before grabbing.
        QTRY_COMPARE(f.panel.topLevel()->height(), f.naturalHeight());
        const QImage image = f.grab();
        // The data tag names the file, e.g. panel-dark-on-error.png, for looking at by hand.
        const QString path =
            QStringLiteral(ZORVIK_ARTIFACTS_DIR "/panel-%1.png").arg(QTest::currentDataTag());
        // A failed save prints the path it tried.
        QVERIFY2(image.save(path), qPrintable(path));

        QCOMPARE(image.width(), 356);
        // The corner pixel at (3,3) must be the window's background.
        VERIFY_COLOR(image.pixelColor(3, 3), colors.background);

        // The quick switches are found by object name "switch-" plus the mode.
        QWidget* screenSwitch = f.item(QStringLiteral("switch-keepScreenOn"));
        QWidget* workingSwitch = f.item(QStringLiteral("switch-keepWorking"));
        QVERIFY(screenSwitch && workingSwitch);
        // The box behind the rows, just above the first one.
        VERIFY_COLOR(f.pixel(image, screenSwitch->parentWidget(), {30, -1}), colors.surface);
        // The track's left end: orange only while the mode is on (the knob sits on the right then).
        const QPointF trackLeft(screenSwitch->width() / 2 - 14, screenSwitch->height() / 2);
        // trackLeft lies 14 pixels left of the switch's centre, e.g. x=6 for a 40-pixel switch;
        // orange there only in the rows where keepScreenOn was turned on.
        QCOMPARE(near(f.pixel(image, screenSwitch, trackLeft), colors.controlOrange), screenOnWithError);
        // keepWorking is off in every row: either it was never toggled or its acquire failed.
        QVERIFY(!near(f.pixel(image, workingSwitch, trackLeft), colors.controlOrange));

        // The error banner exists in every row and shows only with an error.
        QWidget* banner = f.item(QStringLiteral("errorBanner"));
        QVERIFY(banner);
        QCOMPARE(banner->isVisible(), screenOnWithError);
        // Four pixels in from the banner's left edge, at half its height, must be the orange
        // surface.
        if (screenOnWithError)
            VERIFY_COLOR(f.pixel(image, banner, QPointF(4, banner->height() / 2.0)), colors.orangeSurface);
    }

    // The panel in the situations a user meets, in both schemes; each picture is looked at by hand.
    void scenes_data() {
        // Every scene in both schemes: 2 × 9 = 18 rows, named like "dark-menu-open".
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("scene");
        // Dark flag first, then the scene, which also gives the order of the rows.
        for (const bool dark : {false, true}) {
            for (const char* scene : {"idle", "cafe", "presentation-privacy", "error", "headphones-busy",
                                      "feed-new", "details-cafe", "menu-open", "recovery-pending"}) {
                QTest::addRow("%s-%s", dark ? "dark" : "light", scene) << dark << QString::fromLatin1(scene);
            }
        }
    }

    // Builds each scene through the shell or the fake features, saves a picture and checks which
    // blocks show.
    void scenes() {
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        // Only the recovery scene starts from the journal a killed cafe run leaves.
        const bool recovery = scene == QLatin1String("recovery-pending");
        Fixture f(recovery ? pendingJournal : QByteArray());
        // Two paired headphones; no selection is made unless a scene sets one.
        f.features.paired = {{"a", "Buds", false}, {"b", "Studio", true}};
        f.features.login = {LaunchAtLoginStatus::notRegistered,
                            false,
                            true,
                            false,
                            false,
                            QStringLiteral("登入時自動開啟，讓工作模式隨時可用")};
        // Cafe mode is started through the shell and must then be active in the store.
        if (scene == QLatin1String("cafe")) {
            zorvik::testing::awaited(f.shell.workModes().toggleCafeWork());
            QVERIFY(f.shell.store().cafeWork().isActive());
        } else if (scene == QLatin1String("presentation-privacy")) {
            zorvik::testing::awaited(f.shell.workModes().toggleQuickPresent());
            zorvik::testing::awaited(f.power->setPrivacyBreakClaim(true));
            zorvik::testing::awaited(f.power->setDisplaySuspended(true));
        } else if (scene == QLatin1String("error")) {
            // The keepWorking toggle fails, so the error banner shows.
            f.backend.failAcquire = 5;
            zorvik::testing::awaited(f.shell.workModes().togglePower(PowerMode::keepWorking));
        } else if (scene == QLatin1String("headphones-busy")) {
            f.features.selected = QStringLiteral("a");
            f.features.status = HeadphoneStatus::disconnected;
            f.features.busy = true;
            f.features.error = QStringLiteral("無法確認耳機已連線，請到 macOS 藍牙設定檢查");
        } else if (scene == QLatin1String("feed-new")) {
            // Two feed items, the first flagged true and the second false; the feed shows only in
            // this scene.
            f.features.items = {{{QStringLiteral("1"),
                                  QStringLiteral("Oddlark 一月號：咖啡廳裡的專注時光"),
                                  QUrl(QStringLiteral("https://example.org/1")),
                                  {}},
                                 true},
                                {{QStringLiteral("2"),
                                  QStringLiteral("舊的一篇"),
                                  QUrl(QStringLiteral("https://example.org/2")),
                                  {}},
                                 false}};
        }
        // The model reads the fake features again, since they were set after it was made.
        f.model.reload();
        QVERIFY(f.openAndShow(dark));
        // Details open after the panel is shown, so the chevron's rows are made while the window
        // is up.
        if (scene == QLatin1String("details-cafe") || scene == QLatin1String("menu-open"))
            f.model.toggleDetail(PanelDetail::cafe);
        // The minutes picker first has to be made and shown before it can be clicked to open its
        // menu.
        if (scene == QLatin1String("menu-open")) {
            QTRY_VERIFY(f.item(QStringLiteral("picker-0")) &&
                        f.item(QStringLiteral("picker-0"))->isVisible());
            QVERIFY(f.click(QStringLiteral("picker-0")));
            QTRY_VERIFY(f.menuOpen());
        }
        QWidget* top = f.panel.topLevel();
        // Waits for the window's height to match what PanelPlacement::panelHeight gives for the
        // natural height on this screen's available area.
        QTRY_COMPARE(top->height(), PanelPlacement::panelHeight(f.naturalHeight(),
                                                                top->screen()->availableGeometry().height()));
        // Gives the event loop 20 ms before grabbing.
        QTest::qWait(20);
        const QImage image = f.grab();
        const QString path =
            QStringLiteral(ZORVIK_ARTIFACTS_DIR "/panel-scene-%1.png").arg(QTest::currentDataTag());
        QVERIFY2(image.save(path), qPrintable(path));
        const Colors& colors = dark ? darkColors : lightColors;
        VERIFY_COLOR(image.pixelColor(3, 3), colors.background);
        // Each optional block must show in its own scene and nowhere else.
        QCOMPARE(f.item(QStringLiteral("feed"))->isVisible(), scene == QLatin1String("feed-new"));
        QCOMPARE(f.item(QStringLiteral("headphoneBanner"))->isVisible(),
                 scene == QLatin1String("headphones-busy"));
        QCOMPARE(f.item(QStringLiteral("errorBanner"))->isVisible(), scene == QLatin1String("error"));
        QCOMPARE(f.item(QStringLiteral("recoveryBlock"))->isVisible(), recovery);
        if (recovery) {
            // The block's one choice puts back what the earlier run left, and the block goes.
            f.parts.system.iconsVisible = false;
            f.parts.system.appearance = AppearanceChoice::dark;
            // The recovery button puts back the journal's originals, and the block then hides.
            QVERIFY(f.click(QStringLiteral("recoveryButton")));
            QTRY_VERIFY(!f.item(QStringLiteral("recoveryBlock"))->isVisible());
            // The journal's originals were desktop true and appearance light, written in this
            // order.
            QCOMPARE(f.parts.system.writes, (QStringList{"desktop=1", "appearance=light"}));
        }
    }

    // Escape closes an open menu and leaves the panel open; a second Escape closes the panel.
    void menuKeyboard() {
        // Keyboard walk through a picker's menu, then Escape twice.
        Fixture f;
        QVERIFY(f.openAndShow());
        QTRY_VERIFY(f.isActive());
        // Two tabs reach the cafe chevron (the cafe switch comes first), and Space expands its
        // details.
        f.press({QStringLiteral("Tab*2"), QStringLiteral("Space")}); // the cafe chevron
        QVERIFY(f.model.cafeRow()->expanded());
        QWidget* minutes = f.item(QStringLiteral("picker-0"));
        QVERIFY(minutes);
        // Focus is placed on the minutes picker directly rather than counted in tabs.
        minutes->setFocus(Qt::TabFocusReason);
        f.press({QStringLiteral("Space"), QStringLiteral("Down"), QStringLiteral("Down"),
                 QStringLiteral("Return")});
        // Space opens the menu, two Downs and Return choose an entry, which the store saves as 240
        // minutes.
        QCOMPARE(f.shell.store().cafePresets().preset().minutes, 240);
        // After choosing, the focus goes back to the picker.
        QCOMPARE(f.focusedName(), QStringLiteral("picker-0"));
        f.press({QStringLiteral("Space")});
        QVERIFY(f.menuOpen());
        // The first Escape only closes the menu.
        f.press({QStringLiteral("Escape")});
        QVERIFY(!f.menuOpen());
        QVERIFY(f.panel.isOpen());
        // The second Escape closes the panel itself.
        f.press({QStringLiteral("Escape")});
        QVERIFY(!f.panel.isOpen());
    }

    // A refresh while a menu is open keeps the menu, and the focus stays where it was.
    void refreshKeepsFocusAndMenu() {
        // Focus and an open menu must both survive a refresh of the rows.
        Fixture f;
        QVERIFY(f.openAndShow());
        QTRY_VERIFY(f.isActive());
        // The eighth tab lands on keepWorking, the second quick switch.
        f.press({QStringLiteral("Tab*8")});
        QCOMPARE(f.focusedName(), QStringLiteral("switch-keepWorking"));
        zorvik::testing::awaited(f.shell.workModes().togglePower(PowerMode::keepScreenOn));
        // A power toggle and a shell refresh redraw the rows, yet the focus must stay on
        // keepWorking.
        f.shell.refresh();
        QCOMPARE(f.focusedName(), QStringLiteral("switch-keepWorking"));
        // picker-2 belongs to the presentation details, which are opened here.
        f.model.toggleDetail(PanelDetail::present);
        QTRY_VERIFY(f.item(QStringLiteral("picker-2"))->isVisible());
        QVERIFY(f.click(QStringLiteral("picker-2")));
        QVERIFY(f.menuOpen());
        // A further change while the menu is open must not close it.
        zorvik::testing::awaited(f.shell.workModes().togglePower(PowerMode::keepWorking));
        QVERIFY(f.menuOpen());
    }

    // Each row pairs a quick switch with the backend call a click must make.
    void clickingASwitchTogglesItsMode_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("acquire");
        QTest::newRow("keep screen on")
            << QStringLiteral("keepScreenOn") << QStringLiteral("acquire:keepScreenOn");
        QTest::newRow("keep working")
            << QStringLiteral("keepWorking") << QStringLiteral("acquire:keepWorking");
    }

    // One click acquires, a second releases; the switch follows the model each time.
    void clickingASwitchTogglesItsMode() {
        QFETCH(QString, row);
        QFETCH(QString, acquire);
        const QString name = QStringLiteral("switch-") + row;
        Fixture f;
        QVERIFY(f.openAndShow());
        QCOMPARE(f.item(name)->property("checked").toBool(), false);

        QVERIFY(f.click(name));
        // Exactly one call, an acquire with id 1, and one hold afterwards.
        QCOMPARE(f.backend.calls, (QList<std::pair<QString, AssertionId>>{{acquire, 1}}));
        QCOMPARE(f.backend.held.size(), 1);
        // QTRY because the switch shows the model's state once the redraw has come, not at the
        // click.
        QTRY_VERIFY(f.item(name) && f.item(name)->property("checked").toBool());

        QVERIFY(f.click(name));
        QCOMPARE(f.backend.calls.size(), 2);
        // The second click releases the hold taken by the first.
        QCOMPARE(f.backend.calls.last().first, QStringLiteral("release"));
        QVERIFY(f.backend.held.isEmpty());
        QTRY_VERIFY(f.item(name) && !f.item(name)->property("checked").toBool());
    }

    // A failed acquire leaves the switch off even though it was clicked.
    void switchShowsTheModelNotTheClick() {
        Fixture f;
        f.backend.failAcquire = 5;
        QVERIFY(f.openAndShow());
        QVERIFY(f.click(QStringLiteral("switch-keepScreenOn")));
        // The failure is shown as one alert, the default report for a panel click.
        QCOMPARE(f.platform.alerts.size(), 1);
        QVERIFY(f.backend.held.isEmpty());
        // Waits 50 ms so that a late redraw would have had time to turn the switch on.
        QTest::qWait(50);
        QCOMPARE(f.item(QStringLiteral("switch-keepScreenOn"))->property("checked").toBool(), false);
    }

    // Accessible name and description per quick switch; the screen-on switch has no description.
    void switchesAreAccessible_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::newRow("keep screen on")
            << QStringLiteral("keepScreenOn") << QStringLiteral("螢幕保持亮著") << QString();
        QTest::newRow("keep working") << QStringLiteral("keepWorking") << QStringLiteral("背景工作不中斷")
                                      << QStringLiteral("避免閒置系統睡眠，不保證任務完成");
    }

    // Checks role, name, description and the value text before and after toggling.
    void switchesAreAccessible() {
        QFETCH(QString, row);
        QFETCH(QString, name);
        QFETCH(QString, description);
        Fixture f;
        QVERIFY(f.openAndShow());
        const QString objectName = QStringLiteral("switch-") + row;

        // Off: a checkbox, unchecked, whose value reads as the off word.
        QAccessibleInterface* off = QAccessible::queryAccessibleInterface(f.item(objectName));
        QVERIFY(off);
        QCOMPARE(off->role(), QAccessible::CheckBox);
        QCOMPARE(off->text(QAccessible::Name), name);
        QCOMPARE(off->text(QAccessible::Description), description);
        QVERIFY(!off->state().checked);
        QCOMPARE(off->text(QAccessible::Value), QStringLiteral("關閉"));

        // The assistive toggle action takes the same path as a click.
        off->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(f.backend.held.size(), 1);
        QTRY_VERIFY(f.item(objectName) && f.item(objectName)->property("checked").toBool());
        // A fresh interface is queried after the redraw, which must now report checked and the on
        // word.
        QAccessibleInterface* on = QAccessible::queryAccessibleInterface(f.item(objectName));
        QVERIFY(on->state().checked);
        QCOMPARE(on->text(QAccessible::Value), QStringLiteral("開啟"));
    }

    // The cafe options share their words with the quick switches; a screen reader tells them apart
    // by the section that comes first.
    void cafeOptionsNameTheirSection_data() {
        // Each cafe option shares its words with a quick switch.
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("quickSwitch");
        QTest::addColumn<QString>("name");
        QTest::newRow("keep screen on") << "cafeKeepScreenOn"
                                        << "keepScreenOn"
                                        << "螢幕保持亮著";
        QTest::newRow("keep working") << "cafeKeepWorking"
                                      << "keepWorking"
                                      << "背景工作不中斷";
        QTest::newRow("hide desktop") << "cafeHideDesktop"
                                      << "hideDesktop"
                                      << "隱藏桌面圖示";
    }

    // The cafe option's name is the quick switch's name with the cafe mode label in front.
    void cafeOptionsNameTheirSection() {
        QFETCH(QString, option);
        QFETCH(QString, quickSwitch);
        QFETCH(QString, name);
        Fixture f;
        QVERIFY(f.openAndShow());
        // The options are made when cafe mode's details first show, as a screen reader meets them.
        f.model.toggleDetail(PanelDetail::cafe);
        QAccessibleInterface* inCafe =
            QAccessible::queryAccessibleInterface(f.item(QStringLiteral("switch-") + option));
        QAccessibleInterface* quick =
            QAccessible::queryAccessibleInterface(f.item(QStringLiteral("switch-") + quickSwitch));
        QVERIFY(inCafe && quick);
        // "咖啡廳模式：" is prefixed only to the option inside cafe details; the quick switch keeps the
        // plain name.
        QCOMPARE(inCafe->text(QAccessible::Name), QStringLiteral("咖啡廳模式：") + name);
        QCOMPARE(quick->text(QAccessible::Name), name);
    }

    // A failure shows the banner and makes the window taller.
    void errorBannerAppearsAndThePanelGrows() {
        Fixture f;
        QVERIFY(f.openAndShow());
        QWidget* banner = f.item(QStringLiteral("errorBanner"));
        QVERIFY(!banner->isVisible());
        const int before = f.panel.topLevel()->height();

        // Once failAcquire is set, the click's acquire fails and the model's error text names Keep
        // Working.
        f.backend.failAcquire = 5;
        QVERIFY(f.click(QStringLiteral("switch-keepWorking")));
        QTRY_VERIFY(banner->isVisible());
        QVERIFY(f.model.errorText().contains(QStringLiteral("Keep Working")));
        // The window grows by the banner's height plus 12 pixels, e.g. 52 for a 40-pixel banner.
        QTRY_COMPARE(f.panel.topLevel()->height(), before + banner->height() + 12);
    }

    // The quit button has an accessible name and quits through the platform, not by itself.
    void quitButtonQuitsThroughTheShell() {
        Fixture f;
        QVERIFY(f.openAndShow());
        QWidget* quit = f.item(QStringLiteral("quitButton"));
        QVERIFY(quit);
        QCOMPARE(QAccessible::queryAccessibleInterface(quit)->text(QAccessible::Name),
                 QStringLiteral("結束 Zorvik"));
        QVERIFY(f.click(QStringLiteral("quitButton")));
        // The only platform event recorded is the terminate request.
        QCOMPARE(f.platform.events, QStringList{QStringLiteral("terminate")});
    }

    // Tab walks the switches first and 結束 last, each showing where the focus is; Space uses the
    // focused control, and a switch keeps the focus after it changed.
    void keyboard_data() {
        // Each row gives keys to press, the expected states of both quick switches, the focused
        // control and whether quit was asked for.
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("screenOn");
        QTest::addColumn<bool>("workingOn");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<bool>("quit");
        const QString screen = QStringLiteral("switch-keepScreenOn");
        const QString working = QStringLiteral("switch-keepWorking");
        const QString quitButton = QStringLiteral("quitButton");
        // Splits on spaces, so "Tab*7 Space Tab Space" becomes four words for press().
        auto keys = [](const char* text) { return QString::fromLatin1(text).split(u' '); };

        // Reading order: cafe switch and chevron, privacy button and chevron, presentation switch and
        // chevron, the three quick switches, the appearance and headphone chevrons (the headphone
        // switch is disabled without a selection), then 結束.
        QTest::newRow("first tab: the cafe switch")
            << keys("Tab") << false << false << QStringLiteral("switch-cafe") << false;
        // Tab 7 is keepScreenOn: tabs 1–6 are cafe switch and chevron, privacy button and chevron,
        // presentation switch and chevron.
        QTest::newRow("seventh: the first quick switch")
            << keys("Tab*7") << false << false << screen << false;
        // Tabs 7–9 are the quick switches, 10 and 11 the appearance and headphone chevrons, and 12
        // the quit button.
        QTest::newRow("結束 comes after every row")
            << keys("Tab*12") << false << false << quitButton << false;
        // A 13th tab wraps round to the cafe switch.
        QTest::newRow("and then the first switch again")
            << keys("Tab*13") << false << false << QStringLiteral("switch-cafe") << false;
        // Space turns keepScreenOn on, Tab moves to keepWorking, Space turns it on, and the focus
        // stays there.
        QTest::newRow("both switches on")
            << keys("Tab*7 Space Tab Space") << true << true << working << false;
        QTest::newRow("on and off again, the focus stays")
            << keys("Tab*7 Space Space") << false << false << screen << false;
        // Return on keepWorking turns it on just as Space would.
        QTest::newRow("Return works like Space") << keys("Tab*8 Return") << false << true << working << false;
        // Tab*7 then Tab reaches keepWorking and turns it on; Backtab goes back to keepScreenOn,
        // which Space turns on too.
        QTest::newRow("back to the first quick switch")
            << keys("Tab*7 Tab Space Backtab Space") << true << true << screen << false;
        QTest::newRow("space on 結束 quits") << keys("Tab*12 Space") << false << false << quitButton << true;
    }

    // Checks the store, the switches, the focus, the one ring and the terminate event after the
    // keys.
    void keyboard() {
        QFETCH(QStringList, keys);
        QFETCH(bool, screenOn);
        QFETCH(bool, workingOn);
        QFETCH(QString, focused);
        QFETCH(bool, quit);
        Fixture f;
        QVERIFY(f.openAndShow());
        QTRY_VERIFY(f.isActive());
        // No control shows a ring before any key is pressed.
        QVERIFY(f.ringed().isEmpty());

        f.press(keys);
        QCOMPARE(f.shell.store().isManualPowerEnabled(PowerMode::keepScreenOn), screenOn);
        QCOMPARE(f.shell.store().isManualPowerEnabled(PowerMode::keepWorking), workingOn);
        QCOMPARE(f.item(QStringLiteral("switch-keepScreenOn"))->property("checked").toBool(), screenOn);
        QCOMPARE(f.item(QStringLiteral("switch-keepWorking"))->property("checked").toBool(), workingOn);
        QCOMPARE(f.focusedName(), focused);
        // Only the focused control draws its ring.
        QCOMPARE(f.ringed(), QStringList{focused});
        QCOMPARE(f.platform.events.contains(QStringLiteral("terminate")), quit);
    }

    // The ring is drawn in the text colour around the focused control, in both schemes.
    void focusRingsShow_data() {
        // Rows compare one pixel on the ring with the scheme's primary colour.
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("control");
        // (26,1) is one pixel below a switch's top edge, (1,8) one pixel in from the quit button's
        // left edge.
        QTest::addColumn<QPointF>("onRing"); // from the control's top-left (negative: outside it)
        QTest::newRow("light-switch-on")
            << false << QStringList{QStringLiteral("Tab*8"), QStringLiteral("Space")}
            << QStringLiteral("switch-keepWorking") << QPointF(26, 1);
        QTest::newRow("dark-switch-on")
            << true << QStringList{QStringLiteral("Tab*8"), QStringLiteral("Space")}
            << QStringLiteral("switch-keepWorking") << QPointF(26, 1);
        QTest::newRow("light-switch-off") << false << QStringList{QStringLiteral("Tab*7")}
                                          << QStringLiteral("switch-keepScreenOn") << QPointF(26, 1);
        QTest::newRow("light-quit") << false << QStringList{QStringLiteral("Tab*12")}
                                    << QStringLiteral("quitButton") << QPointF(1, 8);
        QTest::newRow("dark-quit") << true << QStringList{QStringLiteral("Tab*12")}
                                   << QStringLiteral("quitButton") << QPointF(1, 8);
    }

    // The pixel is checked before and after the keys, so its colour must come from the ring and
    // not from the control itself.
    void focusRingsShow() {
        QFETCH(bool, dark);
        QFETCH(QStringList, keys);
        QFETCH(QString, control);
        QFETCH(QPointF, onRing);
        Fixture f;
        QVERIFY(f.openAndShow(dark));
        QTRY_VERIFY(f.isActive());
        const QImage before = f.grab();
        f.press(keys);
        QCOMPARE(f.focusedName(), control);
        const QImage image = f.grab();
        const QString path =
            QStringLiteral(ZORVIK_ARTIFACTS_DIR "/panel-focus-%1.png").arg(QTest::currentDataTag());
        QVERIFY2(image.save(path), qPrintable(path));
        QWidget* target = f.item(control);
        const Colors& colors = dark ? darkColors : lightColors;
        VERIFY_COLOR(f.pixel(image, target, onRing), colors.primary);
        // Before the keys the same pixel must not already be the primary colour.
        QVERIFY(!near(f.pixel(before, target, onRing), colors.primary));
    }

    // The popup's top-left is what PanelPlacement::topLeft gives for an icon at (500,0), and the
    // whole window fits the available area.
    void opensUnderTheIcon() {
        Fixture f;
        const QRect icon(500, 0, 22, 22);
        f.panel.open(icon, {});
        QVERIFY(QTest::qWaitForWindowExposed(f.panel.topLevel()));
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(f.panel.topLevel()->pos(),
                 PanelPlacement::topLeft(icon, {}, f.panel.topLevel()->size(), available));
        QVERIFY(available.contains(f.panel.topLevel()->geometry()));
    }

    // Each toggle flips the popup between open and closed.
    void trayClickTogglesThePanel() {
        Fixture f;
        f.panel.toggle(QRect(200, 0, 22, 22), {});
        QVERIFY(f.panel.isOpen());
        f.panel.toggle(QRect(200, 0, 22, 22), {});
        QVERIFY(!f.panel.isOpen());
        f.panel.toggle(QRect(200, 0, 22, 22), {});
        QVERIFY(f.panel.isOpen());
    }

    // Activating another window closes the popup.
    void losingFocusClosesThePopup() {
        Fixture f;
        QVERIFY(f.openAndShow());
        QTRY_VERIFY(f.isActive());

        QWindow elsewhere;
        elsewhere.resize(50, 50);
        elsewhere.show();
        elsewhere.requestActivate();
        // QTRY because the focus loss arrives through the event loop.
        QTRY_VERIFY(!f.panel.isOpen());

        // The click on the tray icon that took the focus away must not reopen the panel...
        f.panel.toggle(QRect(200, 0, 22, 22), {});
        QVERIFY(!f.panel.isOpen());
        // ...but a later click does.
        QTest::qWait(400);
        f.panel.toggle(QRect(200, 0, 22, 22), {});
        QVERIFY(f.panel.isOpen());
    }

    // A second panel in window presentation, over the same model, has a frame and stays open while
    // another window is active.
    void windowPresentationStaysOpenWithoutFocus() {
        Fixture f;
        WidgetPanel window(&f.model, Panel::Presentation::window);
        window.open();
        QVERIFY(QTest::qWaitForWindowExposed(window.topLevel()));
        QTRY_VERIFY(window.topLevel()->isActiveWindow());
        QCOMPARE(window.topLevel()->width(), 356);
        // A window presentation is framed, unlike the frameless popup.
        QVERIFY(!(window.topLevel()->windowFlags() & Qt::FramelessWindowHint));

        QWindow elsewhere;
        elsewhere.resize(50, 50);
        elsewhere.show();
        elsewhere.requestActivate();
        QTRY_VERIFY(elsewhere.isActive());
        QVERIFY(window.isOpen());
    }

    // The panel without a tray, as the desktop's window manager frames it.
    void windowPresentationRenders_data() {
        // One picture per scheme of the framed window.
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void windowPresentationRenders() {
        QFETCH(bool, dark);
        Fixture f;
        WidgetPanel window(&f.model, Panel::Presentation::window);
        window.setDarkOverride(dark);
        window.open();
        QVERIFY(QTest::qWaitForWindowExposed(window.topLevel()));
        QTRY_COMPARE(window.topLevel()->height(), window.view()->naturalHeight());
        const QImage image = window.topLevel()->grab().toImage();
        const QString path =
            QStringLiteral(ZORVIK_ARTIFACTS_DIR "/panel-window-%1.png").arg(QTest::currentDataTag());
        QVERIFY2(image.save(path), qPrintable(path));
        const Colors& colors = dark ? darkColors : lightColors;
        VERIFY_COLOR(image.pixelColor(3, 3), colors.background);
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QCOMPARE(window.topLevel()->minimumSize(), window.topLevel()->maximumSize());
    }

    // Closing the window keeps Zorvik and the user's holds: it minimises; 結束 still quits.
    void closingTheWindowMinimisesAndKeepsTheHolds() {
        // Closing the framed window is refused and minimises it; holds stay and nothing is
        // terminated.
        Fixture f;
        WidgetPanel window(&f.model, Panel::Presentation::window);
        window.open();
        QVERIFY(QTest::qWaitForWindowExposed(window.topLevel()));
        zorvik::testing::awaited(f.shell.workModes().togglePower(PowerMode::keepScreenOn));
        QCOMPARE(f.backend.held.size(), 1);

        // close() returns false because the close was not accepted.
        QVERIFY(!window.topLevel()->close());
        QVERIFY(window.topLevel()->windowState() & Qt::WindowMinimized);
        QVERIFY(!window.isOpen());
        QCOMPARE(f.backend.held.size(), 1);
        QVERIFY(f.platform.events.isEmpty());

        // Opening again restores the window, and the quit button then terminates.
        window.open();
        QVERIFY(window.isOpen());
        QVERIFY(Fixture::clickOn(Fixture::find(window.topLevel(), QStringLiteral("quitButton"))));
        QCOMPARE(f.platform.events, QStringList{QStringLiteral("terminate")});
    }
};

// Runs the test slots in declaration order under an application object.
QTEST_MAIN(TestPanel)
#include "tst_Panel.moc"
