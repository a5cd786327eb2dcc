// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/HeadphoneBackend.h"
#include "core/HeadphoneSwitchController.h"
#include "core/HeadphoneTypes.h"
#include "core/Lifetime.h"
#include "core/SystemLog.h"
#include "core/SystemWords.h"
#include "core/UserDefaults.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace zorvik {

// The headphone switch as the panel shows it: the paired headphones, the chosen device's state, the
// last failure in the user's words (the details go to the log) and whether a connect or disconnect
// runs. Every operation is a task on the main thread over a controller made for it; changed() is
// emitted when an operation has ended (or found nothing to do), and the panel then reads it again.
// Main thread only.
class HeadphoneFeature final : public QObject {
    Q_OBJECT

public:
    // A new backend for every operation; nothing is kept between them.
    using BackendFactory = std::function<std::unique_ptr<HeadphoneBackend>()>;

    // In their source form; error() holds them in the user's language.
    static inline const QString statusError =
        QStringLiteral(QT_TRANSLATE_NOOP("HeadphoneFeature", "無法確認所選耳機的連線狀態"));
    static inline const QString bluetoothUnavailableError =
        QStringLiteral(QT_TRANSLATE_NOOP("HeadphoneFeature", "這台電腦目前沒有可用的藍牙，無法切換耳機"));
    // The texts that send the user to this system's Bluetooth settings.
    static QString readError(const SystemWords& words);
    static QString selectionError(const SystemWords& words);
    // "無法確認耳機已連線…" or "無法確認耳機已中斷連線…".
    static QString requestError(const SystemWords& words, bool connected);

    // Without a backend factory the operations do nothing but say so with changed().
    HeadphoneFeature(BackendFactory backend, std::shared_ptr<UserDefaults> defaults, const SystemWords& words,
                     SystemLog& log, QObject* parent = nullptr);

    QList<PairedHeadphone> headphones() const { return headphones_; }
    HeadphoneStatus status() const { return status_; }
    std::optional<QString> error() const { return error_; }
    // A connect or disconnect request is running: no other headphone access until it ends.
    bool busy() const { return busy_; }
    // The stored choice, read afresh.
    std::optional<QString> selectedId() const;

    // Reads the paired headphones and the chosen one's state, unless a request runs.
    void refresh();
    // Chooses one of the paired headphones, then reads again.
    void select(const QString& id);
    // Asks for a connection (true) or a disconnection of the chosen headphones; the state must be
    // known (connected or disconnected) first.
    void setConnected(bool connected);

Q_SIGNALS:
    void changed();

private:
    std::unique_ptr<HeadphoneSwitchController> makeController() const;
    QCoro::Task<> read();
    QCoro::Task<> runSelect(QString id);
    QCoro::Task<> runRequest(bool connected);

    BackendFactory backend_;
    std::shared_ptr<UserDefaults> defaults_;
    const SystemWords& words_;
    SystemLog& log_;
    QList<PairedHeadphone> headphones_;
    HeadphoneStatus status_ = HeadphoneStatus::noSelection;
    std::optional<QString> error_;
    bool busy_ = false;
    // Counts reads, choices and requests: a read's result is kept only if nothing newer began
    // meanwhile.
    std::uint64_t access_ = 0;
    Lifetime lifetime_;
};

} // namespace zorvik
