// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TrayMenu.h"

#include "shell/PanelModel.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

namespace zorvik {

TrayMenu::TrayMenu(PanelModel& model, std::function<void()> openPanel, QObject* parent)
    : QObject(parent), model_(model), menu_(std::make_unique<QMenu>()) {
    connect(menu_->addAction(QCoreApplication::translate("TrayMenu", "開啟控制面板")), &QAction::triggered,
            this, [openPanel = std::move(openPanel)] { openPanel(); });
    menu_->addSeparator();
    screen_ = addRowAction(model_.screenRow(), true);
    working_ = addRowAction(model_.workingRow(), true);
    desktop_ = addRowAction(model_.desktopRow(), true);
    menu_->addSeparator();
    cafe_ = addRowAction(model_.cafeRow(), false);
    privacy_ = addRowAction(model_.privacyRow(), false);
    menu_->addSeparator();
    connect(menu_->addAction(QCoreApplication::translate("TrayMenu", "結束 Zorvik")), &QAction::triggered,
            &model_, &PanelModel::quit);
    refresh();
}

// A tray that shows the menu over D-Bus (StatusNotifierItem) holds one exported item per action, and
// Qt 6.4 frees such an item only when its action leaves the menu, never with the menu: taking the
// actions out first frees them.
TrayMenu::~TrayMenu() {
    menu_->clear();
}

QAction* TrayMenu::addRowAction(PanelRow* row, bool checkable) {
    QAction* action = menu_->addAction(QString());
    action->setCheckable(checkable);
    connect(action, &QAction::triggered, this, [this, row] {
        model_.trigger(row->action());
        // A checkable item flips itself when chosen; it shows what the shell made of it, and a
        // change that comes later arrives through the row.
        refresh();
    });
    connect(row, &PanelRow::changed, this, &TrayMenu::refresh);
    return action;
}

void TrayMenu::refresh() {
    for (auto [action, row] :
         {std::pair{screen_, model_.screenRow()}, std::pair{working_, model_.workingRow()},
          std::pair{desktop_, model_.desktopRow()}}) {
        if (!action)
            continue;
        action->setText(row->title());
        action->setChecked(row->on());
        action->setEnabled(row->enabled());
    }
    if (cafe_) {
        PanelRow* cafe = model_.cafeRow();
        cafe_->setText(cafe->on() ? QCoreApplication::translate("TrayMenu", "結束咖啡廳模式")
                                  : QCoreApplication::translate("TrayMenu", "開始咖啡廳模式"));
        cafe_->setEnabled(cafe->enabled());
    }
    if (privacy_) {
        PanelRow* privacy = model_.privacyRow();
        privacy_->setText(privacy->buttonTitle());
        privacy_->setEnabled(privacy->enabled());
    }
}

} // namespace zorvik
