// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/RecoveryPrompt.h"

#include "core/Failure.h"
#include "core/FileFailure.h"
#include "core/MainThread.h"

#include <QCoreApplication>

#include <cerrno>

namespace zorvik {

namespace {

// Second button of every start-up alert built in run(); run() goes on only when button 0 is
// pressed, so this label leaves the journal as it is.
QString later() {
    return QCoreApplication::translate("RecoveryPrompt", "稍後處理");
}
// First button of the alert for an unreadable journal; pressing it leads to resolve(), which moves
// the file aside through discardCorruptRecord().
QString moveAsideButton() {
    return QCoreApplication::translate("RecoveryPrompt", "移到一旁");
}

// Why the recovery journal could not be read, in the user's words; the path and the system's own
// text go to the log.
QString unreadableJournalReason(const FileFailure& failure) {
    // Only a system failure with EACCES or EPERM gets the permission sentence. Any other system
    // error, for example ENOENT, and Cause::other break out of the switch to the general sentence
    // after it.
    switch (failure.cause) {
    case FileFailure::Cause::folder:
        return QCoreApplication::translate("RecoveryPrompt", "紀錄的位置上是一個資料夾，不是檔案");
    case FileFailure::Cause::notRegularFile:
        return QCoreApplication::translate("RecoveryPrompt", "紀錄的位置上不是一般檔案");
    case FileFailure::Cause::danglingLink:
        return QCoreApplication::translate("RecoveryPrompt", "紀錄是一個連結，但它指向的檔案不存在");
    case FileFailure::Cause::system:
        if (failure.systemError == EACCES || failure.systemError == EPERM)
            return QCoreApplication::translate("RecoveryPrompt", "Zorvik 沒有讀取這份紀錄的權限");
        break;
    case FileFailure::Cause::other:
        break;
    }
    return QCoreApplication::translate("RecoveryPrompt", "讀取這份紀錄時發生錯誤");
}

} // namespace

// The journal is shared so that resolve() can keep it alive across an await. The factory is called
// only when a recovery runs, so each recovery gets fresh backends. platform_ is a reference and
// must outlive this prompt.
RecoveryPrompt::RecoveryPrompt(std::shared_ptr<PersistentSettingRecovery> recovery,
                               RecoveryBackendFactory backends, ShellPlatform& platform, AlertRunner alert,
                               ErrorPresenter error, QObject* parent)
    : QObject(parent), recovery_(std::move(recovery)), backends_(std::move(backends)), platform_(platform),
      alert_(std::move(alert)), error_(std::move(error)) {}

bool RecoveryPrompt::isPending() const {
    // An unusable journal counts as pending by itself, because the user must still move it aside
    // or clear it.
    if (recovery_->isUnusable())
        return true;
    const RecoveryRecord& record = recovery_->record();
    const QUuid& mine = recovery_->owner();
    // Entries owned by this run's UUID are this session's own holds. Only an entry written by
    // another owner is pending.
    return (record.desktop && record.desktop->owner != mine) ||
           (record.appearance && record.appearance->owner != mine) ||
           (record.mute && record.mute->owner != mine);
}

// Uses the same owner test as isPending() and gives one line per foreign entry, in the fixed order
// desktop, appearance, mute. The desktop line depends on `applied`; the appearance line is dark
// only for AppearanceChoice::dark and light otherwise.
QStringList RecoveryPrompt::pendingItems() const {
    const RecoveryRecord& record = recovery_->record();
    const QUuid& mine = recovery_->owner();
    QStringList items;
    if (record.desktop && record.desktop->owner != mine)
        items << (record.desktop->applied ? QCoreApplication::translate("RecoveryPrompt", "桌面圖示仍顯示")
                                          : QCoreApplication::translate("RecoveryPrompt", "桌面圖示仍隱藏"));
    if (record.appearance && record.appearance->owner != mine)
        items << (record.appearance->applied == AppearanceChoice::dark
                      ? QCoreApplication::translate("RecoveryPrompt", "外觀仍為深色")
                      : QCoreApplication::translate("RecoveryPrompt", "外觀仍為淺色"));
    if (record.mute && record.mute->owner != mine)
        items << QCoreApplication::translate("RecoveryPrompt", "輸出仍靜音");
    return items;
}

QCoro::Task<> RecoveryPrompt::resolve() {
    assertMainThread("RecoveryPrompt::resolve");
    // One at a time: a second request while the output is being put back would put it back twice.
    if (!isPending() || resolving_)
        co_return;
    // Taken before the first await. It is false afterwards if this prompt was destroyed while the
    // coroutine was suspended.
    const Lifetime::Token alive = lifetime_.token();
    if (recovery_->isUnusable()) {
        // A journal Zorvik could not read is moved aside, never deleted; a corrupt one is cleared.
        const bool unreadable = recovery_->readFailure().has_value();
        try {
            // A path comes back only when a file was moved aside. Only that case is logged.
            if (const std::optional<QString> aside = recovery_->discardCorruptRecord())
                platform_.log().write(QStringLiteral("Zorvik recovery journal moved aside: %@"), *aside);
        } catch (const Failure& failure) {
            error_(unreadable ? QCoreApplication::translate("RecoveryPrompt", "無法移開設定復原紀錄")
                              : QCoreApplication::translate("RecoveryPrompt", "無法清除設定復原紀錄"),
                   failure.description());
        }
        if (alive)
            Q_EMIT changed();
        co_return;
    }
    // The journal and the backends stay until the recovery ends, also when the prompt goes first.
    const std::shared_ptr<PersistentSettingRecovery> recovery = recovery_;
    const RecoveryBackends backends = backends_();
    // Set before the await, so a second resolve() while this one is suspended stops at the guard
    // above.
    resolving_ = true;
    const QStringList lines =
        co_await recovery->recover(*backends.desktop, *backends.appearance, *backends.mute);
    // After the prompt's destruction no member may be touched, so resolving_ and alert_ are left
    // alone.
    if (!alive)
        co_return;
    resolving_ = false;
    // A non-empty result becomes one alert, with the lines joined by newlines. Its empty button
    // list means the platform's single default button. The task is not awaited.
    if (!lines.isEmpty())
        alert_({QCoreApplication::translate("RecoveryPrompt", "部分設定仍需確認"),
                lines.join(QLatin1Char('\n')),
                {}});
    if (alive)
        Q_EMIT changed();
}

QCoro::Task<> RecoveryPrompt::run() {
    assertMainThread("RecoveryPrompt::run");
    if (!isPending())
        co_return;
    // Read before the alert so they can be compared after it.
    const std::optional<FileFailure> unreadable = recovery_->readFailure();
    const bool corrupt = recovery_->isCorrupt();
    if (unreadable)
        platform_.log().write(QStringLiteral("Zorvik restoration error: %@"), unreadable->description());
    // Unreadable is checked before corrupt, and corrupt before an ordinary pending record. In each
    // alert the action button is index 0 and later() is index 1.
    const Alert alert =
        unreadable ? Alert{QCoreApplication::translate("RecoveryPrompt", "無法讀取上次的設定復原紀錄"),
                           QCoreApplication::translate(
                               "RecoveryPrompt",
                               "%1。Zorvik 不會依這份紀錄變更系統設定，也不會刪除它。請先自行檢查桌面圖示、"
                               "深色／淺色模式與輸出靜音；之後可修正問題再重新開啟 Zorvik，或把紀錄移到"
                               "一旁（仍留在同一個資料夾）")
                               .arg(unreadableJournalReason(*unreadable)),
                           {moveAsideButton(), later()}}
        : corrupt ? Alert{QCoreApplication::translate("RecoveryPrompt", "無法讀取上次的設定復原紀錄"),
                          QCoreApplication::translate(
                              "RecoveryPrompt",
                              "Zorvik 不會根據損壞的紀錄變更系統設定。請先自行檢查桌面圖示、深色／淺色模式"
                              "與輸出靜音，確認後可清除這份紀錄"),
                          {QCoreApplication::translate("RecoveryPrompt", "清除紀錄"), later()}}
                  : Alert{QCoreApplication::translate("RecoveryPrompt", "上次的設定可能尚未還原"),
                          QCoreApplication::translate(
                              "RecoveryPrompt",
                              "Zorvik 只會還原仍維持在 Zorvik 所設狀態的項目；如果設定已被你或其他 App "
                              "改變，就不會覆蓋"),
                          {QCoreApplication::translate("RecoveryPrompt", "安全還原"), later()}};
    const Lifetime::Token alive = lifetime_.token();
    platform_.activate();
    const int pressed = co_await alert_(alert);
    // The event loop ran while the alert was up: the panel may have settled it meanwhile.
    if (!alive || pressed != 0 || corrupt != recovery_->isCorrupt() ||
        unreadable.has_value() != recovery_->readFailure().has_value())
        co_return;
    // resolve() chooses between discarding and recovering from the journal's current state, which
    // the check above has just matched to the alert that was shown.
    co_await resolve();
}

} // namespace zorvik
