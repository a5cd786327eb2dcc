// SPDX-License-Identifier: GPL-3.0-or-later
// What the panel's toolkit costs: the same rows of the panel's texts (Chinese, so the CJK font is
// loaded as in the real panel) shown with Qt Quick (software renderer, as the panel uses), with Qt
// Widgets (already in the process for the tray icon) and painted with QPainter on a QRasterWindow.
// Prints, for the variant named on the command line, the milliseconds from creating the window to
// its first frame, RSS before and with the window shown, and the difference.
// Usage: zorvik_bench_panel_alternatives quick|widgets|painter (run under an X server).
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QQmlContext>
#include <QQuickView>
#include <QRasterWindow>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <functional>

namespace {

// Every variant shows these rows in this order, and even-indexed rows get the switch treatment:
// bold text with a rounded rectangle in the painter and QML variants, and a QCheckBox in the
// widgets variant. Odd-indexed rows are plain text or a QLabel.
const QStringList texts = {
    QStringLiteral("螢幕保持亮著"),
    QStringLiteral("避免閒置系統睡眠，不保證任務完成"),
    QStringLiteral("咖啡廳模式"),
    QStringLiteral("隱藏桌面圖示並保持螢幕亮著"),
    QStringLiteral("時間"),
    QStringLiteral("外觀"),
    QStringLiteral("深色"),
    QStringLiteral("淺色"),
    QStringLiteral("跟隨目前設定"),
    QStringLiteral("簡報模式"),
    QStringLiteral("簡報外觀"),
    QStringLiteral("隱藏桌面圖示"),
    QStringLiteral("維持目前設定"),
    QStringLiteral("暫時離開"),
    QStringLiteral("鎖定螢幕"),
    QStringLiteral("我回來了，結束暫時離開"),
    QStringLiteral("藍牙耳機"),
    QStringLiteral("選擇已配對耳機"),
    QStringLiteral("已連線"),
    QStringLiteral("未連線"),
    QStringLiteral("正在確認連線狀態…"),
    QStringLiteral("登入時自動開啟"),
    QStringLiteral("再試一次"),
    QStringLiteral("Oddlark 新消息：工作模式的新功能"),
    QStringLiteral("結束 Zorvik"),
};

// Returns resident memory in MB from the VmRSS line, whose value is in kB, or -1 if the file
// cannot be opened or has no such line. For example, "VmRSS:   51200 kB" becomes "51200 kB" after
// mid(6) and trimmed(), the first space-separated field is "51200", and dividing by 1024 gives
// 50.0.
double rssMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return -1;
}

// Paints every row itself with QPainter, with no child widgets or scene graph, and reports its
// first paint through `painted`.
class PaintedPanel final : public QRasterWindow {
public:
    // Set before show(); it is called at most once because paintEvent clears it while calling it.
    std::function<void()> painted;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The fill colour, 245/241/232, equals #f5f1e8, the root colour in quickSource, so all
        // variants paint the same background.
        painter.fillRect(QRect(QPoint(), size()), QColor(245, 241, 232));
        const QFont regular = QGuiApplication::font();
        QFont bold = regular;
        bold.setBold(true);
        // Baselines start at 24 and step 26 px. With the 25 texts, the last baseline is 24 + 24 ×
        // 26 = 648, which fits inside the 680 px height.
        int y = 24;
        for (int i = 0; i < texts.size(); ++i, y += 26) {
            painter.setFont(i % 2 ? regular : bold);
            painter.drawText(16, y, texts.at(i));
            // The 36×18 rectangle with radius 9 matches the QML Rectangle. Its top at y - 14 puts
            // it around the text line, at the same x on every even row.
            if (i % 2 == 0)
                painter.drawRoundedRect(300, y - 14, 36, 18, 9, 9);
        }
        // std::exchange empties `painted` before the call, so later repaints do not report a first
        // frame again.
        if (painted)
            std::exchange(painted, nullptr)();
    }
};

// Child widgets added by main do all the drawing; this class only overrides paintEvent to learn
// when the first paint happened.
class WidgetPanel final : public QWidget {
public:
    std::function<void()> painted;

protected:
    void paintEvent(QPaintEvent* event) override {
        QWidget::paintEvent(event);
        if (painted)
            QTimer::singleShot(0, this, std::exchange(painted, nullptr));
    }
};

