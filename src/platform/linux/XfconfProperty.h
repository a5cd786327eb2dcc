// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QString>
#include <QVariant>

#include <optional>

namespace zorvik {

// One property of one xfconf channel, read and written over D-Bus (org.xfce.Xfconf on
// /org/xfce/Xfconf), so that no libxfconf is needed at run time. Every call waits for xfconfd's reply
// for at most a few seconds; an error reply or a missing xfconfd throws a SystemStateFailure of the
// caller's operation with the bus's own text.
class XfconfProperty {
public:
    XfconfProperty(QDBusConnection sessionBus, QString channel, QString property);

    // The stored value (the user's, else the system-wide channel default xfconfd merges in);
    // nullopt when the property is absent.
    std::optional<QVariant> value(const QString& operation) const;
    // `value` travels in a variant of its own type, which xfconf keeps.
    void write(const QVariant& value, const QString& operation);
    // Removes the user's value; a system-wide default, if any, shows again.
    void reset(const QString& operation);

    const QString& channel() const { return channel_; }
    const QString& property() const { return property_; }

private:
    QDBusConnection bus_;
    QString channel_;
    QString property_;
};

} // namespace zorvik
