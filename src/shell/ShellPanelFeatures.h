// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/AppDelegate.h"
#include "shell/PanelFeatures.h"

namespace zorvik {

// The panel's view of the headphones, the login item and the feed, as the shell keeps them.
class ShellPanelFeatures final : public PanelFeatures {
public:
    // Holds only a reference, so the AppDelegate must outlive this object.
    explicit ShellPanelFeatures(AppDelegate& shell) : shell_(shell) {}

    // Each getter asks the shell at call time and nothing is cached here, so the panel always
    // reads the shell's current values.
    QList<PairedHeadphone> headphones() const override { return shell_.headphones(); }
    HeadphoneStatus headphoneStatus() const override { return shell_.headphoneStatus(); }
    std::optional<QString> headphoneError() const override { return shell_.headphoneError(); }
    bool headphoneBusy() const override { return shell_.headphoneBusy(); }
    std::optional<QString> selectedHeadphoneId() const override { return shell_.selectedHeadphoneId(); }
    PanelLoginItemState loginItem() const override;
    QList<OddlarkDisplayItem> feedItems() const override { return shell_.feedItems(); }

    // The commands are passed on unchanged; any checks, alerts or refreshes are left to
    // AppDelegate.
    void refreshExternal() override { shell_.refreshExternal(); }
    void uiSelectHeadphone(const QString& id) override { shell_.uiSelectHeadphone(id); }
    void uiSetHeadphoneConnected(bool connected) override { shell_.uiSetHeadphoneConnected(connected); }
    void uiRequestLaunchAtLogin() override { shell_.uiRequestLaunchAtLogin(); }
    void disableLaunchAtLogin() override { shell_.disableLaunchAtLogin(); }
    void openLoginItemSettings() override { shell_.openLoginItemSettings(); }
    void uiOpenOddlarkItem(const OddlarkDisplayItem& item) override { shell_.uiOpenOddlarkItem(item); }

private:
    // Not owned.
    AppDelegate& shell_;
};

} // namespace zorvik
