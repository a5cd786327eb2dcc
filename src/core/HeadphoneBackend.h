// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/HeadphoneTypes.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace zorvik {

// The Bluetooth service behind the headphone switch. Every call waits on another process (a connect
// for as long as the device takes to answer), so each is a task on the main thread whose waits are
// bounded; the caller keeps the backend alive until the task has ended. Failures are thrown as
// HeadphoneFailure. Arguments are taken by value: a task outlives the caller's expression.
class HeadphoneBackend {
public:
    virtual ~HeadphoneBackend() = default;

    // The paired devices that count as headphones.
    virtual QCoro::Task<QList<PairedHeadphone>> pairedHeadphones() = 0;
    // The device with this id, if it is there. By default the first of pairedHeadphones() with it.
    virtual QCoro::Task<std::optional<PairedHeadphone>> selectedHeadphone(QString id);
    // Asks the system to connect or disconnect the device.
    virtual QCoro::Task<> requestConnection(QString id, bool connected) = 0;
    // The device's state after a request. By default one selectedHeadphone() read; a backend whose
    // requests take effect late may wait here until the wanted state shows.
    virtual QCoro::Task<std::optional<PairedHeadphone>> readBackAfterRequest(QString id, bool connected);
    // False when the last read found no Bluetooth service or adapter at all, so that "no
    // headphones" can be told apart from "no Bluetooth".
    virtual bool hasBluetooth() const { return true; }
};

} // namespace zorvik
