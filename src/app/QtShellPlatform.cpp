// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/QtShellPlatform.h"

#include "app/Panel.h"
#include "app/PanelHost.h"
#include "app/TrayController.h"
#include "core/WorkModesProductIdentity.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QDesktopServices>
#include <QDir>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QTimer>

namespace zorvik {

namespace {

// Wide enough for a sentence and a service name on one line: a box sized to a short message would
// wrap its informative text into a narrow column.
constexpr int alertTextMinimumWidth = 400;

constexpr char16_t wordJoiner = 0x2060;

} // namespace

QString QtShellPlatform::unbrokenNames(const QString& text) {
    QString shown;
    shown.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        shown += text.at(i);
        if ((text.at(i) == u'-' || text.at(i) == u'/') && i + 1 < text.size() && !text.at(i + 1).isSpace())
            shown += QChar(wordJoiner);
    }
    return shown;
}

namespace {

class QtRepeatingTimer final : public RepeatingTimer {
public:
    QtRepeatingTimer(std::chrono::milliseconds interval, std::function<void()> tick) {
        // Precise: a cafe mode ends within the second its deadline falls in. A QTimer also fires
        // while a message box runs its own event loop.
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(interval);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(tick));
        timer_.start();
    }
    void invalidate() override { timer_.stop(); }

private:
    QTimer timer_;
};

} // namespace

QtShellPlatform::QtShellPlatform(std::unique_ptr<SystemLog> log, QObject* parent)
    : QObject(parent), log_(std::move(log)),
      // exit(), not quit(): quit() first asks every window to close and gives up when one refuses,
      // and the panel's window (on a desktop without a tray) answers a close by minimising.
      termination_([] { QCoreApplication::exit(0); }) {
    // The event loop ended without asking (nothing here does that, but a library might): the
    // final pass still runs.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                [this] { termination_.finish(); });
}

QtShellPlatform::~QtShellPlatform() = default;

void QtShellPlatform::attachPanel(Panel& panel, PanelHost& host) {
    panel_ = &panel;
    host_ = &host;
    host.setClickHandler([this](const QRect& icon, const QPoint& cursor) {
        anchor_ = icon;
        cursor_ = cursor;
        if (statusClick_)
            statusClick_();
        else
            panel_->toggle(icon, cursor);
    });
}

void QtShellPlatform::createStatusItem(const StatusButton& button, std::function<void()> onClick) {
    // The tray icon itself comes when the tray watch has seen a tray; it shows the cup, which is
    // what the symbol names.
    statusItemCreated_ = true;
    statusClick_ = std::move(onClick);
    if (host_) {
        host_->setToolTip(button.toolTip);
        setStatusSymbol(button.symbolName);
    }
}

void QtShellPlatform::setStatusSymbol(const QString& symbolName) {
    if (host_)
        host_->setActive(symbolName == QStringLiteral("cup.and.saucer.fill"));
}

bool QtShellPlatform::hasStatusButton() const {
    return statusItemCreated_ && host_ && host_->tray();
}

void QtShellPlatform::setStatusToolTip(const QString& toolTip) {
    if (host_)
        host_->setToolTip(toolTip);
}

void QtShellPlatform::createPanel(QSize contentSize) {
    // The panel library loads on the first open; until then only the size is kept.
    panelCreated_ = true;
    panelContentSize_ = contentSize;
}

bool QtShellPlatform::isPanelShown() const {
    return panel_ && panel_->isOpen();
}

void QtShellPlatform::showPanel() {
    if (!panel_)
        return;
    // The panel fits its content within the same bounds the shell works out from the screen.
    panel_->open(anchor_, cursor_);
    if (QWindow* window = panel_->window())
        window->requestActivate();
}

void QtShellPlatform::closePanel() {
    if (panel_)
        panel_->close();
}

std::optional<QRect> QtShellPlatform::statusScreenVisibleFrame() const {
    QScreen* screen = nullptr;
    if (anchor_.isValid())
        screen = QGuiApplication::screenAt(anchor_.center());
    else if (!cursor_.isNull())
        screen = QGuiApplication::screenAt(cursor_);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return screen->availableGeometry();
}

void QtShellPlatform::observeSession(std::function<void()> resigned, std::function<void()> becameActive) {
    sessionResigned_ = std::move(resigned);
    sessionBecameActive_ = std::move(becameActive);
}

void QtShellPlatform::removeSessionObservers() {
    sessionResigned_ = {};
    sessionBecameActive_ = {};
}

void QtShellPlatform::sessionResigned() {
    if (sessionResigned_)
        sessionResigned_();
}

void QtShellPlatform::sessionBecameActive() {
    if (sessionBecameActive_)
        sessionBecameActive_();
}

std::unique_ptr<RepeatingTimer> QtShellPlatform::startRepeatingTimer(std::chrono::milliseconds interval,
                                                                     std::function<void()> tick) {
    return std::make_unique<QtRepeatingTimer>(interval, std::move(tick));
}

QCoro::Task<> QtShellPlatform::sleep(std::chrono::milliseconds duration) {
    // QTimer measures on the monotonic clock.
    co_await QCoro::sleepFor(duration);
}

void QtShellPlatform::replyToApplicationShouldTerminate(bool shouldTerminate) {
    termination_.reply(shouldTerminate);
}

void QtShellPlatform::openUrl(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

void QtShellPlatform::openLoginItemSettings() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QStringLiteral("/autostart");
    QDir().mkpath(folder);
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

QCoro::Task<int> QtShellPlatform::runAlert(Alert alert) {
    // Opened rather than exec'd: a modal exec would run an event loop of its own, and tasks that
    // resume inside it would find the shell in the middle of whatever opened the alert. The box
    // belongs to this task.
    const auto owned = std::make_unique<QMessageBox>();
    QMessageBox& box = *owned;
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(WorkModesProductIdentity::displayName);
    box.setText(alert.message);
    box.setInformativeText(unbrokenNames(alert.informativeText));
    // A strut under the text column holds it open.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    const auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    if (const int index = grid && informative ? grid->indexOf(informative) : -1; index >= 0) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        grid->addItem(new QSpacerItem(alertTextMinimumWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), column, 1, columnSpan);
    }
    // The alert must be seen even when the panel (a stays-on-top window) is open.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);

    QList<QAbstractButton*> buttons;
    if (alert.buttons.isEmpty()) {
        buttons << box.addButton(QMessageBox::Ok);
    } else {
        // The first button is the default one; the second, as in two-button alerts everywhere, is
        // the one Escape presses.
        for (qsizetype i = 0; i < alert.buttons.size(); ++i) {
            const auto role = i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
            buttons << box.addButton(alert.buttons.at(i), role);
        }
    }
    box.setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    box.setEscapeButton(buttons.size() > 1 ? buttons.at(1) : buttons.first());

    box.open();
    co_await qCoro(&box, &QDialog::finished);
    const qsizetype index = buttons.indexOf(box.clickedButton());
    // Closing the box without a button counts as its escape button.
    co_return index >= 0 ? int(index) : int(buttons.indexOf(box.escapeButton()));
}

void QtShellPlatform::activate() {
    if (!frontWindow_)
        return;
    if (QWindow* window = frontWindow_()) {
        window->raise();
        window->requestActivate();
    }
}

bool QtShellPlatform::terminate() {
    termination_.request();
    return termination_.isEnding();
}

} // namespace zorvik
