// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/OddlarkFeed.h"
#include "core/UserDefaults.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace zorvik {

// Seconds between 1970-01-01 and 2001-01-01 (UTC), the origin of every date the feed stores.
inline constexpr qint64 oddlarkReferenceDateOffsetSeconds = 978307200;
double oddlarkStoredSeconds(const QDateTime& date);
QDateTime oddlarkDateFromStoredSeconds(double seconds);

// The last feed fetched and validated, kept so the panel has entries before (or without) a
// successful fetch. Storage failures are silent: an unreadable record is no cache, and an
// unwritable one leaves the previous record in place.
class OddlarkCacheStore {
public:
    static constexpr qint64 envelopeVersion = 1;

    OddlarkCacheStore(std::shared_ptr<UserDefaults> defaults, QString key);

    // The stored feed when it decodes and still obeys the feed's rules; a bad record is left in
    // place for the next save to replace.
    std::optional<OddlarkFeed> load() const;
    // Stores a valid feed; an invalid one is not written. A write that fails leaves the earlier
    // record in place; why it failed is kept for takeWriteFailure().
    void save(const OddlarkFeed& feed);
    // Why the last write failed, once; nothing when it did not.
    std::optional<QString> takeWriteFailure() { return std::exchange(lastWriteFailure_, std::nullopt); }

private:
    std::shared_ptr<UserDefaults> defaults_;
    QString key_;
    std::optional<QString> lastWriteFailure_;
};

} // namespace zorvik