// Builds the QML scene as text: one Row per entry, with a 280 px Text and a Rectangle that is
// visible only on even rows. Texts are inserted verbatim inside QML string quotes, so they must
// contain no double quotes or backslashes.
QByteArray quickSource() {
    QByteArray rows;
    for (int i = 0; i < texts.size(); ++i)
        rows +=
            QStringLiteral("Row { spacing: 8; Text { width: 280; text: \"%1\"; font.bold: %2 } "
                           "Rectangle { visible: %3; width: 36; height: 18; radius: 9; border.width: 1 } }\n")
                .arg(texts.at(i), i % 2 ? QStringLiteral("false") : QStringLiteral("true"),
                     i % 2 ? QStringLiteral("false") : QStringLiteral("true"))
                .toUtf8();
    // The root is 356×680, the same size the widget and painter variants get from resize().
    return "import QtQuick\nRectangle { color: \"#f5f1e8\"; width: 356; height: 680\n"
           "Column { x: 16; y: 8; spacing: 6\n" +
           rows + "} }\n";
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // value(1) gives an empty string when no argument was passed, which fails every comparison and
    // leads to the usage message.
    const QString variant = app.arguments().value(1);
    if (variant != QLatin1String("quick") && variant != QLatin1String("widgets") &&
        variant != QLatin1String("painter")) {
        std::fprintf(stderr, "usage: %s quick|widgets|painter\n", argv[0]);
        return 2;
    }
    // Owns whichever window is created so it lives until exec() returns and is destroyed when main
    // ends.
    std::unique_ptr<QObject> keep;
    QElapsedTimer clock;
    double before = 0;
    // Runs at the first frame. It records the elapsed time, then waits 2 s more so memory settles
    // before RSS is read, printed, and the application quits. Everything it captures by reference
    // lives in main until exec() returns.
    const auto shown = [&] {
        const double ms = clock.nsecsElapsed() / 1e6;
        // ms is captured by value because the timer fires after this lambda's frame is gone.
        QTimer::singleShot(2000, &app, [&, ms] {
            const double open = rssMb();
            std::printf(
                "%-8s first frame %6.1f ms   RSS before %5.1f MB   shown %5.1f MB   difference %5.1f MB\n",
                qPrintable(variant), ms, before, open, open - before);
            app.quit();
        });
    };
    // Start-up settles first, as in Zorvik before the panel is opened.
    QTimer::singleShot(1000, &app, [&] {
        // The baseline RSS is taken just before anything window-related is built, and the clock
        // then covers construction, loading and the first frame.
        before = rssMb();
        clock.start();
        if (variant == QLatin1String("quick")) {
            // The graphics API has to be chosen before the first QQuickWindow is created, which is
            // why this comes before `new QQuickView`.
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
            auto* view = new QQuickView;
            keep.reset(view);
            // frameSwapped fires on every frame; the mutable `done` flag lets only the first one
            // call shown.
            QObject::connect(view, &QQuickWindow::frameSwapped, &app, [&, done = false]() mutable {
                if (!std::exchange(done, true))
                    shown();
            });
            // The generated QML goes to a fixed file in the temp directory, which is overwritten
            // on each run, and is then loaded by URL.
            const QString path = QDir::temp().filePath(QStringLiteral("zorvik-bench-panel.qml"));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(quickSource());
            file.close();
            view->setSource(QUrl::fromLocalFile(path));
            view->show();
        } else if (variant == QLatin1String("widgets")) {
            auto* panel = new WidgetPanel;
            keep.reset(panel);
            panel->painted = shown;
            // The layout is parented to the panel, so the panel owns it and every widget added to
            // it.
            auto* layout = new QVBoxLayout(panel);
            for (int i = 0; i < texts.size(); ++i) {
                if (i % 2 == 0)
                    layout->addWidget(new QCheckBox(texts.at(i)));
                else
                    layout->addWidget(new QLabel(texts.at(i)));
            }
            // The same size as the QML root, so all three variants lay out the same area.
            panel->resize(356, 680);
            panel->show();
        } else {
            auto* panel = new PaintedPanel;
            keep.reset(panel);
            panel->painted = shown;
            panel->resize(356, 680);
            panel->show();
        }
    });
    return app.exec();
}
