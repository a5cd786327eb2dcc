// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/ShellPlatform.h"

#include "core/StateStore.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace zorvik {

// The status item: the cup, filled while a mode keeps the machine awake, and the tooltip that names
// those modes and a recovery still pending. It tells the platform only what changed since it last
// showed something. Main thread only.
class StatusItemPresenter {
public:
    static inline const QString title = QStringLiteral("Zorvik Work Modes");
    static inline const QString idleSymbol = QStringLiteral("cup.and.saucer");
    static inline const QString activeSymbol = QStringLiteral("cup.and.saucer.fill");

    // `pendingRecovery` says whether an earlier run's journal is still to be settled.
    StatusItemPresenter(ShellPlatform& platform, const StateStore& store,
                        std::function<bool()> pendingRecovery);

    // Makes the status item; a click runs `onClick`.
    void create(std::function<void()> onClick);
    // Shows what the modes hold now. While `waiting` (termination waits for a request), only the
    // cup follows: the tooltip keeps saying what is awaited.
    void update(bool waiting);
    // A tooltip of its own, such as termination's wait; the next update() without waiting replaces
    // it. Nothing without a status button.
    void showToolTip(const QString& toolTip);
    // The modes that keep the machine awake now, as the tooltip names them.
    QStringList modesKeepingAwake() const;

private:
    ShellPlatform& platform_;
    const StateStore& store_;
    std::function<bool()> pendingRecovery_;
    bool created_ = false;
    QString symbol_;
    QString toolTip_;
};

} // namespace zorvik
