#include "AgentHookPayload.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>

namespace zorvik::hookpayload {

namespace {

// The value under `key`, or nothing when it is missing or null.
std::optional<QJsonValue> present(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return value;
}

} // namespace

QJsonObject object(const QByteArray& payload) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw Malformed{};
    return document.object();
}

QString requiredString(const QJsonObject& object, const QString& key) {
    const std::optional<QString> value = optionalString(object, key);
    if (!value)
        throw Malformed{};
    return *value;
}

std::optional<QString> optionalString(const QJsonObject& object, const QString& key) {
    const std::optional<QJsonValue> value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->isString())
        throw Malformed{};
    return value->toString();
}

std::optional<qint64> optionalInteger(const QJsonObject& object, const QString& key) {
    const std::optional<QJsonValue> value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->isDouble())
        throw Malformed{};
    // Integers that fit are kept exactly by the parser; anything else arrives as a double, and only
    // a whole one inside the 64-bit range counts as an integer (2.0 does, 2.5 and 1e300 do not).
    const double number = value->toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || number < -9.2233720368547758e18 ||
        number >= 9.2233720368547758e18)
        throw Malformed{};
    return value->toInteger(static_cast<qint64>(number));
}

std::optional<qint64> optionalArrayLength(const QJsonObject& object, const QString& key) {
    const std::optional<QJsonValue> value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->isArray())
        throw Malformed{};
    return value->toArray().size();
}

} // namespace zorvik::hookpayload
