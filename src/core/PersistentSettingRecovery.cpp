// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/PersistentSettingRecovery.h"

#include "core/FileFailure.h"
#include "core/RegularFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace zorvik {

namespace {

// The run id as the journal writes it, without braces and in upper case; ownerFrom reads it back.
QString ownerText(const QUuid& owner) {
    return owner.toString(QUuid::WithoutBraces).toUpper();
}

// A non-string value, or text that yields the null UUID, is refused, so every decoded entry names
// a real run id.
std::optional<QUuid> ownerFrom(const QJsonValue& value) {
    const QUuid owner = QUuid::fromString(value.toString());
    if (!value.isString() || owner.isNull())
        return std::nullopt;
    return owner;
}

QJsonValue encodeSetting(bool value) {
    return value;
}

QJsonValue encodeSetting(AppearanceChoice value) {
    return rawValue(value);
}

// The unused pointer argument only picks the overload by type, so decodeValue<T> can pass a null
// T* and reach the decoder for T.
std::optional<bool> decodeSetting(const QJsonValue& value, bool*) {
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<AppearanceChoice> decodeSetting(const QJsonValue& value, AppearanceChoice*) {
    return appearanceChoiceFromRawValue(value.toString());
}

// Writes the three common keys under the same names decodeValue reads them back by.
template <typename T> QJsonObject encodeValue(const RecoveryValue<T>& entry) {
    return {{"original", encodeSetting(entry.original)},
            {"applied", encodeSetting(entry.applied)},
            {"owner", ownerText(entry.owner)}};
}

// Fails (nullopt) on any missing or mistyped key: a journal we cannot fully read is never acted on.
template <typename T> std::optional<RecoveryValue<T>> decodeValue(const QJsonValue& json) {
    // toObject() on a non-object gives an empty object, so the lookups below are harmless, and the
    // isObject test still rejects such a value.
    const QJsonObject object = json.toObject();
    const auto original = decodeSetting(object.value(QLatin1String("original")), static_cast<T*>(nullptr));
    const auto applied = decodeSetting(object.value(QLatin1String("applied")), static_cast<T*>(nullptr));
    const auto owner = ownerFrom(object.value(QLatin1String("owner")));
    if (!json.isObject() || !original || !applied || !owner)
        return std::nullopt;
    return RecoveryValue<T>{*original, *applied, *owner};
}

// The desktop icons and appearance entries: the common keys, and the desktop's own values found
// before under "originalDesktopValues" when there are any. Entries without that key are read as
// before.
template <typename Entry> QJsonObject encodeWithSnapshot(const Entry& entry) {
    QJsonObject object = encodeValue(entry);
    if (!entry.originalSnapshot.isEmpty())
        object.insert(QLatin1String("originalDesktopValues"), entry.originalSnapshot);
    return object;
}

// The snapshot key may be absent, which gives an empty snapshot as in older entries; if it is
// present but not an object, the whole entry fails.
template <typename Entry, typename T> std::optional<Entry> decodeWithSnapshot(const QJsonValue& json) {
    const auto common = decodeValue<T>(json);
    if (!common)
        return std::nullopt;
    const QJsonValue snapshot = json.toObject().value(QLatin1String("originalDesktopValues"));
    if (!snapshot.isUndefined() && !snapshot.isObject())
        return std::nullopt;
    return Entry{*common, snapshot.toObject()};
}

// The device id goes out as qint64, so every 32-bit value is an exact whole number in JSON. The
// volume is widened from float to double and narrowed back on reading without change, which keeps
// the exact comparison in recover valid after a restart.
QJsonObject encodeMute(const MuteRecoveryValue& entry) {
    return {{"deviceID", qint64(entry.deviceID)},
            {"originalMuted", entry.originalMuted},
            {"appliedMuted", entry.appliedMuted},
            {"volume", double(entry.volume)},
            {"owner", ownerText(entry.owner)}};
}

std::optional<MuteRecoveryValue> decodeMute(const QJsonValue& json) {
    const QJsonObject object = json.toObject();
    const QJsonValue device = object.value(QLatin1String("deviceID"));
    const QJsonValue originalMuted = object.value(QLatin1String("originalMuted"));
    const QJsonValue appliedMuted = object.value(QLatin1String("appliedMuted"));
    const QJsonValue volume = object.value(QLatin1String("volume"));
    const auto owner = ownerFrom(object.value(QLatin1String("owner")));
    // A missing or non-number id reads as -1 and fails the range test. The id must be a whole
    // number from 0 to 4294967295: 3.5 becomes 3 through qint64, so 3.0 != 3.5 and it is refused;
    // 4294967296 fails the upper bound.
    const double deviceNumber = device.toDouble(-1);
    if (!json.isObject() || !device.isDouble() || deviceNumber < 0 || deviceNumber > 4294967295.0 ||
        deviceNumber != double(qint64(deviceNumber)) || !originalMuted.isBool() || !appliedMuted.isBool() ||
        !volume.isDouble() || !owner)
        return std::nullopt;
    return MuteRecoveryValue{std::uint32_t(deviceNumber), originalMuted.toBool(), appliedMuted.toBool(),
                             float(volume.toDouble()), *owner};
}

// All or nothing: only version 1 is accepted, each section is optional, and one present but
// unreadable section rejects the whole record. An object with none of the three keys decodes to an
// empty record.
std::optional<RecoveryRecord> decodeRecord(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    const QJsonValue version = root.value(QLatin1String("version"));
    if (!version.isDouble() || version.toDouble() != 1.0)
        return std::nullopt;

    RecoveryRecord record;
    if (root.contains(QLatin1String("desktop"))) {
        record.desktop = decodeWithSnapshot<DesktopRecoveryValue, bool>(root.value(QLatin1String("desktop")));
        if (!record.desktop)
            return std::nullopt;
    }
    if (root.contains(QLatin1String("appearance"))) {
        record.appearance = decodeWithSnapshot<AppearanceRecoveryValue, AppearanceChoice>(
            root.value(QLatin1String("appearance")));
        if (!record.appearance)
            return std::nullopt;
    }
    if (root.contains(QLatin1String("mute"))) {
        record.mute = decodeMute(root.value(QLatin1String("mute")));
        if (!record.mute)
            return std::nullopt;
    }
    return record;
}

QByteArray encodeRecord(const RecoveryRecord& record) {
    // An absent entry leaves its key out, so decodeRecord reads it back as absent.
    QJsonObject root{{"version", record.version}};
    if (record.desktop)
        root.insert(QLatin1String("desktop"), encodeWithSnapshot(*record.desktop));
    if (record.appearance)
        root.insert(QLatin1String("appearance"), encodeWithSnapshot(*record.appearance));
    if (record.mute)
        root.insert(QLatin1String("mute"), encodeMute(*record.mute));
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

} // namespace

// invalidRecord gets its own text; the other kind, pendingPreviousSession, which is also thrown
// for an unusable journal, gets the text asking the user to finish recovery first.
QString RecoveryFailure::description() const {
    return kind == invalidRecord
               ? QCoreApplication::translate("PersistentSettingRecovery", "復原紀錄格式無效")
               : QCoreApplication::translate("PersistentSettingRecovery",
                                             "上次設定尚未完成復原，請先在 Zorvik 面板處理復原");
}

// Each run gets a fresh owner id, so no entry left by an earlier run can match owner_.
PersistentSettingRecovery::PersistentSettingRecovery(QString path)
    : path_(std::move(path)), owner_(QUuid::createUuid()) {
    // A journal that could not be read is not corrupt: its entries may be valid once the reason
    // is fixed, so it is kept apart from one whose content is not a journal.
    std::optional<QByteArray> bytes;
    try {
        bytes = readRegularFile(path_);
    } catch (const FileFailure& failure) {
        readFailure_ = failure;
        return;
    }
    // No bytes and no failure leaves the record empty and the journal usable.
    if (!bytes)
        return;
    // Bytes that do not decode mark the journal corrupt and leave record_ empty.
    if (const std::optional<RecoveryRecord> loaded = decodeRecord(*bytes))
        record_ = *loaded;
    else
        isCorrupt_ = true;
}

// An absent entry or one written by this run passes. Another run's entry, or any entry while the
// journal is unusable, throws pendingPreviousSession.
template <typename T> void PersistentSettingRecovery::checkOwnership(const std::optional<T>& entry) const {
    if (isUnusable() || (entry && entry->owner != owner_))
        throw RecoveryFailure(RecoveryFailure::pendingPreviousSession);
}

// File first, then memory: if the write or the removal throws, record_ keeps its old value. An
// empty record deletes the file instead of writing an empty journal.
void PersistentSettingRecovery::save(const RecoveryRecord& record) {
    if (record.isEmpty())
        removeFileIfPresent(path_);
    else
        writeFileAtomically(path_, encodeRecord(record));
    record_ = record;
}

void PersistentSettingRecovery::recordDesktop(bool original, bool applied,
                                              const DesktopIconsSnapshot& originalSnapshot) {
    checkOwnership(record_.desktop);
    // Changes go to a copy, so a failed save leaves record_ untouched.
    RecoveryRecord next = record_;
    // When this run already has an entry, only `applied` is replaced; the first `original` and
    // snapshot are kept. For example, hiding the icons (original true, applied false) and then
    // calling with original false and applied true still records original true, so recovery puts
    // back what was there before the run's first change.
    next.desktop = record_.desktop ? DesktopRecoveryValue{{record_.desktop->original, applied, owner_},
                                                          record_.desktop->originalSnapshot}
                                   : DesktopRecoveryValue{{original, applied, owner_}, originalSnapshot};
    save(next);
}

void PersistentSettingRecovery::recordAppearance(AppearanceChoice original, AppearanceChoice applied,
                                                 const AppearanceSnapshot& originalSnapshot) {
    checkOwnership(record_.appearance);
    RecoveryRecord next = record_;
    next.appearance = record_.appearance
                          ? AppearanceRecoveryValue{{record_.appearance->original, applied, owner_},
                                                    record_.appearance->originalSnapshot}
                          : AppearanceRecoveryValue{{original, applied, owner_}, originalSnapshot};
    save(next);
}

void PersistentSettingRecovery::recordMute(const OutputMuteSnapshot& snapshot) {
    checkOwnership(record_.mute);
    // Without a volume, recover could never match the device, so the snapshot is refused before
    // anything is written.
    if (!snapshot.volume)
        throw RecoveryFailure(RecoveryFailure::invalidRecord);
    RecoveryRecord next = record_;
    // appliedMuted is always true. Unlike the desktop and appearance entries, each call replaces
    // the whole entry, including originalMuted.
    next.mute = MuteRecoveryValue{snapshot.deviceID, snapshot.muted, true, *snapshot.volume, owner_};
    save(next);
}

// The clear methods follow the same ownership rule; clearing the last entry removes the file
// through save.
void PersistentSettingRecovery::clearDesktop() {
    checkOwnership(record_.desktop);
    RecoveryRecord next = record_;
    next.desktop.reset();
    save(next);
}

void PersistentSettingRecovery::clearAppearance() {
    checkOwnership(record_.appearance);
    RecoveryRecord next = record_;
    next.appearance.reset();
    save(next);
}

void PersistentSettingRecovery::clearMute() {
    checkOwnership(record_.mute);
    RecoveryRecord next = record_;
    next.mute.reset();
    save(next);
}

QCoro::Task<QStringList> PersistentSettingRecovery::recover(DesktopStateBackend& desktop,
                                                            AppearanceStateBackend& appearance,
                                                            OutputMuteBackend& mute) {
    // An unusable journal is not acted on at all: one line is returned and nothing changes.
    if (isUnusable()) {
        const QStringList unreadable(QCoreApplication::translate(
            "PersistentSettingRecovery", "復原紀錄無法讀取；請先自行檢查桌面、外觀與靜音設定"));
        co_return unreadable;
    }

    QStringList lines;
    // entry is a copy of the optional, so it stays valid across the awaits below while record_ is
    // replaced.
    if (const auto entry = record_.desktop) {
        try {
            const bool visible = co_await desktop.desktopIconsAreVisible();
            // The icons are put back only while they still show what was applied; otherwise the
            // user has changed them since. In both cases the entry is then cleared. A Failure
            // keeps the entry and adds a line, and the next section still runs.
            if (visible == entry->applied)
                co_await desktop.restoreDesktopIcons(entry->originalSnapshot, entry->original);
            RecoveryRecord next = record_;
            next.desktop.reset();
            save(next);
        } catch (const Failure& failure) {
            lines << QCoreApplication::translate("PersistentSettingRecovery", "桌面圖示：") +
                         failure.description();
        }
    }
    if (const auto entry = record_.appearance) {
        try {
            // The same way back as at a normal end: the desktop's own values where the entry has
            // them, else the light or dark it names.
            const AppearanceChoice current = co_await appearance.currentAppearance();
            // A current appearance that no longer matches `applied` is left alone, but its entry
            // is still dropped.
            if (current == entry->applied)
                co_await appearance.restoreAppearance(entry->originalSnapshot, entry->original);
            RecoveryRecord next = record_;
            next.appearance.reset();
            save(next);
        } catch (const Failure& failure) {
            lines << QCoreApplication::translate("PersistentSettingRecovery", "深色／淺色模式：") +
                         failure.description();
        }
    }
    if (const auto entry = record_.mute) {
        try {
            // The exact volume comparison holds because the stored float survives the double round
            // trip unchanged. A device with no volume control never matches.
            const OutputMuteSnapshot current = co_await mute.read();
            // Only a device that still shows exactly what Zorvik left is ours to unmute.
            if (current.deviceID == entry->deviceID && current.muted == entry->appliedMuted &&
                current.volume && *current.volume == entry->volume)
                co_await mute.setMuted(entry->originalMuted, entry->deviceID);
            RecoveryRecord next = record_;
            next.mute.reset();
            save(next);
        } catch (const Failure& failure) {
            lines << QCoreApplication::translate("PersistentSettingRecovery", "輸出靜音：") +
                         failure.description();
        }
    }
    co_return lines;
}

std::optional<QString> PersistentSettingRecovery::discardCorruptRecord() {
    std::optional<QString> aside;
    // A read failure is handled before corruption. If moveAside throws, readFailure_ stays set and
    // the journal stays unusable.
    if (readFailure_) {
        // Never deleted unread: renamed beside itself, with the time, so that nothing earlier is
        // replaced and the user can still look at it.
        aside = moveAside(path_, QStringLiteral(".unusable-") + QDateTime::currentDateTimeUtc().toString(
                                                                    QStringLiteral("yyyyMMdd'T'HHmmss'Z'")));
        readFailure_.reset();
    } else if (isCorrupt_) {
        // If removal throws, isCorrupt_ stays true. On success the journal becomes usable with the
        // empty record it was loaded with.
        removeFileIfPresent(path_);
        isCorrupt_ = false;
    }
    // A corrupt or usable journal returns nullopt; only a moved-aside file yields a path.
    return aside;
}

} // namespace zorvik
