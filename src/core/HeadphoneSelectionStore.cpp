// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/HeadphoneSelectionStore.h"

#include "core/HeadphoneFailure.h"
#include "core/MainThread.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace zorvik {

namespace {

constexpr qint64 recordVersion = 1;

// The id of a record of the current version, when it has a usable one.
std::optional<QString> decodeRecord(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject record = document.object();
    // toInteger() answers 0 for anything but a whole number, so only a real 1 passes.
    if (record.value(QStringLiteral("version")).toInteger(0) != recordVersion)
        return std::nullopt;
    const QJsonValue id = record.value(QStringLiteral("id"));
    if (!id.isString() || id.toString().isEmpty())
        return std::nullopt;
    return id.toString();
}

} // namespace

HeadphoneSelectionStore::HeadphoneSelectionStore(std::shared_ptr<UserDefaults> defaults)
    : defaults_(std::move(defaults)) {
    if (!defaults_->contains(key))
        return;
    const auto bytes = defaults_->data(key); // a string stored here is not data
    id_ = bytes ? decodeRecord(*bytes) : std::nullopt;
    if (!id_)
        warning_ = unreadableWarning;
}

void HeadphoneSelectionStore::save(const QString& id) {
    assertMainThread("HeadphoneSelectionStore::save");
    if (id.isEmpty())
        throw HeadphoneFailure(missingIdentifier);
    const QJsonObject record{{QStringLiteral("version"), recordVersion}, {QStringLiteral("id"), id}};
    defaults_->setData(key, QJsonDocument(record).toJson(QJsonDocument::Compact));
    id_ = id;
    warning_.reset();
}

} // namespace zorvik
