// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/CafePreset.h"

#include <QJsonValue>

#include <algorithm>

namespace zorvik {

namespace {

std::optional<bool> boolField(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    // Only a real JSON boolean is accepted; a number 0 or 1, or a string "true", makes the field
    // absent and the preset unreadable.
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

// A whole number that fits in 64 bits; toInteger() answers its default for anything else, so two
// different defaults tell a real 0 or 1 from a refusal.
std::optional<std::int64_t> integerField(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    const qint64 integer = value.toInteger(0);
    // Traced: 120 gives 120 both times and passes; 0 gives 0 both times and passes; 1.5, "60" or a
    // missing key give 0 and 1 and are refused.
    if (integer != value.toInteger(1))
        return std::nullopt;
    return integer;
}

} // namespace

bool CafePreset::isValid() const {
    // With durations {30, 60, 120, 240}, minutes 45 is refused and 60 passes.
    return std::find(durations.begin(), durations.end(), minutes) != durations.end();
}

QJsonObject CafePreset::toJson() const {
    // The keys written here are the ones fromJson reads, so a preset saved and loaded again
    // compares equal.
    return QJsonObject{
        {QStringLiteral("keepScreenOn"), keepScreenOn}, {QStringLiteral("keepWorking"), keepWorking},
        {QStringLiteral("hideDesktop"), hideDesktop},   {QStringLiteral("appearance"), rawValue(appearance)},
        {QStringLiteral("minutes"), qint64(minutes)},   {QStringLiteral("automaticMute"), automaticMute},
    };
}

std::optional<CafePreset> CafePreset::fromJson(const QJsonObject& object) {
    const auto keepScreenOn = boolField(object, QStringLiteral("keepScreenOn"));
    const auto keepWorking = boolField(object, QStringLiteral("keepWorking"));
    const auto hideDesktop = boolField(object, QStringLiteral("hideDesktop"));
    const QJsonValue appearanceValue = object.value(QStringLiteral("appearance"));
    // A non-string appearance, such as a number, is treated like an unknown raw value and rejects
    // the whole preset.
    const auto appearance = appearanceValue.isString()
                                ? presentationAppearancePreferenceFromRawValue(appearanceValue.toString())
                                : std::nullopt;
    const auto minutes = integerField(object, QStringLiteral("minutes"));
    // The five required fields are checked together; any one missing or of the wrong type rejects
    // the object.
    if (!keepScreenOn || !keepWorking || !hideDesktop || !appearance || !minutes)
        return std::nullopt;

    bool automaticMute = false;
    const QJsonValue mute = object.value(QStringLiteral("automaticMute"));
    // A JSON null is read as absent, so it means false; a number or string here rejects the preset
    // instead of being coerced.
    if (mute.isBool())
        automaticMute = mute.toBool();
    else if (!mute.isUndefined() && !mute.isNull())
        return std::nullopt;

    // Minutes are passed through unchecked; CafePresetStore applies isValid() after decoding.
    return CafePreset{*keepScreenOn, *keepWorking, *hideDesktop, *appearance, *minutes, automaticMute};
}

} // namespace zorvik
