// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QAction;
class QMenu;

namespace zorvik {

class PanelModel;
class PanelRow;

// The tray icon's own menu (the StatusNotifierItem's menu, which GNOME's AppIndicator shows at the
// icon; a right click in an XEmbed tray): 開啟控制面板 first, so that on desktops whose tray opens
// the menu on a left click the panel stays one item away; the quick switches, checkable and showing
// their real state; starting or ending cafe mode; the privacy break under the title the panel's
// button shows; and 結束 Zorvik. Every item calls the action the panel's control calls and follows
// the model's state, whether the change came from here, the panel or a script.
class TrayMenu final : public QObject {
    Q_OBJECT

public:
    TrayMenu(PanelModel& model, std::function<void()> openPanel, QObject* parent = nullptr);
    ~TrayMenu() override;

    QMenu* menu() const { return menu_.get(); }

private:
    void refresh();
    QAction* addRowAction(PanelRow* row, bool checkable);

    PanelModel& model_;
    std::unique_ptr<QMenu> menu_;
    QAction* screen_ = nullptr;
    QAction* working_ = nullptr;
    QAction* desktop_ = nullptr;
    QAction* cafe_ = nullptr;
    QAction* privacy_ = nullptr;
};

} // namespace zorvik
