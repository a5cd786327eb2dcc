// SPDX-License-Identifier: GPL-3.0-or-later
#include "CapturingSystemLog.h"
#include "app/LazyPanel.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <dlfcn.h>

#include <chrono>

using namespace zorvik;
using namespace zorvik::testing;

namespace {
// Stands in for the shell's PanelModel: the panel only reads these properties and calls these methods.
class StubModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList quickSwitchRows READ rows NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool errorVisible READ errorVisible NOTIFY changed)

public:
    QVariantList rows() const { return {}; }
    QString errorText() const { return {}; }
    bool errorVisible() const { return false; }
    Q_INVOKABLE void activate(const QString&) {}
    Q_INVOKABLE void quit() {}

Q_SIGNALS:
    void changed();
};

// The panel's own "dark" flag, reached through properties only: the test does not link the panel.
QVariant panelDark(const QWindow* window) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!window || top->windowHandle() != window)
            continue;
        if (top->metaObject()->indexOfProperty("dark") >= 0)
            return top->property("dark");
        for (const QObject* child : top->findChildren<QObject*>())
            if (child->metaObject()->indexOfProperty("dark") >= 0)
                return child->property("dark");
    }
    return {};
}

bool isMapped(const char* library) {
    // RTLD_NOLOAD only finds a library that is already loaded.
    void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}
} // namespace

