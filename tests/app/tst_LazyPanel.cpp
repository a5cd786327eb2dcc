#include "CapturingSystemLog.h"
#include "LazyPanel.h"

#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include <dlfcn.h>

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

bool quickIsMapped() {
    // RTLD_NOLOAD only finds a library that is already loaded.
    void* handle = dlopen("libQt6Quick.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}
} // namespace

class TestLazyPanel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs first, while nothing has loaded the panel library yet.
    void nothingOfQtQuickUntilTheFirstOpen() {
        StubModel model;
        CapturingSystemLog log;
        LazyPanel panel(&model, Panel::Presentation::popup, {}, log, QStringLiteral(ZORVIK_PANEL_LIBRARY));
        QVERIFY(!quickIsMapped());
        QVERIFY(!panel.isLoaded());
        QVERIFY(!panel.isOpen());
        QVERIFY(panel.window() == nullptr);

        panel.toggle(QRect(100, 0, 22, 22), {});
        QVERIFY(panel.isLoaded());
        QVERIFY(quickIsMapped());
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
        LazyPanel panel(&model, Panel::Presentation::popup, {}, log,
                        QStringLiteral("/nonexistent/libzorvik-panel.so"));
        panel.toggle(QRect(100, 0, 22, 22), {});
        panel.open();
        QVERIFY(!panel.isOpen());
        QVERIFY(panel.window() == nullptr);
        QCOMPARE(log.lines.size(), 1);
        QVERIFY2(log.lines.first().startsWith(QStringLiteral("Zorvik panel: cannot load the panel: ")),
                 qPrintable(log.lines.first()));
    }

    // Without a tray the window is all of Zorvik, so closing it quits; in the tray it only hides.
    void closingTheWindow_data() {
        QTest::addColumn<Panel::Presentation>("presentation");
        QTest::addColumn<int>("quitRequests");
        QTest::newRow("popup under the tray icon") << Panel::Presentation::popup << 0;
        QTest::newRow("window without a tray") << Panel::Presentation::window << 1;
    }

    void closingTheWindow() {
        QFETCH(Panel::Presentation, presentation);
        QFETCH(int, quitRequests);
        StubModel model;
        CapturingSystemLog log;
        int asked = 0;
        LazyPanel panel(
            &model, presentation, [&asked] { ++asked; }, log, QStringLiteral(ZORVIK_PANEL_LIBRARY));
        panel.open();
        QVERIFY(QTest::qWaitForWindowExposed(panel.window()));
        panel.window()->close();
        QVERIFY(!panel.isOpen());
        // Asked once the close is done, never from inside it.
        QCOMPARE(asked, 0);
        QTest::qWait(50);
        QCOMPARE(asked, quitRequests);
    }
};

QTEST_MAIN(TestLazyPanel)
#include "tst_LazyPanel.moc"
