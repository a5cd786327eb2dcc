// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/WorkModesPanelState.h"

#include <QCoreApplication>

namespace zorvik {

// Recovery disables the switch outright. Otherwise it is off only while a break needs cleanup and
// cafe mode is not running. With a break on and cafe running, it stays enabled, so the session can
// still be ended.
bool WorkModesPanelState::cafeSwitchEnabled() const {
    if (cafeNeedsRecovery)
        return false;
    return !(privacyNeedsCleanup && !cafeActive);
}

// Disabled only in one case: recovery is pending and presentation mode is off.
bool WorkModesPanelState::presentationSwitchEnabled() const {
    return !(cafeNeedsRecovery && !presentationActive);
}

QString WorkModesPanelState::privacyButtonTitle(const SystemWords& words) const {
    return privacyNeedsCleanup ? QCoreApplication::translate("WorkModesPanelState", "我回來了")
                               : words.lockTitle;
}

// Disabled only while a request runs and no break needs cleanup yet.
bool WorkModesPanelState::privacyButtonEnabled() const {
    return !(privacyRequestPending && !privacyNeedsCleanup);
}

// The order matters: a pending request's caption wins even when cleanup is already needed. Only
// after that does completion choose between the two cleanup captions.
QString WorkModesPanelState::privacyCaption(const SystemWords& words) const {
    if (privacyRequestPending)
        return QCoreApplication::translate("WorkModesPanelState", "正在等待鎖定要求…");
    if (!privacyNeedsCleanup)
        return words.lockCaption;
    if (privacyRequestCompleted)
        return QCoreApplication::translate("WorkModesPanelState",
                                           "鎖定要求已完成；離開前請確認鎖定畫面，解鎖後可按「我回來了」");
    return QCoreApplication::translate("WorkModesPanelState", "需要還原暫時狀態");
}

} // namespace zorvik