class TestLazyPanel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs first, while nothing has loaded the panel library yet.
    // The panel is Qt Widgets, which the tray icon already has: opening it maps its own small library
    // and no other toolkit.
    void nothingOfThePanelUntilTheFirstOpen() {
        StubModel model;
        CapturingSystemLog log;
        LazyPanel panel(&model, Panel::Presentation::popup, log, {QStringLiteral(ZORVIK_PANEL_LIBRARY)});
        QVERIFY(!isMapped(ZORVIK_PANEL_LIBRARY));
        QVERIFY(!panel.isLoaded());
        QVERIFY(!panel.isOpen());
        QVERIFY(panel.window() == nullptr);

        panel.toggle(QRect(100, 0, 22, 22), {});
        QVERIFY(panel.isLoaded());
        QVERIFY(isMapped(ZORVIK_PANEL_LIBRARY));
        QVERIFY(!isMapped("libQt6Quick.so.6"));
        QVERIFY(!isMapped("libQt6Qml.so.6"));
        QVERIFY(panel.isOpen());
        QVERIFY(panel.window());
        QCOMPARE(panel.window()->width(), 356);
        panel.toggle(QRect(100, 0, 22, 22), {});
        QVERIFY(!panel.isOpen());
        QVERIFY(log.lines.isEmpty());
    }

    void missingLibraryIsLoggedOnce() {
        StubModel model;
        CapturingSystemLog log;
        LazyPanel panel(&model, Panel::Presentation::popup, log,
                        {QStringLiteral("/nonexistent/libzorvik-panel.so"),
                         QStringLiteral("/nonexistent/lib/zorvik/libzorvik-panel.so")});
        panel.toggle(QRect(100, 0, 22, 22), {});
        panel.open();
        QVERIFY(!panel.isOpen());
        QVERIFY(panel.window() == nullptr);
        QCOMPARE(log.lines.size(), 1);
        QVERIFY2(log.lines.first().startsWith(QStringLiteral("Zorvik panel: cannot load the panel: ")),
                 qPrintable(log.lines.first()));
        // Says where it looked.
        QVERIFY2(log.lines.first().contains(QStringLiteral("/nonexistent/lib/zorvik/libzorvik-panel.so")),
                 qPrintable(log.lines.first()));
    }

    // An installed Zorvik finds the library under the prefix's library folder, not beside itself
    // (e2e_install.sh runs an installed copy).
    void aLaterPathIsUsedWhenTheFirstIsMissing() {
        StubModel model;
        CapturingSystemLog log;
        LazyPanel panel(
            &model, Panel::Presentation::popup, log,
            {QStringLiteral("/nonexistent/libzorvik-panel.so"), QStringLiteral(ZORVIK_PANEL_LIBRARY)});
        panel.open(QRect(100, 0, 22, 22), {});
        QVERIFY(panel.isLoaded());
        QVERIFY(panel.isOpen());
        QVERIFY2(log.lines.isEmpty(), qPrintable(log.lines.join(u'\n')));
    }

    // Without a tray the window is all of Zorvik: closing it minimises it and Zorvik keeps running;
    // in the tray it only hides.
    void closingTheWindow_data() {
        QTest::addColumn<Panel::Presentation>("presentation");
        QTest::addColumn<bool>("minimised");
        QTest::newRow("popup under the tray icon") << Panel::Presentation::popup << false;
        QTest::newRow("window without a tray") << Panel::Presentation::window << true;
    }

    void closingTheWindow() {
        QFETCH(Panel::Presentation, presentation);
        QFETCH(bool, minimised);
        StubModel model;
        CapturingSystemLog log;
        LazyPanel panel(&model, presentation, log, {QStringLiteral(ZORVIK_PANEL_LIBRARY)});
        panel.open();
        QVERIFY(QTest::qWaitForWindowExposed(panel.window()));
        QCOMPARE(panel.window()->close(), !minimised);
        QVERIFY(!panel.isOpen());
        QCOMPARE(panel.window()->isVisible(), minimised);
        QCOMPARE(bool(panel.window()->windowStates() & Qt::WindowMinimized), minimised);

        // Opening again brings the window back.
        panel.open();
        QVERIFY(panel.isOpen());
        QVERIFY(!(panel.window()->windowStates() & Qt::WindowMinimized));
    }

    // A tray that appears later: the window goes away and the next open is the popup.
    void presentationChangesBeforeAndAfterLoading() {
        StubModel model;
        CapturingSystemLog log;
        LazyPanel panel(&model, Panel::Presentation::popup, log, {QStringLiteral(ZORVIK_PANEL_LIBRARY)});
        panel.setPresentation(Panel::Presentation::window);
        panel.open();
        QVERIFY(QTest::qWaitForWindowExposed(panel.window()));
        QVERIFY(!(panel.window()->flags() & Qt::FramelessWindowHint));

        panel.setPresentation(Panel::Presentation::popup);
        QVERIFY(!panel.isOpen());
        QVERIFY(!panel.window() || !panel.window()->isVisible());
        panel.toggle(QRect(100, 0, 22, 22), {});
        QVERIFY(panel.isOpen());
        QVERIFY(panel.window()->flags() & Qt::FramelessWindowHint);
        // A popup closes, it does not minimise.
        QVERIFY(panel.window()->close());
        QVERIFY(!panel.window()->isVisible());
    }

    // A popup that stays closed is dropped with its window and widgets; the next open makes it again.
    void aClosedPopupIsDroppedAndMadeAgain() {
        StubModel model;
        CapturingSystemLog log;
        int memoryReleases = 0;
        LazyPanel panel(&model, Panel::Presentation::popup, log, {QStringLiteral(ZORVIK_PANEL_LIBRARY)},
                        [&memoryReleases] { ++memoryReleases; });
        panel.setUnloadDelay(std::chrono::milliseconds(50));
        // The desktop's preference, given before the panel exists, reaches each panel made.
        panel.setDarkOverride(true);
        panel.open(QRect(100, 0, 22, 22), {});
        QVERIFY(QTest::qWaitForWindowExposed(panel.window()));
        QCOMPARE(panelDark(panel.window()), QVariant(true));
        QTest::qWait(200);
        QVERIFY2(panel.isLoaded(), "dropped while open");
        QCOMPARE(memoryReleases, 0);

        // Closed by the window itself, as on focus loss or Escape.
        panel.window()->hide();
        QTRY_VERIFY(!panel.isLoaded());
        QVERIFY(panel.window() == nullptr);
        QVERIFY(!panel.isOpen());
        // Its memory goes back once the deferred deletions ran.
        QTRY_COMPARE(memoryReleases, 1);

        panel.toggle(QRect(100, 0, 22, 22), {});
        QVERIFY(panel.isOpen());
        QVERIFY(QTest::qWaitForWindowExposed(panel.window()));
        QCOMPARE(panel.window()->width(), 356);
        QCOMPARE(memoryReleases, 1);
        QCOMPARE(panelDark(panel.window()), QVariant(true));
        // A change while open shows at once.
        panel.setDarkOverride(false);
        QCOMPARE(panelDark(panel.window()), QVariant(false));

        // Closed and opened again within the delay: the same window stays.
        QWindow* const window = panel.window();
        panel.toggle(QRect(100, 0, 22, 22), {});
        QVERIFY(!panel.isOpen());
        panel.open(QRect(100, 0, 22, 22), {});
        QTest::qWait(200);
        QVERIFY(panel.isLoaded());
        QCOMPARE(panel.window(), window);
        QVERIFY(log.lines.isEmpty());
    }

    // Without a tray the minimised window is all of Zorvik on the screen: it is never dropped. Once a
    // tray takes the panel in, the hidden popup is.
    void aMinimisedWindowIsKept() {
        StubModel model;
        CapturingSystemLog log;
        LazyPanel panel(&model, Panel::Presentation::window, log, {QStringLiteral(ZORVIK_PANEL_LIBRARY)});
        panel.setUnloadDelay(std::chrono::milliseconds(50));
        panel.open();
        QVERIFY(QTest::qWaitForWindowExposed(panel.window()));
        QVERIFY(!panel.window()->close());
        QVERIFY(!panel.isOpen());
        QTest::qWait(200);
        QVERIFY(panel.isLoaded());
        QVERIFY(panel.window()->isVisible());

        panel.setPresentation(Panel::Presentation::popup);
        QTRY_VERIFY(!panel.isLoaded());
        panel.open(QRect(100, 0, 22, 22), {});
        QVERIFY(panel.isOpen());
        QVERIFY(panel.window()->flags() & Qt::FramelessWindowHint);
    }
};

QTEST_MAIN(TestLazyPanel)
#include "tst_LazyPanel.moc"
