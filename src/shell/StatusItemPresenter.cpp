// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/StatusItemPresenter.h"

#include <QCoreApplication>

namespace zorvik {

StatusItemPresenter::StatusItemPresenter(ShellPlatform& platform, const StateStore& store,
                                         std::function<bool()> pendingRecovery)
    : platform_(platform), store_(store), pendingRecovery_(std::move(pendingRecovery)) {}

void StatusItemPresenter::create(std::function<void()> onClick) {
    // The tooltip is set to `title` as well as the accessibility description.
    platform_.createStatusItem({idleSymbol, title, title}, std::move(onClick));
    created_ = true;
    // The cache matches what the platform now shows, so the first update() sends only what
    // differs.
    symbol_ = idleSymbol;
    toolTip_ = title;
}

QStringList StatusItemPresenter::modesKeepingAwake() const {
    const PowerAssertionManager& power = store_.power();
    QStringList modes;
    // Names appear in a fixed order: manual keep-screen-on, manual keep-working, cafe,
    // presentation, privacy break, Agent Away.
    for (const PowerMode mode : {PowerMode::keepScreenOn, PowerMode::keepWorking}) {
        if (power.isManualActive(mode))
            modes << label(mode);
    }
    // The cafe mode is named once even when it claims both power modes.
    if (power.hasCafeClaim(PowerMode::keepScreenOn) || power.hasCafeClaim(PowerMode::keepWorking))
        modes << QCoreApplication::translate("StatusItemPresenter", "咖啡廳模式");
    // Presentation is named only when the mode is active and the power request is still made.
    if (store_.isPresentationModeActive() && power.isPresentationRequested())
        modes << QCoreApplication::translate("StatusItemPresenter", "簡報模式");
    if (power.hasPrivacyBreakClaim())
        modes << QCoreApplication::translate("StatusItemPresenter", "暫時離開");
    if (power.hasAgentAwayClaim())
        modes << QStringLiteral("Agent Away");
    return modes;
}

void StatusItemPresenter::update(bool waiting) {
    // Before create() there is no item to change, and the cache holds nothing shown.
    if (!created_)
        return;
    const QStringList modes = modesKeepingAwake();
    const QString symbol = modes.isEmpty() ? idleSymbol : activeSymbol;
    if (symbol != symbol_) {
        symbol_ = symbol;
        platform_.setStatusSymbol(symbol);
    }
    // While termination waits, the tooltip says so instead.
    if (waiting)
        return;
    // For example, two modes give the title, a newline, then both names joined with the translated
    // separator.
    QString toolTip = modes.isEmpty()
                          ? title
                          : title + QLatin1Char('\n') +
                                modes.join(QCoreApplication::translate("StatusItemPresenter", "、"));
    // Asked on every update that is not waiting, so settling the recovery clears this line at the
    // next update.
    if (pendingRecovery_())
        toolTip +=
            QLatin1Char('\n') + QCoreApplication::translate("StatusItemPresenter", "上次的設定尚未還原");
    if (toolTip != toolTip_) {
        toolTip_ = toolTip;
        platform_.setStatusToolTip(toolTip);
    }
}

void StatusItemPresenter::showToolTip(const QString& toolTip) {
    // Without a button the cache is also left alone, so the next update() compares against the
    // last tooltip that was really shown.
    if (!platform_.hasStatusButton())
        return;
    platform_.setStatusToolTip(toolTip);
    toolTip_ = toolTip;
}

} // namespace zorvik
