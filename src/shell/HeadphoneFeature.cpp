// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/HeadphoneFeature.h"

#include "shell/TaskFailureText.h"

#include "core/Failure.h"
#include "core/HeadphoneSelectionStore.h"
#include "core/MainThread.h"
#include "core/Translated.h"

#include <QCoreApplication>

namespace zorvik {

QString HeadphoneFeature::readError(const SystemWords& words) {
    return QCoreApplication::translate("HeadphoneFeature", "無法讀取已配對耳機，%1確認")
        .arg(words.goToBluetoothSettings);
}

QString HeadphoneFeature::selectionError(const SystemWords& words) {
    return QCoreApplication::translate("HeadphoneFeature", "所選耳機目前不可用，%1確認")
        .arg(words.goToBluetoothSettings);
}

QString HeadphoneFeature::requestError(const SystemWords& words, bool connected) {
    return (connected ? QCoreApplication::translate("HeadphoneFeature", "無法確認耳機已連線，%1檢查")
                      : QCoreApplication::translate("HeadphoneFeature", "無法確認耳機已中斷連線，%1檢查"))
        .arg(words.goToBluetoothSettings);
}

HeadphoneFeature::HeadphoneFeature(BackendFactory backend, std::shared_ptr<UserDefaults> defaults,
                                   const SystemWords& words, SystemLog& log, QObject* parent)
    : QObject(parent), backend_(std::move(backend)), defaults_(std::move(defaults)), words_(words),
      log_(log) {}

std::unique_ptr<HeadphoneSwitchController> HeadphoneFeature::makeController() const {
    return std::make_unique<HeadphoneSwitchController>(
        backend_(), std::make_shared<HeadphoneSelectionStore>(defaults_), words_);
}

std::optional<QString> HeadphoneFeature::selectedId() const {
    if (!defaults_)
        return std::nullopt;
    return HeadphoneSelectionStore(defaults_).id();
}

void HeadphoneFeature::refresh() {
    assertMainThread("HeadphoneFeature::refresh");
    // No headphone access while a request runs.
    if (busy_ || !backend_) {
        Q_EMIT changed();
        return;
    }
    read();
}

// The panel shows what it had until the read has ended; a read that a newer one or a request
// overtook is dropped.
QCoro::Task<> HeadphoneFeature::read() {
    const Lifetime::Token alive = lifetime_.token();
    const std::uint64_t read = ++access_;
    std::unique_ptr<HeadphoneSwitchController> controller;
    try {
        controller = makeController();
    } catch (...) {
        headphones_.clear();
        error_ = readError(words_);
        log_.write(QStringLiteral("Zorvik Bluetooth read: %@"), currentExceptionText());
        Q_EMIT changed();
        co_return;
    }
    QList<PairedHeadphone> headphones;
    std::optional<QString> readFailure;
    try {
        headphones = co_await controller->pairedHeadphones();
    } catch (const Failure& failure) {
        readFailure = failure.description();
    }
    if (!alive || read != access_)
        co_return;
    headphones_ = headphones;
    if (readFailure) {
        error_ = readError(words_);
        log_.write(QStringLiteral("Zorvik Bluetooth read: %@"), *readFailure);
    }
    // An empty list without Bluetooth says so, instead of an empty picker.
    if (!controller->hasBluetooth()) {
        error_ = translated("HeadphoneFeature", bluetoothUnavailableError);
        Q_EMIT changed();
        co_return;
    }
    if (error_ == translated("HeadphoneFeature", bluetoothUnavailableError))
        error_.reset();
    const HeadphoneStatus status = co_await controller->refresh();
    if (!alive || read != access_)
        co_return;
    status_ = status;
    // A read that works leaves an earlier failure shown: only a new choice or request clears it.
    if (const std::optional<QString>& error = controller->error()) {
        error_ = translated("HeadphoneFeature", statusError);
        log_.write(QStringLiteral("Zorvik Bluetooth status: %@"), *error);
    }
    Q_EMIT changed();
}

void HeadphoneFeature::select(const QString& id) {
    assertMainThread("HeadphoneFeature::select");
    if (busy_ || !backend_)
        return;
    runSelect(id);
}

QCoro::Task<> HeadphoneFeature::runSelect(QString id) {
    const Lifetime::Token alive = lifetime_.token();
    const std::uint64_t access = ++access_;
    const std::unique_ptr<HeadphoneSwitchController> controller = makeController();
    const bool selected = co_await controller->select(id);
    if (!alive || access != access_)
        co_return;
    if (selected) {
        error_.reset();
        status_ = controller->status();
    } else {
        error_ = selectionError(words_);
        if (const std::optional<QString>& error = controller->error())
            log_.write(QStringLiteral("Zorvik Bluetooth selection: %@"), *error);
    }
    refresh();
}

void HeadphoneFeature::setConnected(bool connected) {
    assertMainThread("HeadphoneFeature::setConnected");
    if (busy_ || !backend_)
        return;
    if (status_ != HeadphoneStatus::connected && status_ != HeadphoneStatus::disconnected)
        return;
    busy_ = true;
    // A read still under way would overwrite what the request finds.
    ++access_;
    error_.reset();
    // The panel shows the request running, with the headphone controls disabled.
    Q_EMIT changed();
    runRequest(connected);
}

// A connect or disconnect waits for the device (seconds, at worst the backend's bound); the
// controller lives in the task.
QCoro::Task<> HeadphoneFeature::runRequest(bool connected) {
    const Lifetime::Token alive = lifetime_.token();
    bool ok = false;
    std::optional<QString> error;
    try {
        const std::unique_ptr<HeadphoneSwitchController> controller = makeController();
        ok = co_await controller->setConnected(connected);
        error = controller->error();
    } catch (...) {
        // Not even started: the request still ends here, or the headphones stay busy for good.
        ok = false;
        error = currentExceptionText();
    }
    if (!alive)
        co_return;
    busy_ = false;
    if (ok)
        error_.reset();
    else
        error_ = requestError(words_, connected);
    if (error)
        log_.write(QStringLiteral("Zorvik Bluetooth ") +
                       (connected ? QStringLiteral("connect") : QStringLiteral("disconnect")) +
                       QStringLiteral(": %@"),
                   *error);
    refresh();
}

} // namespace zorvik
