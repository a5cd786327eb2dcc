// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/FileUserDefaults.h"

#include "core/FileFailure.h"
#include "core/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <mutex>

namespace zorvik {

namespace {

// load() refuses a file whose "format" differs from this string, and that file is later moved
// aside.
const QString formatName = QStringLiteral("zorvik-defaults-1");

// Integers are kept as decimal strings: a JSON number would lose 64-bit values above 2^53.
QJsonObject encode(const QVariant& value) {
    // The exact metatype chooses the tag. Any other type, a plain int included, goes to the
    // default and is written as its toString() text, so an int 5 reads back as the string "5".
    switch (value.metaType().id()) {
    case QMetaType::QByteArray:
        // Base64 output is plain ASCII, so reading it as Latin-1 loses nothing.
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

// Nothing is returned when the tag and the JSON kind disagree. For example, {"type": "integer",
// "value": 5} is refused because integers must be strings, and an entry that is not an object
// gives an empty tag.
std::optional<QVariant> decode(const QJsonValue& entry) {
    const QJsonObject object = entry.toObject();
    const QString type = object.value(QLatin1String("type")).toString();
    const QJsonValue value = object.value(QLatin1String("value"));
    if (type == QLatin1String("data") && value.isString()) {
        // AbortOnBase64DecodingErrors makes any invalid character fail the value rather than yield
        // partial bytes.
        auto bytes = QByteArray::fromBase64Encoding(value.toString().toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
        if (bytes)
            return QVariant(*bytes);
    } else if (type == QLatin1String("bool") && value.isBool()) {
        return QVariant(value.toBool());
    } else if (type == QLatin1String("integer") && value.isString()) {
        bool ok = false;
        // ok stays false for text that is not a number or that overflows, such as
        // "9223372036854775808".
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
    // Loading in the constructor means the values and loadError() are settled before open() hands
    // the object out.
    load();
}

std::shared_ptr<FileUserDefaults> FileUserDefaults::open(const QString& directory, const QString& domain) {
    // Keyed by the file's absolute path, so that two spellings of one folder share the object.
    static std::mutex mutex;
    // The map holds weak_ptrs, so it does not keep a domain alive. Once the last owner lets go,
    // the next open() reads the file again.
    static QHash<QString, std::weak_ptr<FileUserDefaults>> openFiles;

    // cleanPath of the absolute path makes "dir/./x" and "dir/x" one key.
    const QString key = QDir::cleanPath(QDir(directory).absoluteFilePath(domain + QStringLiteral(".json")));
    const std::lock_guard lock(mutex);
    if (auto existing = openFiles.value(key).lock())
        return existing;
    // A plain new is used because the constructor is private to make_shared.
    std::shared_ptr<FileUserDefaults> defaults(new FileUserDefaults(directory, domain));
    openFiles.insert(key, defaults);
    return defaults;
}

QString FileUserDefaults::filePath() const {
    return directory_ + QLatin1Char('/') + domain_ + QStringLiteral(".json");
}

void FileUserDefaults::load() {
    // What is not a regular file is reported and kept aside unopened: a folder, a dangling link, a
    // pipe whose read would block.
    std::optional<QByteArray> read;
    try {
        read = readRegularFile(filePath());
    } catch (const FileFailure& failure) {
        loadError_ = failure.description();
        keepFileAside_ = true;
        return;
    }
    // An empty result leaves the domain empty with no error and nothing to move aside.
    if (!read)
        return;
    const QByteArray& contents = *read;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(contents, &parseError);
    const QJsonObject root = document.object();
    if (parseError.error != QJsonParseError::NoError || !document.isObject() ||
        root.value(QLatin1String("format")).toString() != formatName ||
        !root.value(QLatin1String("values")).isObject()) {
        loadError_ =
            FileFailure(filePath(), QStringLiteral("not a settings file of this format")).description();
        keepFileAside_ = true;
        return;
    }
    const QJsonObject values = root.value(QLatin1String("values")).toObject();
    for (auto it = values.begin(); it != values.end(); ++it) {
        const auto value = decode(it.value());
        // One bad value discards all the values read so far, so the domain starts empty just as
        // for an unusable file.
        if (!value) {
            loadError_ =
                FileFailure(filePath(), QStringLiteral("unreadable value under \"%1\"").arg(it.key()))
                    .description();
            values_.clear();
            keepFileAside_ = true;
            return;
        }
        values_.insert(it.key(), *value);
    }
}

void FileUserDefaults::save(const QMap<QString, QVariant>& values) {
    createFolder(directory_);
    if (keepFileAside_) {
        const QFileInfo info(filePath());
        // exists() is false for a dangling link, so isSymLink() is checked too, and such a link is
        // still moved aside.
        if (info.exists() || info.isSymLink()) {
            const QString aside = filePath() + QStringLiteral(".corrupt");
            // Removing an earlier ".corrupt" frees the target, so only the latest unusable file is
            // kept.
            QFile::remove(aside);
            moveAside(filePath(), QStringLiteral(".corrupt"));
        }
        // If moveAside throws, this line is not reached and the flag stays set, so the next save
        // tries the move again.
        keepFileAside_ = false;
    }
    QJsonObject encoded;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        encoded.insert(it.key(), encode(it.value()));
    const QJsonObject root{{"format", formatName}, {"values", encoded}};
    writeFileAtomically(filePath(), QJsonDocument(root).toJson());
}

QVariant FileUserDefaults::object(const QString& key) const {
    return values_.value(key);
}

void FileUserDefaults::setObject(const QString& key, const QVariant& value) {
    Q_ASSERT(isStorable(value));
    // Saving a copy before assigning it means a throwing save leaves values_ as it was, in step
    // with the file.
    QMap<QString, QVariant> changed = values_;
    changed.insert(key, value);
    save(changed);
    values_ = std::move(changed);
}

void FileUserDefaults::removeObject(const QString& key) {
    // Removing an absent key writes nothing, so it neither creates the file nor moves an unusable
    // one aside.
    if (!values_.contains(key))
        return;
    QMap<QString, QVariant> changed = values_;
    changed.remove(key);
    save(changed);
    values_ = std::move(changed);
}

std::shared_ptr<UserDefaults> FileUserDefaults::suite(const QString& name) const {
    // These rules keep the suite's file in the same directory. No slash is allowed, and no leading
    // dot, which rules out "." and "..".
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return nullptr;
    return open(directory_, name);
}

} // namespace zorvik
