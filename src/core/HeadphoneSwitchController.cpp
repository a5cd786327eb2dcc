// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/HeadphoneSwitchController.h"

#include "core/HeadphoneFailure.h"

#include <algorithm>

namespace zorvik {

namespace {

HeadphoneStatus statusOf(const PairedHeadphone& headphone) {
    return headphone.connected ? HeadphoneStatus::connected : HeadphoneStatus::disconnected;
}

} // namespace

// selection_ is declared before status_, so it already holds the moved-in store when status_ reads
// it; reading the parameter `selection` here would find it already moved out.
HeadphoneSwitchController::HeadphoneSwitchController(std::unique_ptr<HeadphoneBackend> backend,
                                                     std::shared_ptr<HeadphoneSelectionStore> selection,
                                                     const SystemWords& words)
    : backend_(std::move(backend)), selection_(std::move(selection)),
      status_(selection_->id() ? HeadphoneStatus::unavailable : HeadphoneStatus::noSelection),
      error_(selection_->warning()), words_(words) {}

QCoro::Task<QList<PairedHeadphone>> HeadphoneSwitchController::pairedHeadphones() {
    co_return co_await backend_->pairedHeadphones();
}

QCoro::Task<bool> HeadphoneSwitchController::select(QString id) {
    try {
        // The paired list is read afresh on each call, so the choice is checked against the
        // current pairing and not against a list shown earlier.
        const QList<PairedHeadphone> list = co_await backend_->pairedHeadphones();
        // Ids are compared exactly, and the first matching entry is the one used.
        const auto entry = std::find_if(list.begin(), list.end(),
                                        [&](const PairedHeadphone& headphone) { return headphone.id == id; });
        // An id missing from the list is refused before anything is saved, so the stored choice
        // and status_ keep their previous values.
        if (entry == list.end())
            throw HeadphoneFailure(words_.headphonesNotPaired);
        // The choice is saved before status_ and error_ change; if save throws a Failure, status_
        // stays as it was and error_ takes the description.
        selection_->save(entry->id);
        status_ = statusOf(*entry);
        // Success also clears the store's warning that the constructor put in error_.
        error_.reset();
        co_return true;
    } catch (const Failure& failure) {
        error_ = failure.description();
    }
    co_return false;
}

QCoro::Task<HeadphoneStatus> HeadphoneSwitchController::refresh() {
    const std::optional<QString> id = selection_->id();
    // With nothing chosen the backend is never asked, and error_ is left as it was.
    if (!id) {
        status_ = HeadphoneStatus::noSelection;
        co_return status_;
    }
    try {
        const std::optional<PairedHeadphone> headphone = co_await backend_->selectedHeadphone(*id);
        // A device missing for the stored id gives unavailable without an error. error_ is not
        // cleared on success either, so an earlier reason stays visible.
        status_ = headphone ? statusOf(*headphone) : HeadphoneStatus::unavailable;
    } catch (const Failure& failure) {
        status_ = HeadphoneStatus::unavailable;
        error_ = failure.description();
    }
    co_return status_;
}

QCoro::Task<bool> HeadphoneSwitchController::setConnected(bool connected) {
    const std::optional<QString> id = selection_->id();
    if (!id) {
        // status_ is left unchanged here; only the reason is set.
        error_ = selectFirst;
        co_return false;
    }
    std::optional<QString> failed;
    try {
        const std::optional<PairedHeadphone> current = co_await backend_->selectedHeadphone(*id);
        if (!current) {
            status_ = HeadphoneStatus::unavailable;
            throw HeadphoneFailure(words_.headphonesUnavailable);
        }
        status_ = statusOf(*current);
        // No request is sent when the device already reads in the wanted state, but it is still
        // read back.
        if (current->connected != connected)
            co_await backend_->requestConnection(*id, connected);
        const std::optional<PairedHeadphone> after = co_await backend_->readBackAfterRequest(*id, connected);
        if (!after) {
            status_ = HeadphoneStatus::unavailable;
            throw HeadphoneFailure(disappearedAfterRequest);
        }
        status_ = statusOf(*after);
        // Example: asking to connect when the read-back shows connected false leaves status_
        // disconnected and fails with stateNotObserved.
        if (after->connected != connected)
            throw HeadphoneFailure(stateNotObserved);
        error_.reset();
        co_return true;
    } catch (const Failure& failure) {
        failed = failure.description();
    }
    // The status shown next to the reason is a fresh read, not what the failed step saw. (Read
    // outside the handler: a handler cannot wait.)
    co_await refresh();
    // refresh() may have put its own failure in error_; this puts back the reason of the step that
    // failed, so the user sees why the switch did not happen.
    error_ = failed;
    co_return false;
}

// The awaited results are named first: GCC 12 leaks the frame of a task awaited inside a switch or
// if condition.
QCoro::Task<bool> HeadphoneSwitchController::toggle() {
    // The direction comes from this fresh read: disconnected asks for true and connected asks for
    // false.
    const HeadphoneStatus status = co_await refresh();
    if (status == HeadphoneStatus::connected || status == HeadphoneStatus::disconnected) {
        const bool switched = co_await setConnected(status == HeadphoneStatus::disconnected);
        co_return switched;
    }
    // For noSelection or unavailable, any reason already in error_ is kept, whether from this
    // refresh or an earlier call. The generic text is used only when there is none.
    if (!error_)
        error_ = selectAvailableFirst;
    co_return false;
}

QCoro::Task<bool> HeadphoneSwitchController::disconnectSelected() {
    const HeadphoneStatus status = co_await refresh();
    // Only a connected device is switched; a disconnected one counts as nothing to do and returns
    // false.
    if (status == HeadphoneStatus::connected) {
        const bool switched = co_await setConnected(false);
        co_return switched;
    }
    if (!error_)
        error_ = words_.connectHeadphonesFirst;
    co_return false;
}

} // namespace zorvik
