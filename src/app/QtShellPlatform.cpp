#include "QtShellPlatform.h"

#include "core/WorkModesProductIdentity.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace zorvik {

QtShellPlatform::QtShellPlatform(std::unique_ptr<SystemLog> log) : log_(std::move(log)) {}

int QtShellPlatform::runAlert(const Alert& alert) {
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(WorkModesProductIdentity::displayName);
    box.setText(alert.message);
    box.setInformativeText(alert.informativeText);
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
    QCoreApplication::quit();
}

} // namespace zorvik
