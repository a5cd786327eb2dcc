// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/HeadphoneBackend.h"
#include "core/HeadphoneSelectionStore.h"
#include "core/HeadphoneTypes.h"
#include "core/SystemWords.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace zorvik {

// Connects or disconnects the one chosen pair of headphones and trusts a request only once the new
// state has been read back. Cheap and short-lived: the shell builds one per action and keeps it
// (in the task that uses it) until the action's task has ended. Every operation is a task on the
// main thread, since each waits on the Bluetooth service; one operation at a time per instance.
// Nothing is retried by itself: a failure leaves its text in error() and the user decides.
class HeadphoneSwitchController {
public:
    static inline const QString selectFirst = QStringLiteral("Select already-paired headphones first.");
    static inline const QString disappearedAfterRequest =
        QStringLiteral("Selected headphones disappeared from the paired list.");
    static inline const QString stateNotObserved =
        QStringLiteral("Requested state was not observed. Check headphones and retry explicitly.");
    static inline const QString selectAvailableFirst =
        QStringLiteral("Select available, already-paired headphones first.");

    // Starts as noSelection, or unavailable when the store holds a choice (until refresh() reads
    // it), with the store's warning as error().
    HeadphoneSwitchController(std::unique_ptr<HeadphoneBackend> backend,
                              std::shared_ptr<HeadphoneSelectionStore> selection, const SystemWords& words);

    // The backend's list, passed through; throws what the backend throws.
    QCoro::Task<QList<PairedHeadphone>> pairedHeadphones();
    // False once a read found no Bluetooth on this computer at all.
    bool hasBluetooth() const { return backend_->hasBluetooth(); }
    // Chooses a device of the paired list and stores the choice.
    QCoro::Task<bool> select(QString id);
    // Reads the chosen device afresh.
    QCoro::Task<HeadphoneStatus> refresh();
    // Connects or disconnects the chosen device and reads the result back. A device already in the
    // wanted state gets no request, but is still read back.
    QCoro::Task<bool> setConnected(bool connected);
    QCoro::Task<bool> toggle();
    QCoro::Task<bool> disconnectSelected();

    const std::shared_ptr<HeadphoneSelectionStore>& selection() const { return selection_; }
    HeadphoneStatus status() const { return status_; }
    const std::optional<QString>& error() const { return error_; }

private:
    std::unique_ptr<HeadphoneBackend> backend_;
    std::shared_ptr<HeadphoneSelectionStore> selection_;
    HeadphoneStatus status_;
    std::optional<QString> error_;
    const SystemWords& words_;
};

} // namespace zorvik
