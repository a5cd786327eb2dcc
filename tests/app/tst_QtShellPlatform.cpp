#include "CapturingSystemLog.h"
#include "QtShellPlatform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace zorvik;
using namespace zorvik::testing;

namespace {

const QString escapeKey = QStringLiteral("<Escape>");

QString plainText(QString text) {
    return text.remove(QLatin1Char('&'));
}

// Waits for the alert `run` opens, records what it shows, then presses `press` (a button's text or
// the Escape key). Fails the test when no alert appears.
struct AlertDriver {
    QString press;
    QStringList shownButtons;
    QString shownText;
    QString shownInformative;
    QString shownTitle;
    bool answered = false;

    void armFor(QObject* context) {
        auto* timer = new QTimer(context);
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, context, [this, timer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            timer->stop();
            timer->deleteLater();
            shownText = box->text();
            shownInformative = box->informativeText();
            shownTitle = box->windowTitle();
            QAbstractButton* target = nullptr;
            for (QAbstractButton* button : box->buttons()) {
                shownButtons << plainText(button->text());
                if (plainText(button->text()) == press)
                    target = button;
            }
            answered = true;
            if (press == escapeKey)
                QTest::keyClick(box, Qt::Key_Escape);
            else if (target)
                target->click();
            else
                box->done(0);
        });
        timer->start();
    }
};

} // namespace

class TestQtShellPlatform : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void alertReturnsPressedButton_data() {
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QStringList>("shown");
        const QString ok = QStringLiteral("好");
        const QString cancel = QStringLiteral("取消");
        const QString later = QStringLiteral("稍後");
        QTest::newRow("no buttons shows the default OK")
            << QStringList{} << QStringLiteral("OK") << 0 << QStringList{QStringLiteral("OK")};
        QTest::newRow("one named button") << QStringList{ok} << ok << 0 << QStringList{ok};
        QTest::newRow("first of two") << QStringList{ok, cancel} << ok << 0 << QStringList{ok, cancel};
        QTest::newRow("second of two") << QStringList{ok, cancel} << cancel << 1 << QStringList{ok, cancel};
        QTest::newRow("third of three")
            << QStringList{ok, cancel, later} << later << 2 << QStringList{ok, cancel, later};
        QTest::newRow("escape presses the second")
            << QStringList{ok, cancel} << escapeKey << 1 << QStringList{ok, cancel};
        QTest::newRow("escape with one button presses it")
            << QStringList{ok} << escapeKey << 0 << QStringList{ok};
    }

    void alertReturnsPressedButton() {
        QFETCH(QStringList, buttons);
        QFETCH(QString, press);
        QFETCH(int, expected);
        QFETCH(QStringList, shown);

        QtShellPlatform platform(std::make_unique<CapturingSystemLog>());
        AlertDriver driver;
        driver.press = press;
        QObject context;
        driver.armFor(&context);
        const int pressed = platform.runAlert(
            {QStringLiteral("無法變更螢幕保持亮著"), QStringLiteral("請再試一次"), buttons});

        QVERIFY2(driver.answered, "no alert was shown");
        QCOMPARE(pressed, expected);
        QCOMPARE(driver.shownButtons.size(), shown.size());
        for (const QString& text : shown)
            QVERIFY2(driver.shownButtons.contains(text), qPrintable(driver.shownButtons.join(u',')));
        QCOMPARE(driver.shownText, QStringLiteral("無法變更螢幕保持亮著"));
        QCOMPARE(driver.shownInformative, QStringLiteral("請再試一次"));
        QCOMPARE(driver.shownTitle, QStringLiteral("Zorvik Work Modes"));
    }

    void activateBringsTheFrontWindowForward() {
        QtShellPlatform platform(std::make_unique<CapturingSystemLog>());
        QWindow front;
        QWindow other;
        front.resize(100, 100);
        other.resize(100, 100);
        front.show();
        other.show();
        other.requestActivate();
        QTRY_VERIFY(other.isActive());

        platform.setFrontWindow([&front]() -> QWindow* { return &front; });
        platform.activate();
        QTRY_VERIFY(front.isActive());
    }
};

QTEST_MAIN(TestQtShellPlatform)
#include "tst_QtShellPlatform.moc"
