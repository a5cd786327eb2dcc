// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/OddlarkCacheStore.h"

#include "core/OddlarkValidator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace zorvik {

// Converts to seconds since the 2001 origin as a double with millisecond precision: a date 1500 ms
// past that origin gives 978307201500 - 978307200000 = 1500 ms, stored as 1.5.
double oddlarkStoredSeconds(const QDateTime& date) {
    return double(date.toMSecsSinceEpoch() - oddlarkReferenceDateOffsetSeconds * 1000) / 1000.0;
}

QDateTime oddlarkDateFromStoredSeconds(double seconds) {
    return QDateTime::fromMSecsSinceEpoch(
        qint64(std::llround(seconds * 1000.0)) + oddlarkReferenceDateOffsetSeconds * 1000, Qt::UTC);
}

namespace {

// Thrown inside this file for any record that does not decode.
struct Undecodable {};

// Every reader below goes through here. A missing key throws Undecodable, which load() turns into
// no cache.
QJsonValue member(const QJsonObject& object, const QString& key) {
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        throw Undecodable{};
    return it.value();
}

QString stringMember(const QJsonObject& object, const QString& key) {
    const QJsonValue value = member(object, key);
    if (!value.isString())
        throw Undecodable{};
    return value.toString();
}

// Accepts only a finite number no larger than 1.0e12 in magnitude, so the later multiplication by
// 1000 stays well inside qint64. Strings, NaN and infinities all reject the record.
QDateTime dateMember(const QJsonObject& object, const QString& key) {
    const QJsonValue value = member(object, key);
    if (!value.isDouble() || !std::isfinite(value.toDouble()) || std::fabs(value.toDouble()) > 1.0e12)
        throw Undecodable{};
    return oddlarkDateFromStoredSeconds(value.toDouble());
}

// Rejects fractions and magnitudes above 9.0e15: 1.0 gives 1, and 1.5 throws. The double is read
// before the type check, but a non-number is still rejected by isDouble.
qint64 integerMember(const QJsonObject& object, const QString& key) {
    const QJsonValue value = member(object, key);
    const double number = value.toDouble();
    if (!value.isDouble() || std::trunc(number) != number || std::fabs(number) > 9.0e15)
        throw Undecodable{};
    return value.toInteger();
}

QJsonObject objectMember(const QJsonObject& object, const QString& key) {
    const QJsonValue value = member(object, key);
    if (!value.isObject())
        throw Undecodable{};
    return value.toObject();
}

// Writes dates as stored seconds, the number form dateMember reads back, and writes the URL fully
// encoded so decodeFeed can parse it again.
QJsonObject encode(const OddlarkFeed& feed) {
    QJsonArray entries;
    for (const OddlarkEntry& entry : feed.entries) {
        entries.append(QJsonObject{
            {QStringLiteral("id"), entry.id},
            {QStringLiteral("title"), entry.title},
            {QStringLiteral("url"), entry.url.toString(QUrl::FullyEncoded)},
            {QStringLiteral("published_at"), oddlarkStoredSeconds(entry.publishedAt)},
        });
    }
    return QJsonObject{
        {QStringLiteral("version"), feed.version},
        {QStringLiteral("updated_at"), oddlarkStoredSeconds(feed.updatedAt)},
        {QStringLiteral("entries"), entries},
    };
}

// Mirrors encode key for key. A single bad entry throws and rejects the whole feed instead of
// being skipped. The feed rules, such as entry count and id shape, are checked afterwards by
// OddlarkValidator::validate in load().
OddlarkFeed decodeFeed(const QJsonObject& object) {
    OddlarkFeed feed;
    feed.version = integerMember(object, QStringLiteral("version"));
    feed.updatedAt = dateMember(object, QStringLiteral("updated_at"));
    const QJsonValue entries = member(object, QStringLiteral("entries"));
    if (!entries.isArray())
        throw Undecodable{};
    for (const QJsonValue& value : entries.toArray()) {
        if (!value.isObject())
            throw Undecodable{};
        const QJsonObject item = value.toObject();
        OddlarkEntry entry;
        entry.id = stringMember(item, QStringLiteral("id"));
        entry.title = stringMember(item, QStringLiteral("title"));
        // No validity check is made here. An unparsable URL is rejected later, when validate()
        // applies isSafeURL's isValid test.
        entry.url = QUrl(stringMember(item, QStringLiteral("url")), QUrl::StrictMode);
        entry.publishedAt = dateMember(item, QStringLiteral("published_at"));
        feed.entries << entry;
    }
    return feed;
}

} // namespace

OddlarkCacheStore::OddlarkCacheStore(std::shared_ptr<UserDefaults> defaults, QString key)
    : defaults_(std::move(defaults)), key_(std::move(key)) {}

// Every failure gives nullopt and leaves the stored record as it is. The failures are: no record,
// JSON that does not parse, a root that is not an object, another envelope version, a feed that
// does not decode, and a feed that breaks the rules.
std::optional<OddlarkFeed> OddlarkCacheStore::load() const {
    const std::optional<QByteArray> data = defaults_->data(key_);
    if (!data)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    try {
        const QJsonObject envelope = document.object();
        // The envelope version is compared before the feed is decoded. A record with any version
        // other than envelopeVersion counts as no cache, whatever its contents.
        if (integerMember(envelope, QStringLiteral("version")) != envelopeVersion)
            return std::nullopt;
        // validate returns a reference to the decoded temporary. That value is copied into the
        // returned optional before the temporary ends with this statement.
        return OddlarkValidator::validate(decodeFeed(objectMember(envelope, QStringLiteral("feed"))));
    } catch (const Undecodable&) {
        return std::nullopt;
    } catch (const OddlarkError&) {
        return std::nullopt;
    }
}

// Validation comes first, so the cache only ever receives a feed that load() would accept. A
// rejected feed returns without writing and leaves lastWriteFailure_ unchanged.
void OddlarkCacheStore::save(const OddlarkFeed& feed) {
    try {
        OddlarkValidator::validate(feed);
    } catch (const OddlarkError&) {
        return;
    }
    const QJsonObject envelope{{QStringLiteral("version"), envelopeVersion},
                               {QStringLiteral("feed"), encode(feed)}};
    try {
        // Only Failure exceptions are caught here. A successful write clears any failure kept from
        // an earlier save that was not yet taken.
        defaults_->setData(key_, QJsonDocument(envelope).toJson(QJsonDocument::Compact));
        lastWriteFailure_.reset();
    } catch (const Failure& failure) {
        // The earlier record stays; the next fetch tries again.
        lastWriteFailure_ = failure.description();
    }
}

} // namespace zorvik
