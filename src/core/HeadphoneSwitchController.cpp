// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeadphoneSwitchController.h"

#include "HeadphoneFailure.h"

#include <algorithm>

namespace zorvik {

namespace {

HeadphoneStatus statusOf(const PairedHeadphone& headphone) {
    return headphone.connected ? HeadphoneStatus::connected : HeadphoneStatus::disconnected;
}

} // namespace

HeadphoneSwitchController::HeadphoneSwitchController(std::unique_ptr<HeadphoneBackend> backend,
                                                     std::shared_ptr<HeadphoneSelectionStore> selection,
                                                     const SystemWords& words)
    : backend_(std::move(backend)), selection_(std::move(selection)),
      status_(selection_->id() ? HeadphoneStatus::unavailable : HeadphoneStatus::noSelection),
      error_(selection_->warning()), words_(words) {}

QList<PairedHeadphone> HeadphoneSwitchController::pairedHeadphones() {
    return backend_->pairedHeadphones();
}

bool HeadphoneSwitchController::select(const QString& id) {
    try {
        const QList<PairedHeadphone> list = backend_->pairedHeadphones();
        const auto entry = std::find_if(list.begin(), list.end(),
                                        [&](const PairedHeadphone& headphone) { return headphone.id == id; });
        if (entry == list.end())
            throw HeadphoneFailure(words_.headphonesNotPaired);
        selection_->save(entry->id);
        status_ = statusOf(*entry);
        error_.reset();
        return true;
    } catch (const Failure& failure) {
        error_ = failure.description();
        return false;
    }
}

HeadphoneStatus HeadphoneSwitchController::refresh() {
    const std::optional<QString> id = selection_->id();
    if (!id) {
        status_ = HeadphoneStatus::noSelection;
        return status_;
    }
    try {
        const std::optional<PairedHeadphone> headphone = backend_->selectedHeadphone(*id);
        status_ = headphone ? statusOf(*headphone) : HeadphoneStatus::unavailable;
    } catch (const Failure& failure) {
        status_ = HeadphoneStatus::unavailable;
        error_ = failure.description();
    }
    return status_;
}

bool HeadphoneSwitchController::setConnected(bool connected) {
    const std::optional<QString> id = selection_->id();
    if (!id) {
        error_ = selectFirst;
        return false;
    }
    try {
        const std::optional<PairedHeadphone> current = backend_->selectedHeadphone(*id);
        if (!current) {
            status_ = HeadphoneStatus::unavailable;
            throw HeadphoneFailure(words_.headphonesUnavailable);
        }
        status_ = statusOf(*current);
        if (current->connected != connected)
            backend_->requestConnection(*id, connected);
        const std::optional<PairedHeadphone> after = backend_->readBackAfterRequest(*id, connected);
        if (!after) {
            status_ = HeadphoneStatus::unavailable;
            throw HeadphoneFailure(disappearedAfterRequest);
        }
        status_ = statusOf(*after);
        if (after->connected != connected)
            throw HeadphoneFailure(stateNotObserved);
        error_.reset();
        return true;
    } catch (const Failure& failure) {
        // The status shown next to the reason is a fresh read, not what the failed step saw.
        refresh();
        error_ = failure.description();
        return false;
    }
}

bool HeadphoneSwitchController::toggle() {
    switch (refresh()) {
    case HeadphoneStatus::connected:
        return setConnected(false);
    case HeadphoneStatus::disconnected:
        return setConnected(true);
    case HeadphoneStatus::noSelection:
    case HeadphoneStatus::unavailable:
        break;
    }
    if (!error_)
        error_ = selectAvailableFirst;
    return false;
}

bool HeadphoneSwitchController::disconnectSelected() {
    if (refresh() == HeadphoneStatus::connected)
        return setConnected(false);
    if (!error_)
        error_ = words_.connectHeadphonesFirst;
    return false;
}

} // namespace zorvik
