// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace zorvik {

// A preferences domain: keys holding typed values (data bytes, Boolean, integer, double, string).
// Types are kept, so a reader can tell data stored under a key from a string stored there instead.
class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    // The stored value of any type, or an invalid QVariant when nothing is stored. The QVariant's
    // type is one of QByteArray, bool, qlonglong, double or QString.
    virtual QVariant object(const QString& key) const = 0;
    // Stores a value of one of the five types above, replacing what was there. Other types are a
    // programming error. A change that cannot be stored throws a FileFailure and leaves the domain
    // as it was, in memory as on disk.
    virtual void setObject(const QString& key, const QVariant& value) = 0;
    // Removes the key; throws and keeps the key as setObject() does.
    virtual void removeObject(const QString& key) = 0;
    // Another domain beside this one (a named suite), or null when it cannot be opened. Every call
    // for the same name hands out the same object while anyone holds it, so two writers of one
    // domain never drop each other's keys.
    virtual std::shared_ptr<UserDefaults> suite(const QString& name) const = 0;
    // Why the stored domain could not be read when it was opened, if it could not; it then starts
    // empty and what was stored is kept aside, never overwritten.
    virtual std::optional<QString> loadError() const = 0;

    static bool isStorable(const QVariant& value);

    bool contains(const QString& key) const { return object(key).isValid(); }
    // Only a value stored as data; a string under the key is not data.
    std::optional<QByteArray> data(const QString& key) const;
    std::optional<bool> boolValue(const QString& key) const;
    std::optional<qint64> integer(const QString& key) const;
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<QString> string(const QString& key) const;

    void setData(const QString& key, const QByteArray& value) { setObject(key, QVariant(value)); }
    void setBool(const QString& key, bool value) { setObject(key, QVariant(value)); }
    void setInteger(const QString& key, qint64 value) { setObject(key, QVariant(qlonglong(value))); }
    void setDouble(const QString& key, double value) { setObject(key, QVariant(value)); }
    void setString(const QString& key, const QString& value) { setObject(key, QVariant(value)); }
};

} // namespace zorvik
