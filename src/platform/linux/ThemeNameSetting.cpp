// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/ThemeNameSetting.h"

#include "platform/linux/XfconfProperty.h"

#include "core/SystemStateFailure.h"

namespace zorvik {

namespace {

class GSettingsThemeName final : public ThemeNameSetting {
public:
    GSettingsThemeName(GSettingsSource source, const char* schemaId, const char* key)
        : source_(std::move(source)), schemaId_(schemaId), key_(key) {}

    QString current(const QString& operation) override { return open(operation).stringValue(); }

    std::optional<QString> userValue(const QString& operation) override {
        const GSettingsKey key = open(operation);
        const GVariantPtr value = key.userValue();
        if (!value)
            return std::nullopt;
        // The schema's type is checked by stringValue(); a user value always has that type.
        return key.stringValue();
    }

    void write(const QString& theme, const QString& operation) override {
        open(operation).writeString(theme);
    }

    void reset(const QString& operation) override { open(operation).reset(); }

private:
    GSettingsKey open(const QString& operation) const { return {source_, schemaId_, key_, operation}; }

    GSettingsSource source_;
    const char* schemaId_;
    const char* key_;
};

class XfconfThemeName final : public ThemeNameSetting {
public:
    explicit XfconfThemeName(QDBusConnection sessionBus)
        : property_(std::move(sessionBus), QStringLiteral("xsettings"), QStringLiteral("/Net/ThemeName")) {}

    QString current(const QString& operation) override {
        return userValue(operation).value_or(QStringLiteral("Adwaita"));
    }

    std::optional<QString> userValue(const QString& operation) override {
        const std::optional<QVariant> value = property_.value(operation);
        if (!value)
            return std::nullopt;
        if (value->metaType().id() != QMetaType::QString)
            throw SystemStateFailure(operation,
                                     QStringLiteral("xfconf property %1 of channel %2 holds \"%3\" (%4), "
                                                    "not a theme name")
                                         .arg(property_.property(), property_.channel(), value->toString(),
                                              QString::fromLatin1(value->typeName())));
        return value->toString();
    }

    void write(const QString& theme, const QString& operation) override {
        property_.write(QVariant(theme), operation);
    }

    void reset(const QString& operation) override { property_.reset(operation); }

private:
    XfconfProperty property_;
};

} // namespace

std::unique_ptr<ThemeNameSetting> ThemeNameSetting::gsettings(GSettingsSource source, const char* schemaId,
                                                              const char* key) {
    return std::make_unique<GSettingsThemeName>(std::move(source), schemaId, key);
}

std::unique_ptr<ThemeNameSetting> ThemeNameSetting::xfconf(QDBusConnection sessionBus) {
    return std::make_unique<XfconfThemeName>(std::move(sessionBus));
}

} // namespace zorvik
