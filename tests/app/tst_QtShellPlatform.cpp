// SPDX-License-Identifier: GPL-3.0-or-later
#include "CapturingSystemLog.h"
#include "app/Panel.h"
#include "app/PanelHost.h"
#include "app/QtShellPlatform.h"
#include "app/TrayController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTextLayout>
#include <QThread>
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
    // The informative text as laid out on screen, and the box as it looked.
    QString informativeLabelText;
    QFont informativeFont;
    int informativeWidth = 0;
    QImage picture;
    bool answered = false;
    // How many event loops ran inside each other when the alert was up: an alert that runs one of
    // its own (a modal exec) resumes suspended tasks inside it.
    int loopLevel = -1;

    void armFor(QObject* context) {
        auto* timer = new QTimer(context);
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, context, [this, timer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            timer->stop();
            timer->deleteLater();
            loopLevel = QThread::currentThread()->loopLevel();
            shownText = box->text();
            shownInformative = box->informativeText();
            shownTitle = box->windowTitle();
            if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
                informativeLabelText = label->text();
                informativeFont = label->font();
                informativeWidth = label->contentsRect().width();
            }
            picture = box->grab().toImage();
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

// The lines `text` breaks into at `width` in `font`, as a word-wrapping label breaks it.
QStringList wrappedLines(const QString& text, const QFont& font, int width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

QString withoutJoiners(QString text) {
    return text.remove(QChar(0x2060));
}

// Answers termination requests as told and counts the final passes.
struct ScriptedDelegate final : TerminationDelegate {
    TerminateReply answer = TerminateReply::now;
    int asked = 0;
    int finalPasses = 0;
    TerminateReply applicationShouldTerminate() override {
        ++asked;
        return answer;
    }
    QCoro::Task<> applicationWillTerminate() override {
        ++finalPasses;
        co_return;
    }
};

// Runs the event loop until something ends it or `bound` passes; returns the exit status, or -1
// when the loop was still running at the bound (only a bound for the failure, not a timing).
int runEventLoop(int boundMs = 20000) {
    QObject guard;
    QTimer::singleShot(boundMs, &guard, [] { QCoreApplication::exit(-1); });
    return QCoreApplication::exec();
}

class RecordingPanel final : public Panel {
public:
    void setPresentation(Presentation) override {}
    void toggle(const QRect&, const QPoint&) override { calls << QStringLiteral("toggle"); }
    void open(const QRect& anchor, const QPoint&) override {
        calls << QStringLiteral("open %1,%2").arg(anchor.x()).arg(anchor.y());
        shown = true;
    }
    void close() override {
        calls << QStringLiteral("close");
        shown = false;
    }
    bool isOpen() const override { return shown; }
    QWindow* window() const override { return nullptr; }
    QStringList calls;
    bool shown = false;
};

} // namespace

Q_DECLARE_METATYPE(zorvik::TerminateReply)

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
        const int pressed = QCoro::waitFor(platform.runAlert(
            {QStringLiteral("無法變更螢幕保持亮著"), QStringLiteral("請再試一次"), buttons}));

        QVERIFY2(driver.answered, "no alert was shown");
        QCOMPARE(pressed, expected);
        QCOMPARE(driver.shownButtons.size(), shown.size());
        for (const QString& text : shown)
            QVERIFY2(driver.shownButtons.contains(text), qPrintable(driver.shownButtons.join(u',')));
        QCOMPARE(driver.shownText, QStringLiteral("無法變更螢幕保持亮著"));
        QCOMPARE(driver.shownInformative, QStringLiteral("請再試一次"));
        QCOMPARE(driver.shownTitle, QStringLiteral("Zorvik Work Modes"));
    }

    // The alert is open while the caller goes on: no event loop of its own runs under it, and its
    // answer arrives once a button is pressed.
    void alertRunsNoEventLoopOfItsOwn() {
        QtShellPlatform platform(std::make_unique<CapturingSystemLog>());
        AlertDriver driver;
        driver.press = QStringLiteral("稍後");
        QObject context;
        driver.armFor(&context);
        auto pending = platform.runAlert({QStringLiteral("無法變更螢幕保持亮著"),
                                          QStringLiteral("請再試一次"),
                                          {QStringLiteral("好"), QStringLiteral("稍後")}});
        QTRY_VERIFY2(driver.answered, "no alert was shown");
        QCOMPARE(driver.loopLevel, 0);
        QCOMPARE(QCoro::waitFor(pending), 1);
    }

    // A service name or an object path in an alert stays on one line, wherever the sentence before it
    // makes it fall; the alert is wide enough for a sentence and a name.
    void alertKeepsNamesWhole_data() {
        QTest::addColumn<QString>("informative");
        QTest::addColumn<QStringList>("names");
        const QString lead = QStringLiteral(
            "這部電腦的桌面沒有提供可以保持螢幕亮著或避免閒置睡眠的服務，而且目前也沒有其他替代方式可用");
        const QStringList names{QStringLiteral("xdg-desktop-portal"),
                                QStringLiteral("/org/freedesktop/portal/desktop")};
        QTest::newRow("realistic")
            << QStringLiteral("Keep Screen On: no idle inhibit service answered: xdg-desktop-portal "
                              "(/org/freedesktop/portal/desktop) and org.freedesktop.ScreenSaver are not on "
                              "the session bus")
            << names;
        // The names start at every place along the first lines.
        for (qsizetype n = 0; n <= lead.size(); n += 2) {
            QTest::addRow("after %d characters", int(n))
                << lead.left(n) +
                       QStringLiteral("xdg-desktop-portal 與 /org/freedesktop/portal/desktop 沒有回應")
                << names;
        }
    }

    void alertKeepsNamesWhole() {
        QFETCH(QString, informative);
        QFETCH(QStringList, names);
        QtShellPlatform platform(std::make_unique<CapturingSystemLog>());
        AlertDriver driver;
        driver.press = QStringLiteral("好");
        QObject context;
        driver.armFor(&context);
        QCoro::waitFor(
            platform.runAlert({QStringLiteral("無法變更螢幕保持亮著"), informative, {QStringLiteral("好")}}));
        QVERIFY2(driver.answered, "no alert was shown");

        // What the user reads is the text itself: the joiners have no width.
        QCOMPARE(withoutJoiners(driver.informativeLabelText), informative);
        QVERIFY2(driver.informativeWidth >= 400, qPrintable(QString::number(driver.informativeWidth)));
        const QStringList lines =
            wrappedLines(driver.informativeLabelText, driver.informativeFont, driver.informativeWidth);
        for (const QString& name : names) {
            const bool whole = std::any_of(lines.cbegin(), lines.cend(), [&name](const QString& line) {
                return withoutJoiners(line).contains(name);
            });
            QVERIFY2(whole, qPrintable(name + QStringLiteral(" broken across: ") +
                                       withoutJoiners(lines.join(u'|'))));
        }
        if (QTest::currentDataTag() == QByteArray("realistic")) {
            const QString path = QStringLiteral(ZORVIK_ARTIFACTS_DIR "/alert-service-names.png");
            QVERIFY(QDir().mkpath(QStringLiteral(ZORVIK_ARTIFACTS_DIR)));
            QVERIFY2(driver.picture.save(path), qPrintable(path));
        }
    }

    // The panel's window, without a tray, answers a close by minimising; quitting must not depend
    // on windows agreeing to close.
    void terminateEndsTheEventLoopThoughAWindowOnlyMinimises() {
        class MinimisingWindow final : public QWindow {
        protected:
            bool event(QEvent* event) override {
                if (event->type() == QEvent::Close) {
                    event->ignore();
                    showMinimized();
                    return true;
                }
                return QWindow::event(event);
            }
        };
        MinimisingWindow window;
        window.resize(100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QtShellPlatform platform(std::make_unique<CapturingSystemLog>());
        QTimer::singleShot(0, &window, [&platform] { platform.terminate(); });
        // Only a bound for the failure: a loop that terminate() did not end returns 1 here.
        QTimer::singleShot(20000, &window, [] { QCoreApplication::exit(1); });
        QCOMPARE(QCoreApplication::exec(), 0);
    }

    // Every request asks the delegate before the event loop is asked to end; the final pass runs
    // exactly once, also when the loop ends some other way.
    void terminationAsksTheDelegateFirst_data() {
        QTest::addColumn<TerminateReply>("answer");
        QTest::addColumn<int>("reply"); // -1 none, 0 no, 1 yes
        QTest::addColumn<bool>("ends");
        QTest::newRow("now") << TerminateReply::now << -1 << true;
        QTest::newRow("cancel") << TerminateReply::cancel << -1 << false;
        QTest::newRow("later, then yes") << TerminateReply::later << 1 << true;
        QTest::newRow("later, then no") << TerminateReply::later << 0 << false;
    }

    void terminationAsksTheDelegateFirst() {
        QFETCH(TerminateReply, answer);
        QFETCH(int, reply);
        QFETCH(bool, ends);
        QtShellPlatform platform(std::make_unique<CapturingSystemLog>());
        ScriptedDelegate delegate;
        delegate.answer = answer;
        platform.setTerminationDelegate(&delegate);
        QObject context;
        const auto request = [&] {
            platform.terminate();
            QCOMPARE(delegate.asked, 1);
            QCOMPARE(delegate.finalPasses, answer == TerminateReply::now ? 1 : 0);
            // While the answer is owed the event loop keeps running.
            QCOMPARE(platform.termination().isReplyPending(), answer == TerminateReply::later);
            if (answer == TerminateReply::later)
                QTimer::singleShot(10, &context,
                                   [&] { platform.replyToApplicationShouldTerminate(reply == 1); });
        };
        if (ends) {
            QTimer::singleShot(0, &context, request);
            QCOMPARE(runEventLoop(), 0);
            QCOMPARE(delegate.finalPasses, 1);
            return;
        }
        // Not QCoreApplication::exec(): its end would count as the application ending.
        request();
        QTest::qWait(50);
        QCOMPARE(delegate.finalPasses, 0);
        QVERIFY(!platform.termination().isReplyPending());
        QVERIFY(!platform.termination().hasEnded());
        // Still usable: quitting again asks again.
        delegate.answer = TerminateReply::now;
        QTimer::singleShot(0, &context, [&] { platform.terminate(); });
        QCOMPARE(runEventLoop(), 0);
        QCOMPARE(delegate.asked, 2);
        QCOMPARE(delegate.finalPasses, 1);
    }

    void eventLoopEndedElsewhereStillRunsTheFinalPass() {
        QtShellPlatform platform(std::make_unique<CapturingSystemLog>());
        ScriptedDelegate delegate;
        platform.setTerminationDelegate(&delegate);
        QObject context;
        QTimer::singleShot(0, &context, [] { QCoreApplication::quit(); });
        QCOMPARE(runEventLoop(), 0);
        QCOMPARE(delegate.finalPasses, 1);
        QCOMPARE(delegate.asked, 0);
    }

    // The mode timer keeps firing while an alert runs its own event loop.
    void repeatingTimerFiresWhileAnAlertIsUp() {
        QtShellPlatform platform(std::make_unique<CapturingSystemLog>());
        int ticks = 0;
        const auto timer = platform.startRepeatingTimer(std::chrono::milliseconds(5), [&ticks] {
            if (++ticks == 3) {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                    box->done(0);
            }
        });
        QObject context;
        // Only a bound for the failure: an alert nobody closed.
        QTimer::singleShot(20000, &context, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->done(0);
        });
        QCoro::waitFor(platform.runAlert(
            {QStringLiteral("無法變更桌面顯示"), QStringLiteral("請再試一次"), {QStringLiteral("好")}}));
        QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
        timer->invalidate();
        const int stopped = ticks;
        QTest::qWait(30);
        QCOMPARE(ticks, stopped);
    }

    void sessionNewsReachesTheObserver() {
        QtShellPlatform platform(std::make_unique<CapturingSystemLog>());
        QStringList seen;
        platform.observeSession([&seen] { seen << QStringLiteral("resigned"); },
                                [&seen] { seen << QStringLiteral("active"); });
        platform.sessionResigned();
        platform.sessionBecameActive();
        platform.removeSessionObservers();
        platform.sessionResigned();
        QCOMPARE(seen, (QStringList{QStringLiteral("resigned"), QStringLiteral("active")}));
    }

    // The shell's symbol picks the cup: filled for the active symbol, in outline otherwise; the
    // choice and a two-line tooltip reach a tray that comes later and follow changes after.
    void statusSymbolChoosesTheCup() {
        QtShellPlatform platform(std::make_unique<CapturingSystemLog>());
        RecordingPanel panel;
        CapturingSystemLog log;
        PanelHost host(panel, log);
        platform.attachPanel(panel, host);
        platform.createStatusItem({QStringLiteral("cup.and.saucer"), QStringLiteral("Zorvik Work Modes"),
                                   QStringLiteral("Zorvik Work Modes")},
                                  [] {});
        const QString twoLines = QStringLiteral("Zorvik Work Modes\n螢幕保持亮著、咖啡廳模式");
        platform.setStatusSymbol(QStringLiteral("cup.and.saucer.fill"));
        platform.setStatusToolTip(twoLines);

        host.setTrayAvailable(true);
        QVERIFY(host.tray()->isActive());
        QCOMPARE(host.tray()->toolTip(), twoLines);
        platform.setStatusSymbol(QStringLiteral("cup.and.saucer"));
        QVERIFY(!host.tray()->isActive());
        const QImage idle = host.tray()->icon().pixmap(QSize(64, 64), 1.0).toImage();
        QCOMPARE(idle.pixelColor(32, 36).alpha(), 0); // inside the outline
    }

    // The status item is the tray icon: its clicks go to the shell's click action, its tooltip
    // reaches the icon also when the tray comes later, and the panel opens at the icon.
    void statusItemIsTheTrayIcon() {
        QtShellPlatform platform(std::make_unique<CapturingSystemLog>());
        RecordingPanel panel;
        CapturingSystemLog log;
        PanelHost host(panel, log);
        platform.attachPanel(panel, host);
        int clicks = 0;
        platform.createStatusItem({QStringLiteral("cup.and.saucer"), QStringLiteral("Zorvik Work Modes"),
                                   QStringLiteral("Zorvik Work Modes")},
                                  [&clicks] { ++clicks; });
        platform.createPanel(QSize(356, 600));
        QVERIFY(!platform.hasStatusButton()); // no tray yet
        platform.setStatusToolTip(QStringLiteral("正在等待鎖定要求完成，完成後結束 Zorvik"));

        host.setTrayAvailable(true);
        QVERIFY(platform.hasStatusButton());
        QCOMPARE(host.tray()->toolTip(), QStringLiteral("正在等待鎖定要求完成，完成後結束 Zorvik"));
        Q_EMIT host.tray()->panelToggleRequested(QRect(500, 0, 22, 22), QPoint(511, 11));
        QCOMPARE(clicks, 1);
        QVERIFY(panel.calls.isEmpty()); // the shell decides

        platform.showPanel();
        QVERIFY(platform.isPanelShown());
        platform.closePanel();
        QCOMPARE(panel.calls, (QStringList{QStringLiteral("open 500,0"), QStringLiteral("close")}));
        QVERIFY(platform.statusScreenVisibleFrame().has_value());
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
