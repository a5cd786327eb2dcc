#include "FileUserDefaults.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace zorvik {

namespace {

const QString formatName = QStringLiteral("zorvik-defaults-1");

// Integers are kept as decimal strings: a JSON number would lose 64-bit values above 2^53.
QJsonObject encode(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::QByteArray:
        return {{"type", "data"}, {"value", QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::Bool:
        return {{"type", "bool"}, {"value", value.toBool()}};
    case QMetaType::LongLong:
        return {{"type", "integer"}, {"value", QString::number(value.toLongLong())}};
    case QMetaType::Double:
        return {{"type", "double"}, {"value", value.toDouble()}};
    default:
        return {{"type", "string"}, {"value", value.toString()}};
    }
}

std::optional<QVariant> decode(const QJsonValue& entry) {
    const QJsonObject object = entry.toObject();
    const QString type = object.value(QLatin1String("type")).toString();
    const QJsonValue value = object.value(QLatin1String("value"));
    if (type == QLatin1String("data") && value.isString()) {
        auto bytes = QByteArray::fromBase64Encoding(value.toString().toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
        if (bytes)
            return QVariant(*bytes);
    } else if (type == QLatin1String("bool") && value.isBool()) {
        return QVariant(value.toBool());
    } else if (type == QLatin1String("integer") && value.isString()) {
        bool ok = false;
        const qlonglong number = value.toString().toLongLong(&ok);
        if (ok)
            return QVariant(number);
    } else if (type == QLatin1String("double") && value.isDouble()) {
        return QVariant(value.toDouble());
    } else if (type == QLatin1String("string") && value.isString()) {
        return QVariant(value.toString());
    }
    return std::nullopt;
}

} // namespace

FileUserDefaults::FileUserDefaults(QString directory, QString domain)
    : directory_(std::move(directory)), domain_(std::move(domain)) {
    load();
}

QString FileUserDefaults::defaultDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/zorvik");
}

QString FileUserDefaults::filePath() const {
    return directory_ + QLatin1Char('/') + domain_ + QStringLiteral(".json");
}

void FileUserDefaults::load() {
    QFile file(filePath());
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        loadError_ = QStringLiteral("%1: %2").arg(filePath(), file.errorString());
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    const QJsonObject root = document.object();
    if (parseError.error != QJsonParseError::NoError || !document.isObject() ||
        root.value(QLatin1String("format")).toString() != formatName ||
        !root.value(QLatin1String("values")).isObject()) {
        loadError_ = QStringLiteral("%1: not a settings file of this format").arg(filePath());
        corruptFilePending_ = true;
        return;
    }
    const QJsonObject values = root.value(QLatin1String("values")).toObject();
    for (auto it = values.begin(); it != values.end(); ++it) {
        const auto value = decode(it.value());
        if (!value) {
            loadError_ = QStringLiteral("%1: unreadable value under \"%2\"").arg(filePath(), it.key());
            values_.clear();
            corruptFilePending_ = true;
            return;
        }
        values_.insert(it.key(), *value);
    }
}

void FileUserDefaults::save() {
    if (!QDir().mkpath(directory_)) {
        writeError_ = QStringLiteral("%1: cannot create the folder").arg(directory_);
        return;
    }
    if (corruptFilePending_) {
        const QString aside = filePath() + QStringLiteral(".corrupt");
        QFile::remove(aside);
        if (!QFile::rename(filePath(), aside)) {
            writeError_ = QStringLiteral("%1: cannot move the unreadable file aside").arg(filePath());
            return;
        }
        corruptFilePending_ = false;
    }
    QJsonObject values;
    for (auto it = values_.cbegin(); it != values_.cend(); ++it)
        values.insert(it.key(), encode(it.value()));
    const QJsonObject root{{"format", formatName}, {"values", values}};

    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(root).toJson()) < 0 || !file.commit()) {
        writeError_ = QStringLiteral("%1: %2").arg(filePath(), file.errorString());
        return;
    }
    writeError_.reset();
}

QVariant FileUserDefaults::object(const QString& key) const {
    return values_.value(key);
}

void FileUserDefaults::setObject(const QString& key, const QVariant& value) {
    Q_ASSERT(isStorable(value));
    values_.insert(key, value);
    save();
}

void FileUserDefaults::removeObject(const QString& key) {
    if (values_.remove(key) > 0)
        save();
}

std::unique_ptr<UserDefaults> FileUserDefaults::suite(const QString& name) const {
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return nullptr;
    return std::make_unique<FileUserDefaults>(directory_, name);
}

} // namespace zorvik
