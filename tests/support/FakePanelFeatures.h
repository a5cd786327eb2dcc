// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/PanelFeatures.h"

#include <QStringList>

namespace zorvik::testing {

// The shell's headphone, login-item and feed state, set by each test; operations are recorded.
struct FakePanelFeatures final : PanelFeatures {
    QList<PairedHeadphone> paired;
    HeadphoneStatus status = HeadphoneStatus::noSelection;
    std::optional<QString> error;
    bool busy = false;
    std::optional<QString> selected;
    PanelLoginItemState login;
    QList<OddlarkDisplayItem> items;
    // Each operation appends one entry here in call order, such as "select:" plus the id or
    // "open:" plus the item id, so a test checks what the panel asked for by comparing this list.
    QStringList calls;

    // Every query returns the matching field unchanged, so a test changes what the panel sees by
    // assigning fields between calls.
    QList<PairedHeadphone> headphones() const override { return paired; }
    HeadphoneStatus headphoneStatus() const override { return status; }
    std::optional<QString> headphoneError() const override { return error; }
    bool headphoneBusy() const override { return busy; }
    std::optional<QString> selectedHeadphoneId() const override { return selected; }
    PanelLoginItemState loginItem() const override { return login; }
    QList<OddlarkDisplayItem> feedItems() const override { return items; }
    // Operations only record; none of them changes the fields, so status, busy, selection and
    // login state stay exactly as the test last set them.
    void refreshExternal() override { calls << QStringLiteral("refreshExternal"); }
    void uiSelectHeadphone(const QString& id) override { calls << QStringLiteral("select:") + id; }
    void uiSetHeadphoneConnected(bool connected) override {
        calls << QStringLiteral("connected:%1").arg(connected);
    }
    void uiRequestLaunchAtLogin() override { calls << QStringLiteral("requestLogin"); }
    void disableLaunchAtLogin() override { calls << QStringLiteral("disableLogin"); }
    void openLoginItemSettings() override { calls << QStringLiteral("loginSettings"); }
    void uiOpenOddlarkItem(const OddlarkDisplayItem& item) override {
        calls << QStringLiteral("open:") + item.id();
    }
};

} // namespace zorvik::testing
