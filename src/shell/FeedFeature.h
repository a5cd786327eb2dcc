// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Lifetime.h"
#include "core/OddlarkController.h"
#include "core/SystemLog.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace zorvik {

// The news feed as the panel shows it: its items, a fetch when one is due and the read state of an
// opened entry. changed() is emitted when a fetch has ended and when an entry was opened; failed()
// when a fetch let a failure escape (a programming error the shell answers by quitting). Without a
// controller (a build without a feed) every operation does nothing. Main thread only.
class FeedFeature final : public QObject {
    Q_OBJECT

public:
    FeedFeature(std::unique_ptr<OddlarkController> controller, SystemLog& log, QObject* parent = nullptr);

    // Null without a feed.
    OddlarkController* controller() const { return controller_.get(); }
    QList<OddlarkDisplayItem> items() const;

    // Shows what was fetched before, at start.
    void loadCache();
    // Fetches when the controller finds a fetch due.
    void refresh();
    // Marks the entry read; opening its address is the caller's.
    void markOpened(const OddlarkDisplayItem& item);

Q_SIGNALS:
    void changed();
    void failed(const QString& what);

private:
    QCoro::Task<> runRefresh();

    std::unique_ptr<OddlarkController> controller_;
    SystemLog& log_;
    Lifetime lifetime_;
};

} // namespace zorvik
