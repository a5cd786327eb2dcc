// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/ThemeNameSetting.h"

#include "platform/linux/XfconfProperty.h"

#include "core/SystemStateFailure.h"

namespace zorvik {

namespace {

// Each call opens a fresh GSettingsKey with the stored source, schema and key, so every failure
// carries the caller's operation. schemaId_ and key_ are kept as raw pointers and must outlive
// this object.
class GSettingsThemeName final : public ThemeNameSetting {
public:
    GSettingsThemeName(GSettingsSource source, const char* schemaId, const char* key)
        : source_(std::move(source)), schemaId_(schemaId), key_(key) {}

    // GSettings reads and writes are local (dconf): they are done at once, inside the task.
    QCoro::Task<QString> current(QString operation) override { co_return open(operation).stringValue(); }

    // No user value means the key is at its schema default, so nullopt; otherwise the effective
    // value read is the user's own.
    QCoro::Task<std::optional<QString>> userValue(QString operation) override {
        const GSettingsKey key = open(operation);
        const GVariantPtr value = key.userValue();
        if (!value)
            co_return std::nullopt;
        // The schema's type is checked by stringValue(); a user value always has that type.
        co_return key.stringValue();
    }

    QCoro::Task<> write(QString theme, QString operation) override {
        open(operation).writeString(theme);
        co_return;
    }

    QCoro::Task<> reset(QString operation) override {
        open(operation).reset();
        co_return;
    }

private:
    // Nothing is cached, so each call sees the store as it is now.
    GSettingsKey open(const QString& operation) const { return {source_, schemaId_, key_, operation}; }

    GSettingsSource source_;
    const char* schemaId_;
    const char* key_;
};

// Talks to xfconfd over the session bus through one xsettings property.
class XfconfThemeName final : public ThemeNameSetting {
public:
    explicit XfconfThemeName(QDBusConnection sessionBus)
        : property_(std::move(sessionBus), QStringLiteral("xsettings"), QStringLiteral("/Net/ThemeName")) {}

    // An absent property becomes "Adwaita", GTK's own default in that case.
    QCoro::Task<QString> current(QString operation) override {
        const std::optional<QString> value = co_await userValue(std::move(operation));
        co_return value.value_or(QStringLiteral("Adwaita"));
    }

    // The property's names are copied before the call: the setting may go while it waits.
    QCoro::Task<std::optional<QString>> userValue(QString operation) override {
        const QString property = property_.property();
        const QString channel = property_.channel();
        const std::optional<QVariant> value = co_await property_.value(operation);
        if (!value)
            co_return std::nullopt;
        // A value of any other type, such as an integer, is refused with its property, channel,
        // value and type named, rather than being taken as a theme name.
        if (value->metaType().id() != QMetaType::QString)
            throw SystemStateFailure(
                operation,
                QStringLiteral("xfconf property %1 of channel %2 holds \"%3\" (%4), "
                               "not a theme name")
                    .arg(property, channel, value->toString(), QString::fromLatin1(value->typeName())));
        co_return value->toString();
    }

    QCoro::Task<> write(QString theme, QString operation) override {
        // Wrapped as a QString variant, so xfconf stores a string, which userValue later accepts.
        const QVariant value(theme);
        co_await property_.write(value, std::move(operation));
    }

    QCoro::Task<> reset(QString operation) override { co_await property_.reset(std::move(operation)); }

private:
    XfconfProperty property_;
};

} // namespace

std::unique_ptr<ThemeNameSetting> ThemeNameSetting::gsettings(GSettingsSource source, const char* schemaId,
                                                              const char* key) {
    // The schema and key pointers are kept as given, not copied.
    return std::make_unique<GSettingsThemeName>(std::move(source), schemaId, key);
}

std::unique_ptr<ThemeNameSetting> ThemeNameSetting::xfconf(QDBusConnection sessionBus) {
    return std::make_unique<XfconfThemeName>(std::move(sessionBus));
}

} // namespace zorvik
