// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/OddlarkFeed.h"
#include "core/UserDefaults.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

namespace zorvik {

// The current wall-clock time.
using OddlarkClock = std::function<QDateTime()>;
QDateTime oddlarkSystemNow();

// When the feed was first seen on this account and when each entry was opened, and from that
// which entries are new: published after the read state was created and not opened since.
class OddlarkReadStateStore {
public:
    struct State {
        QDateTime installedAt;
        // Only grows: ids stay after their entry left the feed.
        QHash<QString, QDateTime> readAt;
    };

    // Loads the stored state, or starts a fresh one dated now and stores it at once.
    OddlarkReadStateStore(std::shared_ptr<UserDefaults> defaults, QString key,
                          OddlarkClock now = oddlarkSystemNow);

    // Ids of the feed's new entries. Entries published at or before installedAt are recorded as
    // read now the first time they are looked at; the state is then stored once.
    QSet<QString> unreadIDs(const OddlarkFeed& feed);
    // Records the entry as read now, whether or not a feed contains it, and stores the state.
    void markRead(const QString& id);

    const State& state() const { return state_; }
    // Why the last store of the state failed, once (the state is kept in memory and stored with
    // the next change); nothing when it did not.
    std::optional<QString> takeWriteFailure() { return std::exchange(lastWriteFailure_, std::nullopt); }

private:
    void persist();

    std::shared_ptr<UserDefaults> defaults_;
    QString key_;
    OddlarkClock now_;
    State state_;
    std::optional<QString> lastWriteFailure_;
};

} // namespace zorvik
