#include "QtShellPlatform.h"

#include "core/WorkModesProductIdentity.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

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

QtShellPlatform::QtShellPlatform(std::unique_ptr<SystemLog> log) : log_(std::move(log)) {}

int QtShellPlatform::runAlert(const Alert& alert) {
    QMessageBox box;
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

    box.exec();
    const qsizetype index = buttons.indexOf(box.clickedButton());
    // Closing the box without a button counts as its escape button.
    return index >= 0 ? int(index) : int(buttons.indexOf(box.escapeButton()));
}

void QtShellPlatform::activate() {
    if (!frontWindow_)
        return;
    if (QWindow* window = frontWindow_()) {
        window->raise();
        window->requestActivate();
    }
}

void QtShellPlatform::terminate() {
    // exit(), not quit(): quit() first asks every window to close and gives up when one refuses,
    // and the panel's window (on a desktop without a tray) answers a close by minimising.
    QCoreApplication::exit(0);
}

} // namespace zorvik
