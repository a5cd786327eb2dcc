// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/OddlarkController.h"

#include "core/MainThread.h"

#include <QCoreApplication>

namespace zorvik {

// Returns the plain title when the entry is not new. Otherwise it returns the translated marker
// text with the title substituted for %1.
QString OddlarkDisplayItem::accessibilityLabel() const {
    return isNew ? QCoreApplication::translate("OddlarkController", "%1，新內容").arg(entry.title)
                 : entry.title;
}

OddlarkController::OddlarkController(OddlarkClient client, std::unique_ptr<OddlarkCacheStore> cache,
                                     std::unique_ptr<OddlarkReadStateStore> readState,
                                     std::shared_ptr<SystemLog> log, OddlarkClock now)
    : client_(std::move(client)), cache_(std::move(cache)), readState_(std::move(readState)),
      log_(std::move(log)), now_(std::move(now)) {}

// Rebuilds the whole list in the feed's order. As a side effect, unreadIDs may record old entries
// as read and store the read state.
void OddlarkController::apply(const OddlarkFeed& feed) {
    const QSet<QString> unread = readState_->unreadIDs(feed);
    QList<OddlarkDisplayItem> items;
    for (const OddlarkEntry& entry : feed.entries)
        items << OddlarkDisplayItem{entry, unread.contains(entry.id)};
    items_ = std::move(items);
}

// Takes both stores' failures on every call, so each failed write is logged once. A later
// successful write clears a failure that has not been taken yet.
void OddlarkController::logStorageFailures() {
    for (const std::optional<QString>& failure :
         {cache_->takeWriteFailure(), readState_->takeWriteFailure()}) {
        if (failure)
            log_->write(QStringLiteral("Zorvik Oddlark storage error: %@"), *failure);
    }
}

void OddlarkController::loadCache() {
    assertMainThread("OddlarkController::loadCache");
    if (const std::optional<OddlarkFeed> feed = cache_->load())
        apply(*feed);
}

// Returns at once while a fetch is running or within 300 seconds of the last attempt. The attempt
// time is set before fetching, so a failed fetch also delays the next try.
QCoro::Task<> OddlarkController::refresh() {
    assertMainThread("OddlarkController::refresh");
    if (isFetching_)
        co_return;
    const QDateTime now = now_();
    // A clock that went backwards gives a negative difference and also waits.
    if (lastAttemptAt_ && lastAttemptAt_->msecsTo(now) < minimumRefreshIntervalSeconds * 1000)
        co_return;
    lastAttemptAt_ = now;
    isFetching_ = true;

    const Lifetime::Token alive = lifetime_.token();
    std::optional<OddlarkFeed> feed;
    QString failure;
    try {
        feed = co_await client_.fetch();
    } catch (const OddlarkError& error) {
        failure = error.diagnosticCode();
    } catch (...) {
        failure = QStringLiteral("unknown");
    }
    // The controller may have been destroyed during the await. The token is checked before any
    // member is read or written.
    if (!alive)
        co_return;
    // The fetch is over whatever happens below: a store that throws must not leave the feed
    // refusing every later refresh.
    isFetching_ = false;

    // Saving and applying both happen before logStorageFailures. One call therefore collects the
    // cache write failure and any read-state write done by unreadIDs inside apply.
    if (feed) {
        cache_->save(*feed);
        apply(*feed);
        logStorageFailures();
    } else {
        log_->write(QStringLiteral("Zorvik Oddlark refresh failed: %@"), failure);
        // The cache is read only when nothing is shown. A failed fetch therefore never replaces
        // entries already on screen with older cached ones.
        if (items_.isEmpty()) {
            if (const std::optional<OddlarkFeed> cached = cache_->load())
                apply(*cached);
        }
    }
}

// Stores the id as read even when no item has it, then clears the marker of every item with that
// id.
void OddlarkController::markOpened(const QString& id) {
    assertMainThread("OddlarkController::markOpened");
    readState_->markRead(id);
    logStorageFailures();
    for (OddlarkDisplayItem& item : items_) {
        if (item.id() == id)
            item.isNew = false;
    }
}

} // namespace zorvik
