// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/OddlarkValidator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSet>
#include <QTextBoundaryFinder>
#include <QTimeZone>

#include <cmath>

namespace zorvik {

// Appends the network code as given, so -1009 becomes network_-1009. requestFailed, and any value
// outside the enum, fall through to request_failed.
QString OddlarkError::diagnosticCode() const {
    switch (kind) {
    case Kind::network:
        return QStringLiteral("network_") + QString::number(code);
    case Kind::invalidFeed:
        return QStringLiteral("invalid_feed");
    case Kind::invalidResponse:
        return QStringLiteral("invalid_response");
    case Kind::responseTooLarge:
        return QStringLiteral("response_too_large");
    case Kind::requestFailed:
        break;
    }
    return QStringLiteral("request_failed");
}

namespace {

// Every rule break in this file ends here, so callers see the single kind invalidFeed whatever
// rule failed.
[[noreturn]] void invalid() {
    throw OddlarkError(OddlarkError::Kind::invalidFeed);
}

QJsonValue required(const QJsonObject& object, const QString& key) {
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        invalid();
    return it.value();
}

QString requiredString(const QJsonObject& object, const QString& key) {
    const QJsonValue value = required(object, key);
    if (!value.isString())
        invalid();
    return value.toString();
}

// Unlike the cache, which stores seconds, the document carries dates as text. A string that
// parseDateTime refuses is a rule break.
QDateTime requiredDate(const QJsonObject& object, const QString& key) {
    const std::optional<QDateTime> date = OddlarkValidator::parseDateTime(requiredString(object, key));
    if (!date)
        invalid();
    return *date;
}

// Demands a JSON number first, so the string "1" is rejected even though it names a whole number.
qint64 requiredInteger(const QJsonObject& object, const QString& key) {
    const QJsonValue value = required(object, key);
    if (!value.isDouble())
        invalid();
    const double number = value.toDouble();
    // Integers only, as a whole number within range; 2.5 is not a version.
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9.0e15)
        invalid();
    return value.toInteger();
}

// Accepts lowercase ASCII letters and digits only. Bytes of multi-byte UTF-8 characters never
// match, so any id with a non-ASCII character fails.
bool isIdStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

} // namespace

// Accepts only the form YYYY-MM-DDTHH:MM:SS followed by Z or ±HH:MM, with no fractional seconds.
// For example, 10:00:00+02:00 becomes 08:00 UTC. QDate and QTime then reject impossible fields
// such as month 13 or hour 24.
std::optional<QDateTime> OddlarkValidator::parseDateTime(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        "\\A(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:(Z)|([+-])(\\d{2}):(\\d{2}))\\z"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&](int group) { return match.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offsetSeconds = 0;
    // Group 7 is the Z; when it is absent, the sign and offset groups matched instead. +05:30
    // gives (5*60+30)*60 = 19800 seconds, and -05:30 gives -19800.
    if (!match.hasCaptured(7)) {
        const int hours = number(9);
        const int minutes = number(10);
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 60 + minutes) * 60;
        if (match.capturedView(8) == QLatin1String("-"))
            offsetSeconds = -offsetSeconds;
    }
    const QDateTime result(date, time, QTimeZone(offsetSeconds));
    if (!result.isValid())
        return std::nullopt;
    return result.toUTC();
}

// Counts grapheme clusters rather than UTF-16 units, one per boundary after the start: "ab" has
// boundaries at 1 and 2 and counts 2. A base letter with a combining mark counts once.
qsizetype OddlarkValidator::characterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// Requires a valid, absolute https URL with a host and no user name or password. The scheme is
// compared in lowercase.
bool OddlarkValidator::isSafeURL(const QUrl& url) {
    return url.isValid() && !url.isRelative() && url.scheme().toLower() == QLatin1String("https") &&
           !url.host().isEmpty() && url.userName().isEmpty() && url.password().isEmpty();
}

// Structural checks happen here and the feed rules in validate. Both throw invalidFeed, so one
// malformed field rejects the whole document.
OddlarkFeed OddlarkValidator::decode(const QByteArray& document) {
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(document, &error);
    if (error.error != QJsonParseError::NoError || !json.isObject())
        invalid();
    const QJsonObject root = json.object();

    OddlarkFeed feed;
    feed.version = requiredInteger(root, QStringLiteral("version"));
    feed.updatedAt = requiredDate(root, QStringLiteral("updated_at"));
    const QJsonValue entries = required(root, QStringLiteral("entries"));
    if (!entries.isArray())
        invalid();
    for (const QJsonValue& value : entries.toArray()) {
        if (!value.isObject())
            invalid();
        const QJsonObject object = value.toObject();
        OddlarkEntry entry;
        entry.id = requiredString(object, QStringLiteral("id"));
        entry.title = requiredString(object, QStringLiteral("title"));
        entry.url = QUrl(requiredString(object, QStringLiteral("url")), QUrl::StrictMode);
        // Unlike the cache reader, this rejects a URL that fails strict parsing before validate
        // runs.
        if (!entry.url.isValid() || entry.url.isEmpty())
            invalid();
        entry.publishedAt = requiredDate(object, QStringLiteral("published_at"));
        feed.entries << entry;
    }
    return validate(feed);
}

// The rules are: the supported version; at most maximumEntries entries; ids that are non-empty, at
// most maximumIdBytes, use only a-z, 0-9 and '-', start with a letter or digit, and are unique;
// titles that are not blank and fit maximumTitleCharacters graphemes; and safe URLs. The same feed
// is returned by reference.
const OddlarkFeed& OddlarkValidator::validate(const OddlarkFeed& feed) {
    if (feed.version != supportedVersion || feed.entries.size() > maximumEntries)
        invalid();
    QSet<QString> seen;
    for (const OddlarkEntry& entry : feed.entries) {
        const QByteArray id = entry.id.toUtf8();
        // Measures length in UTF-8 bytes before the per-character check, so an overlong id fails
        // on length alone.
        if (id.size() > maximumIdBytes || id.isEmpty() || !isIdStart(id.front()))
            invalid();
        for (const char c : id) {
            if (!isIdStart(c) && c != '-')
                invalid();
        }
        // Blank means empty after trimming whitespace, so a title made only of spaces fails.
        if (entry.title.trimmed().isEmpty() || characterCount(entry.title) > maximumTitleCharacters)
            invalid();
        if (!isSafeURL(entry.url))
            invalid();
        if (seen.contains(entry.id))
            invalid();
        seen.insert(entry.id);
    }
    return feed;
}

} // namespace zorvik
