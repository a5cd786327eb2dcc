#include "TrayController.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTest>

using namespace zorvik;

class TestTrayController : public QObject {
    Q_OBJECT

private Q_SLOTS:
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
};

QTEST_MAIN(TestTrayController)
#include "tst_TrayController.moc"
