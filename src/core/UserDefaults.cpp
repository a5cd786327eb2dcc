// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/UserDefaults.h"

namespace zorvik {

namespace {
// Only an exact type match counts, with no conversion. A QString "1" under a key gives nullopt
// from integer(), and so does a QVariant holding an int rather than a qlonglong. An absent key
// gives an invalid QVariant, whose type matches nothing, so it gives nullopt as well.
template <typename T> std::optional<T> typed(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<T>())
        return std::nullopt;
    return value.value<T>();
}
} // namespace

// Exactly the five types the typed getters read. A QVariant(int(3)) is refused, which is why
// setInteger() converts to qlonglong first.
bool UserDefaults::isStorable(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::QByteArray:
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QString:
        return true;
    default:
        return false;
    }
}

std::optional<QByteArray> UserDefaults::data(const QString& key) const {
    return typed<QByteArray>(object(key));
}

std::optional<bool> UserDefaults::boolValue(const QString& key) const {
    return typed<bool>(object(key));
}

// Reads qlonglong, the type setInteger() stores, and returns it as qint64.
std::optional<qint64> UserDefaults::integer(const QString& key) const {
    return typed<qlonglong>(object(key));
}

std::optional<double> UserDefaults::doubleValue(const QString& key) const {
    return typed<double>(object(key));
}

std::optional<QString> UserDefaults::string(const QString& key) const {
    return typed<QString>(object(key));
}

} // namespace zorvik
