// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "HeadphoneTypes.h"

#include <QList>
#include <QString>

#include <optional>

namespace zorvik {

// The Bluetooth service behind the headphone switch. Every call may block (a connect for as long as
// the device takes to answer), so requests are made off the main thread; an implementation must
// work on whichever thread calls it. Failures are thrown as HeadphoneFailure.
class HeadphoneBackend {
public:
    virtual ~HeadphoneBackend() = default;

    // The paired devices that count as headphones.
    virtual QList<PairedHeadphone> pairedHeadphones() = 0;
    // The device with this id, if it is there. By default the first of pairedHeadphones() with it.
    virtual std::optional<PairedHeadphone> selectedHeadphone(const QString& id);
    // Asks the system to connect or disconnect the device.
    virtual void requestConnection(const QString& id, bool connected) = 0;
    // The device's state after a request. By default one selectedHeadphone() read; a backend whose
    // requests take effect late may wait here until the wanted state shows.
    virtual std::optional<PairedHeadphone> readBackAfterRequest(const QString& id, bool connected);
    // False when the last read found no Bluetooth service or adapter at all, so that "no
    // headphones" can be told apart from "no Bluetooth".
    virtual bool hasBluetooth() const { return true; }
};

} // namespace zorvik
