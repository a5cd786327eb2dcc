// SPDX-License-Identifier: GPL-3.0-or-later
#include "CapturingSystemLog.h"
#include "app/PanelHost.h"
#include "app/TrayController.h"

#include <QGuiApplication>
#include <QTest>

using namespace zorvik;
using namespace zorvik::testing;

namespace {

// Records what the host asks of the panel, in order.
class RecordingPanel final : public Panel {
public:
    // Records "popup" or "window" and marks the panel closed, so a change of presentation leaves
    // isOpen false until the host opens it again.
    void setPresentation(Presentation p) override {
        calls << (p == Presentation::popup ? QStringLiteral("popup") : QStringLiteral("window"));
        open_ = false;
    }
    // Records the anchor's x,y and then the cursor's x,y; the signal in trayClicksToggleThePanel
    // becomes "toggle 500,0 511,11". The open flag stays as it was.
    void toggle(const QRect& anchor, const QPoint& cursor) override {
        calls << QStringLiteral("toggle %1,%2 %3,%4")
                     .arg(anchor.x())
                     .arg(anchor.y())
                     .arg(cursor.x())
                     .arg(cursor.y());
    }
    // Only this call sets the open flag.
    void open(const QRect&, const QPoint&) override {
        calls << QStringLiteral("open");
        open_ = true;
    }
    void close() override { calls << QStringLiteral("close"); }
    bool isOpen() const override { return open_; }
    QWindow* window() const override { return nullptr; }

    // Public so each test can read the host's requests in order and clear them.
    QStringList calls;

private:
    bool open_ = false;
};

// Exact lines the host must write to the system log; the rows compare them as whole strings.
const QString noTrayLine =
    QStringLiteral("Zorvik tray: no system tray available; showing the panel as a window");
const QString trayAppearedLine =
    QStringLiteral("Zorvik tray: a system tray appeared; the panel moved into it");

} // namespace

class TestPanelHost : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row is the tray watch's answers in order, then what the panel was asked to do, whether a
    // tray icon exists at the end, and the log.
    void followsTheTrayWatch_data() {
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QStringList>("panelCalls");
        QTest::addColumn<bool>("inTray");
        QTest::addColumn<QStringList>("log");

        QTest::newRow("tray at the start")
            << QList<bool>{true} << QStringList{QStringLiteral("popup")} << true << QStringList{};
        QTest::newRow("no tray: a window, opened")
            << QList<bool>{false} << QStringList{QStringLiteral("window"), QStringLiteral("open")} << false
            << QStringList{noTrayLine};
        // No tray, then a tray: the window is opened first, then the panel is switched to a popup,
        // and both log lines appear.
        QTest::newRow("tray at login after the start")
            << QList<bool>{false, true}
            << QStringList{QStringLiteral("window"), QStringLiteral("open"), QStringLiteral("popup")} << true
            << QStringList{noTrayLine, trayAppearedLine};
        // Once a tray has been seen, a later false or true asks nothing more of the panel and logs
        // nothing.
        QTest::newRow("a tray that goes away keeps the icon (Qt embeds it again)")
            << QList<bool>{true, false, true} << QStringList{QStringLiteral("popup")} << true
            << QStringList{};
        // A second false adds no second "window", "open" or log line.
        QTest::newRow("repeated no opens the window once")
            << QList<bool>{false, false} << QStringList{QStringLiteral("window"), QStringLiteral("open")}
            << false << QStringList{noTrayLine};
    }

    void followsTheTrayWatch() {
        QFETCH(QList<bool>, answers);
        QFETCH(QStringList, panelCalls);
        QFETCH(bool, inTray);
        QFETCH(QStringList, log);

        RecordingPanel panel;
        CapturingSystemLog systemLog;
        // Building the host makes no panel calls: the "tray at the start" row expects only
        // "popup".
        PanelHost host(panel, systemLog);
        for (bool available : answers)
            host.setTrayAvailable(available);
        QCOMPARE(panel.calls, panelCalls);
        QCOMPARE(host.tray() != nullptr, inTray);
        QCOMPARE(systemLog.lines, log);
    }

    void trayClicksToggleThePanel() {
        RecordingPanel panel;
        CapturingSystemLog systemLog;
        PanelHost host(panel, systemLog);
        // After false alone tray() is null, as the "no tray" row shows, so true must follow before
        // the signal is emitted.
        host.setTrayAvailable(false);
        host.setTrayAvailable(true);
        // Drops "window", "open" and "popup", so only the toggle is compared.
        panel.calls.clear();
        Q_EMIT host.tray()->panelToggleRequested(QRect(500, 0, 22, 22), QPoint(511, 11));
        QCOMPARE(panel.calls, QStringList{QStringLiteral("toggle 500,0 511,11")});
    }
};

QTEST_MAIN(TestPanelHost)
#include "tst_PanelHost.moc"
