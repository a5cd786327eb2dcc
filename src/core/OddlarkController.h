// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Lifetime.h"
#include "core/OddlarkCacheStore.h"
#include "core/OddlarkClient.h"
#include "core/OddlarkReadStateStore.h"
#include "core/SystemLog.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace zorvik {

// One entry as the panel shows it.
struct OddlarkDisplayItem {
    OddlarkEntry entry;
    bool isNew = false;

    const QString& id() const { return entry.id; }
    // The spoken label: the title, marked when the entry is new.
    QString accessibilityLabel() const;
    bool operator==(const OddlarkDisplayItem&) const = default;
};

// What the shell and the panel talk to for the feed: display items with "new" markers, network
// refreshes at most every five minutes, the cached feed when a fetch fails, and which entries the
// user opened. No failure reaches the user; each is one log line. Main thread only.
class OddlarkController {
public:
    static constexpr qint64 minimumRefreshIntervalSeconds = 300;

    OddlarkController(OddlarkClient client, std::unique_ptr<OddlarkCacheStore> cache,
                      std::unique_ptr<OddlarkReadStateStore> readState, std::shared_ptr<SystemLog> log,
                      OddlarkClock now = oddlarkSystemNow);
    OddlarkController(const OddlarkController&) = delete;
    OddlarkController& operator=(const OddlarkController&) = delete;

    const QList<OddlarkDisplayItem>& items() const { return items_; }
    bool isFetching() const { return isFetching_; }
    const std::optional<QDateTime>& lastAttemptAt() const { return lastAttemptAt_; }

    // Shows the cached feed, if there is one.
    void loadCache();
    // Fetches unless a fetch runs or the last attempt is less than five minutes old. If the
    // controller is destroyed while the fetch runs, the task ends without touching it.
    QCoro::Task<> refresh();
    // Records that the user opened the entry and clears its marker.
    void markOpened(const QString& id);

private:
    void apply(const OddlarkFeed& feed);
    // The feed's storage never stops the feed, but a write that failed is logged.
    void logStorageFailures();

    QList<OddlarkDisplayItem> items_;
    OddlarkClient client_;
    std::unique_ptr<OddlarkCacheStore> cache_;
    std::unique_ptr<OddlarkReadStateStore> readState_;
    std::shared_ptr<SystemLog> log_;
    OddlarkClock now_;
    std::optional<QDateTime> lastAttemptAt_;
    bool isFetching_ = false;
    Lifetime lifetime_;
};

} // namespace zorvik
