// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace zorvik::hookpayload {

// Strict reading of an agent's hook payload. A reader gives nothing for a key that is missing or
// null and throws Malformed for a value of the wrong JSON type; required() also throws when the
// key is missing or null. The decoders turn Malformed into "no event".
struct Malformed {};

// The payload as one JSON object; throws Malformed for anything else.
QJsonObject object(const QByteArray& payload);
QString requiredString(const QJsonObject& object, const QString& key);
std::optional<QString> optionalString(const QJsonObject& object, const QString& key);
// A count: a JSON number that is a whole number from 0 to 2^64 - 1, however it is written (7, 7.0,
// 0.7e1). The parser keeps only a double for numbers beyond the signed 64-bit range, so the value
// is read exactly from the member's own text in `payload` (the text `object` was parsed from).
std::optional<quint64> optionalCount(const QByteArray& payload, const QJsonObject& object,
                                     const QString& key);
// The number of elements of an array; the elements themselves are not looked at.
std::optional<qint64> optionalArrayLength(const QJsonObject& object, const QString& key);

} // namespace zorvik::hookpayload
