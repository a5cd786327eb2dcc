// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/HeadphoneTypes.h"
#include "core/LaunchAtLoginStatus.h"
#include "core/OddlarkController.h"

#include <QList>
#include <QString>

#include <optional>

namespace zorvik {

// What the login-item block shows, as the login-item controller words it.
struct PanelLoginItemState {
    LaunchAtLoginStatus status = LaunchAtLoginStatus::notRegistered;
    bool isToggleAvailable = false;
    bool canRequestRegistration = false;
    bool isRegistering = false;
    bool hasError = false;
    QString caption;

    bool operator==(const PanelLoginItemState&) const = default;
};

// The headphones, the login item and the feed as the shell keeps them, with the shell operations
// that change them. The panel reads them on each redraw and calls the operations; the shell bumps
// panelRevision afterwards, as for the work modes.
class PanelFeatures {
public:
    virtual ~PanelFeatures() = default;

    virtual QList<PairedHeadphone> headphones() const = 0;
    virtual HeadphoneStatus headphoneStatus() const = 0;
    virtual std::optional<QString> headphoneError() const = 0;
    virtual bool headphoneBusy() const = 0;
    // The stored choice, read afresh each time.
    virtual std::optional<QString> selectedHeadphoneId() const = 0;
    virtual PanelLoginItemState loginItem() const = 0;
    virtual QList<OddlarkDisplayItem> feedItems() const = 0;

    virtual void refreshExternal() = 0;
    virtual void uiSelectHeadphone(const QString& id) = 0;
    virtual void uiSetHeadphoneConnected(bool connected) = 0;
    virtual void uiRequestLaunchAtLogin() = 0;
    virtual void disableLaunchAtLogin() = 0;
    virtual void openLoginItemSettings() = 0;
    virtual void uiOpenOddlarkItem(const OddlarkDisplayItem& item) = 0;
};

} // namespace zorvik
