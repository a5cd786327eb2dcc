// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/HeadphoneBackend.h"
#include "core/HeadphoneFailure.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace zorvik::testing {

// A scriptable HeadphoneBackend whose tasks end at once. The test keeps the state; the controller
// owns the backend. Reads and the read-back use the interface's default implementations unless a
// failure or a read-back result is scripted, so those defaults are exercised too.
class FakeHeadphoneBackend final : public HeadphoneBackend {
public:
    struct State {
        QList<PairedHeadphone> devices;
        // Set: the operation throws a HeadphoneFailure with this message.
        std::optional<QString> listFailure;
        std::optional<QString> requestFailure;
        std::optional<QString> readBackFailure;
        // A request changes the device's connected flag (false: the device ignores it).
        bool requestsTakeEffect = true;
        // Set: readBackAfterRequest answers this instead of reading the devices.
        std::optional<std::optional<PairedHeadphone>> readBack;
        // False: the computer has no Bluetooth (reads still answer `devices`).
        bool hasBluetooth = true;
        // Every request sent, in order: id and wanted state.
        QList<std::pair<QString, bool>> requests;
    };

    explicit FakeHeadphoneBackend(std::shared_ptr<State> state) : state_(std::move(state)) {}

    QCoro::Task<QList<PairedHeadphone>> pairedHeadphones() override {
        if (state_->listFailure)
            throw HeadphoneFailure(*state_->listFailure);
        // A copy: QCoro's co_return of a non-const lvalue moves from it.
        co_return QList<PairedHeadphone>(state_->devices);
    }

    bool hasBluetooth() const override { return state_->hasBluetooth; }

    QCoro::Task<> requestConnection(QString id, bool connected) override {
        state_->requests.append({id, connected});
        if (state_->requestFailure)
            throw HeadphoneFailure(*state_->requestFailure);
        if (!state_->requestsTakeEffect)
            co_return;
        for (PairedHeadphone& device : state_->devices) {
            if (device.id == id)
                device.connected = connected;
        }
    }

    QCoro::Task<std::optional<PairedHeadphone>> readBackAfterRequest(QString id, bool connected) override {
        if (state_->readBackFailure)
            throw HeadphoneFailure(*state_->readBackFailure);
        if (state_->readBack)
            co_return std::optional<PairedHeadphone>(*state_->readBack);
        co_return co_await HeadphoneBackend::readBackAfterRequest(std::move(id), connected);
    }

private:
    std::shared_ptr<State> state_;
};

} // namespace zorvik::testing
