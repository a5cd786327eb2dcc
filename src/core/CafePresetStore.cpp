// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/CafePresetStore.h"

#include "core/MainThread.h"
#include "core/PrivacyBreakFailure.h"
#include "core/Translated.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace zorvik {

namespace {

constexpr qint64 envelopeVersion = 1;

// The preset inside an envelope of the current version, whatever its duration; nothing when the
// bytes are not such an envelope.
std::optional<CafePreset> decodeEnvelope(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject envelope = document.object();
    const QJsonValue version = envelope.value(QStringLiteral("version"));
    // toInteger() answers 0 for anything but a whole number, so only a real 1 passes.
    if (version.toInteger(0) != envelopeVersion)
        return std::nullopt;
    const QJsonValue preset = envelope.value(QStringLiteral("preset"));
    if (!preset.isObject())
        return std::nullopt;
    return CafePreset::fromJson(preset.toObject());
}

} // namespace

CafePresetStore::CafePresetStore(std::shared_ptr<UserDefaults> defaults) : defaults_(std::move(defaults)) {
    // A first start shows the default without a warning.
    if (!defaults_->contains(key))
        return;
    const auto bytes = defaults_->data(key); // a string or number stored here is not data
    const auto stored = bytes ? decodeEnvelope(*bytes) : std::nullopt;
    if (stored && stored->isValid())
        preset_ = *stored;
    else
        warning_ = translated("CafePresetStore", unreadableWarning);
}

void CafePresetStore::save(const CafePreset& preset) {
    assertMainThread("CafePresetStore::save");
    if (!preset.isValid())
        throw PrivacyBreakFailure(translated("CafePresetStore", unsupportedDuration));
    const QJsonObject envelope{{QStringLiteral("version"), envelopeVersion},
                               {QStringLiteral("preset"), preset.toJson()}};
    defaults_->setData(key, QJsonDocument(envelope).toJson(QJsonDocument::Compact));
    preset_ = preset;
    warning_.reset();
}

} // namespace zorvik
