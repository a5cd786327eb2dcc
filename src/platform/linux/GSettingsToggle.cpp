// SPDX-License-Identifier: GPL-3.0-or-later
#include <gio/gio.h>

#include "platform/linux/GSettingsToggle.h"

namespace zorvik {

namespace {

GVariantPtr owned(GVariant* floating) {
    return GVariantPtr(g_variant_ref_sink(floating));
}

} // namespace

GSettingsToggle::GSettingsToggle(GSettingsSource source, Key key) : source_(std::move(source)), key_(key) {}

GSettingsToggle::~GSettingsToggle() = default;

bool GSettingsToggle::isOn(const QString& operation) const {
    const GSettingsKey key(source_, key_.schemaId, key_.key, operation);
    return key_.isOn(key.value().get());
}

void GSettingsToggle::set(bool on, const QString& operation) {
    GSettingsKey key(source_, key_.schemaId, key_.key, operation);
    const bool isOn = key_.isOn(key.value().get());
    if (!on) {
        // Already off, by us or by the user: a second "off" must not replace the remembered value
        // with the off value.
        if (!isOn)
            return;
        GVariantPtr before = key.userValue();
        key.write(owned(key_.offValue()));
        onBeforeOff_ = std::move(before);
        return;
    }
    if (isOn) {
        // Someone turned it back on meanwhile; their choice stands.
        onBeforeOff_.reset();
        return;
    }
    if (!onBeforeOff_) {
        key.write(owned(key_.defaultOnValue()));
    } else if (*onBeforeOff_) {
        key.write(GVariantPtr(g_variant_ref(onBeforeOff_->get())));
    } else {
        key.reset();
        // A vendor default may itself be the off value.
        if (!key_.isOn(key.value().get()))
            key.write(owned(key_.defaultOnValue()));
    }
    // Forgotten only once written, so that a failed attempt can be repeated.
    onBeforeOff_.reset();
}

QJsonValue GSettingsToggle::userValue(const QString& operation) const {
    const GSettingsKey key(source_, key_.schemaId, key_.key, operation);
    if (!key.userValue())
        return QJsonValue::Null;
    return key.stringValue();
}

void GSettingsToggle::putBack(const QJsonValue& value, const QString& operation) {
    GSettingsKey key(source_, key_.schemaId, key_.key, operation);
    if (value.isString())
        key.writeString(value.toString());
    else
        key.reset();
    onBeforeOff_.reset();
}

} // namespace zorvik
