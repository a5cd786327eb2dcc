// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ScriptingShellPlatform.h"

namespace zorvik {

int ScriptingShellPlatform::beginCapture() {
    // Ids start at 1 and only grow, so an ended capture's id is never reused.
    const int capture = ++nextCapture_;
    // operator[] creates an empty list, so the capture counts as open before any alert arrives.
    captures_[capture];
    return capture;
}

QList<Alert> ScriptingShellPlatform::endCapture(int capture) {
    const auto it = captures_.find(capture);
    // An unknown or already ended id returns no alerts.
    if (it == captures_.end())
        return {};
    QList<Alert> alerts = std::move(it->second);
    captures_.erase(it);
    return alerts;
}

QCoro::Task<int> ScriptingShellPlatform::runAlert(Alert alert) {
    if (captures_.empty())
        co_return co_await shown_.runAlert(std::move(alert));
    // Each open capture gets its own copy, so overlapping captures all see the alert.
    for (auto& [capture, alerts] : captures_)
        alerts.append(alert);
    log().write(QStringLiteral("Zorvik scripting: answered with %@"), alert.message);
    // Answers 0, the first button's index.
    co_return 0;
}

void ScriptingShellPlatform::activate() {
    if (captures_.empty())
        shown_.activate();
}

} // namespace zorvik
