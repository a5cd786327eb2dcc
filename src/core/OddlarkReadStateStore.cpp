// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/OddlarkReadStateStore.h"

#include "core/OddlarkCacheStore.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <optional>

namespace zorvik {

QDateTime oddlarkSystemNow() {
    return QDateTime::currentDateTimeUtc();
}

namespace {

// Uses the same bounds as the cache store's date reader, but returns nothing instead of throwing,
// so decode can reject the whole state.
std::optional<QDateTime> dateOf(const QJsonValue& value) {
    if (!value.isDouble() || !std::isfinite(value.toDouble()) || std::fabs(value.toDouble()) > 1.0e12)
        return std::nullopt;
    return oddlarkDateFromStoredSeconds(value.toDouble());
}

// An unreadable readAt value rejects the whole state instead of dropping that entry. Keys are
// taken as they stand, without an id check.
std::optional<OddlarkReadStateStore::State> decode(const QByteArray& data) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const std::optional<QDateTime> installedAt = dateOf(object.value(QStringLiteral("installedAt")));
    const QJsonValue readAt = object.value(QStringLiteral("readAt"));
    if (!installedAt || !readAt.isObject())
        return std::nullopt;
    OddlarkReadStateStore::State state{*installedAt, {}};
    const QJsonObject times = readAt.toObject();
    for (auto it = times.constBegin(); it != times.constEnd(); ++it) {
        const std::optional<QDateTime> time = dateOf(it.value());
        if (!time)
            return std::nullopt;
        state.readAt.insert(it.key(), *time);
    }
    return state;
}

} // namespace

// When the record is absent or undecodable, a fresh state dated now replaces it and is written at
// once. installedAt then stays fixed on later runs, as long as the record keeps decoding.
OddlarkReadStateStore::OddlarkReadStateStore(std::shared_ptr<UserDefaults> defaults, QString key,
                                             OddlarkClock now)
    : defaults_(std::move(defaults)), key_(std::move(key)), now_(std::move(now)) {
    const std::optional<QByteArray> data = defaults_->data(key_);
    std::optional<State> stored = data ? decode(*data) : std::nullopt;
    if (stored) {
        state_ = std::move(*stored);
        return;
    }
    state_ = State{now_(), {}};
    persist();
}

// Example: with installedAt at 10:00, an entry published at 09:00 that is not yet in readAt is
// recorded as read now and not returned. An entry published at 11:00 is returned until markRead
// records it. An entry published exactly at installedAt counts as old.
QSet<QString> OddlarkReadStateStore::unreadIDs(const OddlarkFeed& feed) {
    QSet<QString> unread;
    bool changed = false;
    for (const OddlarkEntry& entry : feed.entries) {
        if (state_.readAt.contains(entry.id))
            continue;
        if (entry.publishedAt > state_.installedAt) {
            unread.insert(entry.id);
        } else {
            state_.readAt.insert(entry.id, now_());
            changed = true;
        }
    }
    // Stores the state once for all entries recorded in this call, and not at all when nothing
    // changed.
    if (changed)
        persist();
    return unread;
}

void OddlarkReadStateStore::markRead(const QString& id) {
    state_.readAt.insert(id, now_());
    persist();
}

// Rewrites the whole state on every change. Because readAt only grows, the record grows with every
// distinct id ever recorded.
void OddlarkReadStateStore::persist() {
    QJsonObject readAt;
    for (auto it = state_.readAt.constBegin(); it != state_.readAt.constEnd(); ++it)
        readAt.insert(it.key(), oddlarkStoredSeconds(it.value()));
    const QJsonObject object{{QStringLiteral("installedAt"), oddlarkStoredSeconds(state_.installedAt)},
                             {QStringLiteral("readAt"), readAt}};
    try {
        defaults_->setData(key_, QJsonDocument(object).toJson(QJsonDocument::Compact));
        lastWriteFailure_.reset();
    } catch (const Failure& failure) {
        // Kept in memory; the next change tries to store it again.
        lastWriteFailure_ = failure.description();
    }
}

} // namespace zorvik
