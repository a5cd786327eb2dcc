// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/AgentHookPayload.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <algorithm>

namespace zorvik::hookpayload {

namespace {

// The value under `key`, or nothing when it is missing or null.
std::optional<QJsonValue> present(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return value;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A member name as written (with its quotes), decoded.
QString memberName(const QByteArray& token) {
    if (!token.contains('\\'))
        return QString::fromUtf8(token.mid(1, token.size() - 2));
    return QJsonDocument::fromJson('[' + token + ']').array().at(0).toString();
}

// The text of the value of the top-level member `key` in `text`, a JSON object the parser has
// already accepted; the last one when the name repeats, as the parser keeps it.
std::optional<QByteArray> memberText(const QByteArray& text, const QString& key) {
    const qsizetype size = text.size();
    qsizetype i = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const auto skipSpace = [&] {
        while (i < size && isSpace(text.at(i)))
            ++i;
    };
    // From the opening quote to just after the closing one.
    const auto skipString = [&] {
        for (++i; i < size && text.at(i) != '"'; ++i) {
            if (text.at(i) == '\\')
                ++i;
        }
        ++i;
    };
    const auto skipValue = [&] {
        if (i < size && text.at(i) == '"') {
            skipString();
        } else if (i < size && (text.at(i) == '{' || text.at(i) == '[')) {
            int depth = 0;
            do {
                const char c = text.at(i);
                if (c == '"') {
                    skipString();
                    continue;
                }
                if (c == '{' || c == '[')
                    ++depth;
                else if (c == '}' || c == ']')
                    --depth;
                ++i;
            } while (i < size && depth > 0);
        } else {
            // A number, true, false or null.
            while (i < size && !isSpace(text.at(i)) && text.at(i) != ',' && text.at(i) != '}')
                ++i;
        }
    };

    std::optional<QByteArray> found;
    skipSpace();
    if (i >= size || text.at(i) != '{')
        return found;
    ++i;
    for (;;) {
        skipSpace();
        if (i >= size || text.at(i) != '"')
            return found;
        const qsizetype nameStart = i;
        skipString();
        const QByteArray name = text.mid(nameStart, i - nameStart);
        skipSpace();
        if (i >= size || text.at(i) != ':')
            return found;
        ++i;
        skipSpace();
        const qsizetype valueStart = i;
        skipValue();
        if (memberName(name) == key)
            found = text.mid(valueStart, i - valueStart);
        skipSpace();
        if (i >= size || text.at(i) != ',')
            return found;
        ++i;
    }
}

// The value of a JSON number's text when it is a whole number from 0 to 2^64 - 1, worked out on
// its decimal digits, so that no precision is lost on the way.
std::optional<quint64> wholeNumber(const QByteArray& text) {
    const qsizetype size = text.size();
    qsizetype i = 0;
    const bool negative = i < size && text.at(i) == '-';
    if (negative)
        ++i;
    QByteArray digits;
    qsizetype integerDigits = 0;
    for (; i < size && isDigit(text.at(i)); ++i, ++integerDigits)
        digits += text.at(i);
    if (i < size && text.at(i) == '.') {
        for (++i; i < size && isDigit(text.at(i)); ++i)
            digits += text.at(i);
    }
    qint64 exponent = 0;
    if (i < size && (text.at(i) == 'e' || text.at(i) == 'E')) {
        ++i;
        const bool negativeExponent = i < size && text.at(i) == '-';
        if (i < size && (text.at(i) == '-' || text.at(i) == '+'))
            ++i;
        // Beyond a million the answer is the same: no 64-bit whole number.
        for (; i < size && isDigit(text.at(i)); ++i)
            exponent = std::min<qint64>(exponent * 10 + (text.at(i) - '0'), 1000000);
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != size || digits.isEmpty())
        return std::nullopt;

    qsizetype leadingZeros = 0;
    while (leadingZeros < digits.size() && digits.at(leadingZeros) == '0')
        ++leadingZeros;
    if (leadingZeros == digits.size())
        return 0; // zero, also written -0 or 0.0e5
    if (negative)
        return std::nullopt;
    digits.remove(0, leadingZeros);
    // How many of the significant digits stand before the decimal point.
    const qint64 wholeDigits = integerDigits - leadingZeros + exponent;
    while (digits.endsWith('0'))
        digits.chop(1);
    if (wholeDigits < digits.size() || wholeDigits > 20)
        return std::nullopt;
    digits.append(QByteArray(wholeDigits - digits.size(), '0'));
    bool ok = false;
    const quint64 value = digits.toULongLong(&ok);
    return ok ? std::optional<quint64>(value) : std::nullopt;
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

std::optional<quint64> optionalCount(const QByteArray& payload, const QJsonObject& object,
                                     const QString& key) {
    const std::optional<QJsonValue> value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->isDouble())
        throw Malformed{};
    const std::optional<QByteArray> text = memberText(payload, key);
    const std::optional<quint64> count = text ? wholeNumber(*text) : std::nullopt;
    if (!count)
        throw Malformed{};
    return count;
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
