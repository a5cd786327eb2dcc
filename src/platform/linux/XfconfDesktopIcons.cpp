// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/XfconfDesktopIcons.h"

#include "core/SystemStateFailure.h"

#include <QJsonValue>

namespace zorvik {

namespace {

// Operation texts carried by failures and passed along with every xfconf call.
const QString readOperation = QStringLiteral("Read desktop icon visibility through xfconf");
const QString setOperation = QStringLiteral("Set desktop icon visibility through xfconf");

// The value written to hide the icons; fileIcons is written to show them when no earlier style is
// known.
constexpr int noIcons = 0;
constexpr int fileIcons = 2;

// xfconf keeps whatever integer type its writer chose.
std::optional<qlonglong> number(const QVariant& value) {
    // Only integer types count. A string, double or bool gives nullopt, which `style` turns into a
    // failure.
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return value.toLongLong();
    default:
        return std::nullopt;
    }
}

bool shows(const std::optional<QVariant>& style) {
    // An unset property counts as shown. The dereference relies on `style` having rejected values
    // that are not numbers.
    return !style || *number(*style) != noIcons;
}

} // namespace

XfconfDesktopIcons::XfconfDesktopIcons(QDBusConnection sessionBus)
    : style_(std::move(sessionBus), QStringLiteral("xfce4-desktop"), QStringLiteral("/desktop-icons/style")) {
}

QCoro::Task<std::optional<QVariant>> XfconfDesktopIcons::style(QString operation) {
    const std::optional<QVariant> value = co_await style_.value(operation);
    // A value that is present but not an integer throws, naming the text it holds and its type.
    if (value && !number(*value))
        throw SystemStateFailure(operation,
                                 QStringLiteral("xfconf property %1 of channel %2 holds \"%3\" (%4), "
                                                "not a number")
                                     .arg(style_.property(), style_.channel(), value->toString(),
                                          QString::fromLatin1(value->typeName())));
    co_return value;
}

QCoro::Task<bool> XfconfDesktopIcons::iconsVisible() {
    const std::optional<QVariant> current = co_await style(readOperation);
    co_return shows(current);
}

QCoro::Task<DesktopIconsSnapshot> XfconfDesktopIcons::capture() {
    const std::optional<QVariant> current = co_await style(readOperation);
    DesktopIconsSnapshot snapshot;
    if (!current) {
        snapshot.insert(QStringLiteral("style"), QJsonValue::Null);
        co_return snapshot;
    }
    // The type name is kept so that restore can rebuild the same integer type; an Int 2 is stored
    // as style 2 with type "int".
    snapshot.insert(QStringLiteral("style"), current->toLongLong());
    snapshot.insert(QStringLiteral("type"), QString::fromLatin1(current->metaType().name()));
    co_return snapshot;
}

QCoro::Task<> XfconfDesktopIcons::restore(DesktopIconsSnapshot snapshot, bool visible) {
    const QJsonValue found = snapshot.value(QStringLiteral("style"));
    // This applies only when showing with nothing remembered by this run. A snapshot of any other
    // shape leaves the memory empty, so fileIcons is written.
    if (visible && !styleBeforeHiding_ && (found.isNull() || found.isDouble())) {
        // Another run hid them (recovery after a crash): what it found is in the snapshot.
        if (found.isNull()) {
            // An invalid QVariant means the property was unset, so setIconsVisible resets it
            // rather than writing a value.
            styleBeforeHiding_ = QVariant();
        } else {
            // toInteger gives a 64-bit value, which is converted back to the stored type. A type
            // name that converts to something other than an integer, such as "QString", fails the
            // number check, and nothing is remembered.
            QVariant value(found.toInteger());
            const QMetaType type =
                QMetaType::fromName(snapshot.value(QStringLiteral("type")).toString().toLatin1());
            if (type.isValid())
                value.convert(type);
            if (number(value))
                styleBeforeHiding_ = value;
        }
    }
    co_await setIconsVisible(visible);
}

QCoro::Task<> XfconfDesktopIcons::setIconsVisible(bool visible) {
    const std::optional<QVariant> current = co_await style(setOperation);
    const QVariant shown(fileIcons);
    if (!visible) {
        // Already hidden, by us or by the user: keep what is remembered.
        if (!shows(current))
            co_return;
        QVariant hidden(noIcons);
        // Converted to the current type so that xfconf keeps the writer's integer type; a UInt 2
        // is replaced by a UInt 0.
        if (current)
            hidden.convert(current->metaType());
        co_await style_.write(hidden, setOperation);
        // Remembered only after the write succeeded, as an invalid QVariant when the property was
        // unset.
        styleBeforeHiding_ = current.value_or(QVariant());
        co_return;
    }
    if (shows(current)) {
        // Someone showed them meanwhile; their style stands.
        styleBeforeHiding_.reset();
        co_return;
    }
    // A remembered value is written back as it was found.
    if (styleBeforeHiding_ && styleBeforeHiding_->isValid()) {
        const QVariant before = *styleBeforeHiding_;
        co_await style_.write(before, setOperation);
    } else if (styleBeforeHiding_) {
        co_await style_.reset(setOperation);
        // Without the user's property, a system-wide channel default may still say "no icons".
        const std::optional<QVariant> fallback = co_await style(setOperation);
        if (!shows(fallback))
            co_await style_.write(shown, setOperation);
    } else {
        // Nothing is remembered, so the icons are shown with the default style.
        co_await style_.write(shown, setOperation);
    }
    // Forgotten only once written, so that a failed attempt can be repeated.
    styleBeforeHiding_.reset();
}

} // namespace zorvik
