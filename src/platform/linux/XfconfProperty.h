// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoroTask>
#include <QDBusConnection>
#include <QString>
#include <QVariant>

#include <optional>

namespace zorvik {

// One property of one xfconf channel, read and written over D-Bus (org.xfce.Xfconf on
// /org/xfce/Xfconf), so that no libxfconf is needed at run time. Every call is a task that awaits
// xfconfd's reply for at most a few seconds (callBounded), the main thread running meanwhile; an
// error reply, no reply in time or a missing xfconfd throws a SystemStateFailure of the caller's
// operation with the bus's own text. A call copies what it needs: the property may go meanwhile.
class XfconfProperty {
public:
    XfconfProperty(QDBusConnection sessionBus, QString channel, QString property);

    // The stored value (the user's, else the system-wide channel default xfconfd merges in);
    // nullopt when the property is absent.
    QCoro::Task<std::optional<QVariant>> value(QString operation) const;
    // `value` travels in a variant of its own type, which xfconf keeps.
    QCoro::Task<> write(QVariant value, QString operation);
    // Removes the user's value; a system-wide default, if any, shows again.
    QCoro::Task<> reset(QString operation);

    const QString& channel() const { return channel_; }
    const QString& property() const { return property_; }

private:
    QDBusConnection bus_;
    QString channel_;
    QString property_;
};

} // namespace zorvik
