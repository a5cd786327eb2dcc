// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/panel/PanelPlacement.h"

#include <QTest>

using namespace zorvik;

// Registering Corner as a metatype lets it serve as a QTest column type in trayCorner_data and
// cornerFrame_data.
Q_DECLARE_METATYPE(zorvik::PanelPlacement::Corner)

class TestPanelPlacement : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected heights round fractional content up, cap tall content at 600 or at available
    // minus 24, whichever is smaller, and never cap below 320.
    void height_data() {
        QTest::addColumn<qreal>("content");
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("expected");
        QTest::newRow("content fits") << 215.0 << 1080 << 215;
        QTest::newRow("fraction rounds up, nothing is cut") << 215.2 << 1080 << 216;
        QTest::newRow("tall screen caps at 600") << 900.0 << 1440 << 600;
        // 500 minus 24 gives 476, which is under 600, so that cap applies.
        QTest::newRow("cap is available minus 24") << 900.0 << 500 << 476;
        // 300 minus 24 is 276, below the 320 floor, so the panel expects 320 even though it is
        // taller than the screen allows.
        QTest::newRow("tiny screen still gets 320") << 900.0 << 300 << 320;
        // The 320 floor is not a minimum height: content of 200 stays 200.
        QTest::newRow("short content on a tiny screen") << 200.0 << 300 << 200;
    }
    void height() {
        QFETCH(qreal, content);
        QFETCH(int, available);
        QFETCH(int, expected);
        QCOMPARE(PanelPlacement::panelHeight(content, available), expected);
    }

    // Each row is traced with a 356-wide, 300-high panel. For the middle icon, QRect::center()
    // gives (600+621)/2 = 610, and 610 minus 178 is 432. The icon's bottom edge at 22 plus a
    // 4-pixel gap gives 26.
    void position_data() {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("expected");
        const QRect screen(0, 0, 1280, 800);
        const QPoint anyCursor(5, 5);
        // Icons in a top bar: the panel hangs below, centred on the icon.
        QTest::newRow("top bar, middle") << QRect(600, 0, 22, 22) << anyCursor << screen << QPoint(432, 26);
        // Centring would overflow the right edge, so x clamps to 1280 minus 356, which is 924.
        QTest::newRow("top bar, right edge")
            << QRect(1250, 1, 22, 22) << anyCursor << screen << QPoint(924, 27);
        QTest::newRow("top bar, left edge") << QRect(4, 1, 22, 22) << anyCursor << screen << QPoint(0, 27);
        // A bottom panel: the panel stands on top of the icon.
        QTest::newRow("bottom panel") << QRect(1200, 776, 24, 24) << anyCursor << screen << QPoint(924, 472);
        // The available geometry excludes the bar; the panel stays inside it.
        QTest::newRow("inside a work area")
            << QRect(1250, 0, 22, 22) << anyCursor << QRect(0, 30, 1280, 770) << QPoint(924, 30);
        // A second screen to the right.
        QTest::newRow("second screen")
            << QRect(2000, 2, 22, 22) << anyCursor << QRect(1280, 0, 1920, 1080) << QPoint(1832, 28);
        // StatusNotifierItem trays give no geometry: the pointer stands in for the icon.
        QTest::newRow("no geometry, pointer at top")
            << QRect() << QPoint(700, 10) << screen << QPoint(522, 15);
        // The pointer at y 790 puts the panel above it: 790 minus 300 minus 4 gives 486, and x
        // clamps to 924.
        QTest::newRow("no geometry, pointer at bottom")
            << QRect() << QPoint(1279, 790) << screen << QPoint(924, 486);
    }
    void position() {
        QFETCH(QRect, anchor);
        QFETCH(QPoint, cursor);
        QFETCH(QRect, available);
        QFETCH(QPoint, expected);
        const QSize size(PanelPlacement::panelWidth, 300);
        const QPoint topLeft = PanelPlacement::topLeft(anchor, cursor, size, available);
        QCOMPARE(topLeft, expected);
        // Beyond the exact point, every row must leave the whole panel rectangle inside the
        // available area.
        QVERIFY(available.contains(QRect(topLeft, size)));
    }

    // Where the panel goes when it cannot go to the icon: the corner of the desktop's tray, never
    // the opposite one.
    void trayCorner_data() {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<PanelPlacement::Corner>("expected");
        using enum PanelPlacement::Corner;
        // The rows expect the first recognised name in a colon-separated list to decide the
        // corner, with names matched in any case. Unknown or empty values fall back to topRight.
        QTest::newRow("GNOME: top bar") << "GNOME" << topRight;
        QTest::newRow("Ubuntu's GNOME") << "ubuntu:GNOME" << topRight;
        QTest::newRow("Xfce: top panel") << "XFCE" << topRight;
        QTest::newRow("MATE: top panel") << "MATE" << topRight;
        QTest::newRow("KDE Plasma: bottom panel") << "KDE" << bottomRight;
        QTest::newRow("Cinnamon: bottom panel") << "X-Cinnamon" << bottomRight;
        QTest::newRow("LXQt: bottom panel") << "LXQt" << bottomRight;
        QTest::newRow("first known name wins") << "Budgie:KDE:GNOME" << bottomRight;
        QTest::newRow("names in any case") << "kde" << bottomRight;
        QTest::newRow("unknown: a bar at the top") << "sway" << topRight;
        QTest::newRow("nothing said") << "" << topRight;
    }
    void trayCorner() {
        QFETCH(QString, desktop);
        QFETCH(PanelPlacement::Corner, expected);
        QCOMPARE(PanelPlacement::trayCorner(desktop), expected);
    }

    void cornerFrame_data() {
        QTest::addColumn<PanelPlacement::Corner>("corner");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        using enum PanelPlacement::Corner;
        // The rows show a 4-pixel margin from the work area's edges. For example, 1280 minus 356
        // minus 4 gives 920, and a top of 32 plus 4 gives 36.
        const QSize panel(PanelPlacement::panelWidth, 300);
        // GNOME's work area starts under its top bar.
        QTest::newRow("top right under a bar")
            << topRight << panel << QRect(0, 32, 1280, 768) << QRect(920, 36, 356, 300);
        // The bottom corner subtracts the height: 756 minus 300 minus 4 gives 452.
        QTest::newRow("bottom right above a panel")
            << bottomRight << panel << QRect(0, 0, 1280, 756) << QRect(920, 452, 356, 300);
        QTest::newRow("window-local area")
            << topRight << panel << QRect(0, 0, 1280, 768) << QRect(920, 4, 356, 300);
        // The area's own x offset carries through: 1280 plus 1920 minus 356 minus 4 gives 2840.
        QTest::newRow("second screen")
            << topRight << panel << QRect(1280, 0, 1920, 1080) << QRect(2840, 4, 356, 300);
        QTest::newRow("larger than the area keeps its top left")
            << bottomRight << QSize(356, 400) << QRect(0, 0, 300, 320) << QRect(0, 0, 356, 400);
    }
    void cornerFrame() {
        QFETCH(PanelPlacement::Corner, corner);
        QFETCH(QSize, size);
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        QCOMPARE(PanelPlacement::cornerFrame(corner, size, available), expected);
    }

    // A 320-high panel cannot fit in a 300-high area, so topLeft must pin it at y 0 rather than
    // push it above the area to stand on the anchor.
    void panelTallerThanScreenKeepsItsTop() {
        const QRect available(0, 0, 800, 300);
        const QPoint topLeft =
            PanelPlacement::topLeft(QRect(400, 280, 20, 20), {}, QSize(356, 320), available);
        QCOMPARE(topLeft.y(), 0);
    }
};

// No QApplication is created, so these placement functions must work as plain geometry without a
// GUI.
QTEST_APPLESS_MAIN(TestPanelPlacement)
#include "tst_PanelPlacement.moc"
