#include "TrayController.h"

#include "core/WorkModesProductIdentity.h"

#include <QCursor>
#include <QSystemTrayIcon>

namespace zorvik {

TrayController::TrayController(QObject* parent) : QObject(parent), icon_(new QSystemTrayIcon(this)) {
    icon_->setIcon(cupIcon());
    icon_->setToolTip(WorkModesProductIdentity::displayName);
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A double click arrives as a click first; toggling again would close what it opened.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context)
            Q_EMIT panelToggleRequested(icon_->geometry(), QCursor::pos());
    });
}

TrayController::~TrayController() = default;

void TrayController::show() {
    icon_->show();
}

void TrayController::setToolTip(const QString& toolTip) {
    icon_->setToolTip(toolTip);
}

QString TrayController::toolTip() const {
    return icon_->toolTip();
}

QIcon TrayController::cupIcon() {
    static const char* const themeNames[] = {"zorvik-cup", "coffee", "cup"};
    for (const char* name : themeNames) {
        const QString themeName = QString::fromLatin1(name);
        if (QIcon::hasThemeIcon(themeName))
            return QIcon::fromTheme(themeName);
    }
    QIcon bundled;
    for (int size : {22, 44, 64})
        bundled.addFile(QStringLiteral(":/zorvik/icons/zorvik-cup-%1.png").arg(size), QSize(size, size));
    return bundled;
}

} // namespace zorvik
