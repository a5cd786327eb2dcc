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
        const QIcon icon = TrayController::cupIcon();
        QVERIFY(!icon.isNull());
        QVERIFY(icon.availableSizes().contains(QSize(size, size)));
        const QImage image = icon.pixmap(QSize(size, size), 1.0).toImage();
        QCOMPARE(image.size(), QSize(size, size));
        // The cup's body, just below the middle, is Zorvik's orange; the corners are transparent.
        const QColor body = image.pixelColor(size / 2, size * 9 / 16);
        QVERIFY2(body.red() > 200 && body.green() < 100 && body.blue() < 50, qPrintable(body.name()));
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    }
};

QTEST_MAIN(TestTrayController)
#include "tst_TrayController.moc"
