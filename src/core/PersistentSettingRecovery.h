// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppearanceChoice.h"
#include "core/Failure.h"
#include "core/FileFailure.h"
#include "core/OutputMuteBackend.h"
#include "core/SystemStateBackends.h"

#include <QCoroTask>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>

namespace zorvik {

class RecoveryFailure final : public Failure {
public:
    enum Kind { invalidRecord, pendingPreviousSession };
    explicit RecoveryFailure(Kind kind) : kind(kind) {}
    QString description() const override;
    bool operator==(const RecoveryFailure& other) const { return kind == other.kind; }

    Kind kind;
};

template <typename T> struct RecoveryValue {
    T original;
    T applied;
    QUuid owner;
    bool operator==(const RecoveryValue&) const = default;
};

// The appearance entry also keeps the desktop's own values found before (see AppearanceSnapshot),
// so that recovery after a crash puts back exactly those; empty in entries written before they were
// kept, which recover by `original` alone.
struct AppearanceRecoveryValue : RecoveryValue<AppearanceChoice> {
    AppearanceSnapshot originalSnapshot;
    bool operator==(const AppearanceRecoveryValue&) const = default;
};

// The desktop icons entry, with the desktop's own values found before (see DesktopIconsSnapshot);
// empty in entries written before they were kept.
struct DesktopRecoveryValue : RecoveryValue<bool> {
    DesktopIconsSnapshot originalSnapshot;
    bool operator==(const DesktopRecoveryValue&) const = default;
};

struct MuteRecoveryValue {
    std::uint32_t deviceID = 0;
    bool originalMuted = false;
    bool appliedMuted = true;
    float volume = 0;
    QUuid owner;
    bool operator==(const MuteRecoveryValue&) const = default;
};

struct RecoveryRecord {
    int version = 1;
    std::optional<DesktopRecoveryValue> desktop; // true = icons shown
    std::optional<AppearanceRecoveryValue> appearance;
    std::optional<MuteRecoveryValue> mute;

    bool isEmpty() const { return !desktop && !appearance && !mute; }
    bool operator==(const RecoveryRecord&) const = default;
};

// The crash-recovery journal: for each setting Zorvik changed, the value found before, the value
// applied and which run wrote it. An entry exists from just before a change until the setting is
// back, so an entry left by an earlier run means that run never restored it. A run may only write
// or clear entries that are absent or its own. Every change reaches the file (atomically) before
// memory; a failed write leaves memory as it was. Main thread only.
class PersistentSettingRecovery {
public:
    // The application's journal is at a path the platform chooses
    // (platform::recoveryJournalPath()).
    explicit PersistentSettingRecovery(QString path);

    const QString& path() const { return path_; }
    const QUuid& owner() const { return owner_; }
    const RecoveryRecord& record() const { return record_; }
    // The file was read, but is not a journal of this version.
    bool isCorrupt() const { return isCorrupt_; }
    // Why the file could not be read at all (a folder or named pipe in its place, no permission, a
    // link to nothing, a failing disk); its content is unknown and may be a valid journal.
    const std::optional<FileFailure>& readFailure() const { return readFailure_; }
    // Corrupt or unreadable: nothing is acted on and no entry can change until it is discarded.
    bool isUnusable() const { return isCorrupt_ || readFailure_.has_value(); }
    bool hasPending() const { return !record_.isEmpty() || isUnusable(); }

    // These throw RecoveryFailure (an earlier run's entry, an unusable journal, a mute state without
    // a volume) or FileFailure.
    void recordDesktop(bool original, bool applied, const DesktopIconsSnapshot& originalSnapshot = {});
    // `originalSnapshot` is kept from the first entry of this run, as `original` is.
    void recordAppearance(AppearanceChoice original, AppearanceChoice applied,
                          const AppearanceSnapshot& originalSnapshot = {});
    void recordMute(const OutputMuteSnapshot& snapshot);
    void clearDesktop();
    void clearAppearance();
    void clearMute();

    // Puts back every journaled setting that still shows the value Zorvik applied, whoever wrote
    // the entry; returns one line per setting that still needs the user's attention. A task: the
    // desktop's services and the sound server are awaited. The caller keeps this journal and the
    // backends alive until it has ended.
    QCoro::Task<QStringList> recover(DesktopStateBackend& desktop, AppearanceStateBackend& appearance,
                                     OutputMuteBackend& mute);
    // Gets an unusable journal out of the way, so that the modes can journal again: a corrupt one
    // is deleted; one that could not be read is never deleted but renamed beside itself to
    // "setting-recovery-v1.json.unusable-<UTC time>", and that path is returned. Does nothing for a
    // usable journal. Throws FileFailure and then stays as it was.
    std::optional<QString> discardCorruptRecord();

private:
    template <typename T> void checkOwnership(const std::optional<T>& entry) const;
    void save(const RecoveryRecord& record);

    QString path_;
    QUuid owner_;
    RecoveryRecord record_;
    bool isCorrupt_ = false;
    std::optional<FileFailure> readFailure_;
};

} // namespace zorvik
