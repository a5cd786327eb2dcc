// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CapturingSystemLog.h"
#include "FakeHeadphoneBackend.h"
#include "core/InMemoryUserDefaults.h"
#include "core/LaunchAtLoginController.h"
#include "core/OddlarkController.h"
#include "shell/AppDelegate.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QDateTime>
#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QThread>

#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>

namespace zorvik::testing {

// A login-item service the test scripts; register and unregister succeed unless told otherwise.
class FakeLoginItemService final : public LaunchAtLoginService {
public:
    // Shared through a shared_ptr so the test keeps it after the controller takes ownership of the
    // service; each service method locks the mutex before touching the fields.
    struct State {
        std::mutex mutex;
        LaunchAtLoginStatus status = LaunchAtLoginStatus::notRegistered;
        // While set, registerItem throws a copy of it and leaves status as it was.
        std::optional<LaunchAtLoginFailure> registerFailure;
        // Counts every unregisterItem call, including ones made while already notRegistered.
        int unregisterCalls = 0;
    };
    explicit FakeLoginItemService(std::shared_ptr<State> state) : state_(std::move(state)) {}
    LaunchAtLoginStatus status() const override {
        std::lock_guard lock(state_->mutex);
        return state_->status;
    }
    void registerItem() override {
        std::lock_guard lock(state_->mutex);
        if (state_->registerFailure)
            throw *state_->registerFailure;
        state_->status = LaunchAtLoginStatus::enabled;
    }
    void unregisterItem() override {
        std::lock_guard lock(state_->mutex);
        ++state_->unregisterCalls;
        state_->status = LaunchAtLoginStatus::notRegistered;
    }

private:
    std::shared_ptr<State> state_;
};

// Always allows persistent registration, so the login controller is never refused on eligibility.
class FixedEligibility final : public LaunchAtLoginEligibility {
public:
    bool allowsPersistentRegistration() const override { return true; }
};

// Answers every feed request with `body` (a valid document by default).
class FakeFeedTransport final : public OddlarkHTTPClient {
public:
    QByteArray body;
    int requests = 0;
    // Ignores the request and answers status 200 with whatever body holds at that moment;
    // assigning body between requests changes the next answer.
    QCoro::Task<OddlarkHTTPResponse> data(OddlarkHTTPRequest) override {
        ++requests;
        co_return OddlarkHTTPResponse{200, body, false};
    }
};

// A headphone backend over FakeHeadphoneBackend whose connect or disconnect request can be held
// (its task waits) until the test opens the gate.
class HeldHeadphoneBackend final : public HeadphoneBackend {
public:
    // The promise is started at construction, so its future stays pending until open() finishes
    // it; one Gate is shared by every backend a FakeShellFeatures makes.
    struct Gate {
        Gate() { promise.start(); }
        bool hold = false;
        int entered = 0; // requests that reached the gate while it held
        // A request that ran on another thread than the main one.
        bool offMainThread = false;
        QPromise<void> promise;
        bool opened = false;
        void open() {
            // The exchange makes a second open() a no-op, so the promise is finished only once.
            if (!std::exchange(opened, true))
                promise.finish();
        }
    };
    HeldHeadphoneBackend(std::shared_ptr<FakeHeadphoneBackend::State> state, std::shared_ptr<Gate> gate)
        : fake_(std::move(state)), gate_(std::move(gate)) {}
    // Listing, the Bluetooth check and the read-back go straight to the wrapped fake; only
    // requestConnection can be held.
    QCoro::Task<QList<PairedHeadphone>> pairedHeadphones() override { return fake_.pairedHeadphones(); }
    bool hasBluetooth() const override { return fake_.hasBluetooth(); }
    QCoro::Task<> requestConnection(QString id, bool connected) override {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            gate_->offMainThread = true;
        // The gate is checked once, on entry: a request made after open() never waits, and setting
        // hold later does not stop a request already past this point.
        if (gate_->hold && !gate_->opened) {
            ++gate_->entered;
            // The local copy keeps the Gate, and so the promise behind the awaited future, alive
            // while this task is suspended.
            const std::shared_ptr<Gate> gate = gate_;
            QFuture<void> opened = gate->promise.future();
            co_await opened;
        }
        // After the gate, the wrapped fake records the request and, if requests take effect, flips
        // the device's connected flag.
        co_await fake_.requestConnection(std::move(id), connected);
    }
    QCoro::Task<std::optional<PairedHeadphone>> readBackAfterRequest(QString id, bool connected) override {
        return fake_.readBackAfterRequest(std::move(id), connected);
    }

private:
    FakeHeadphoneBackend fake_;
    std::shared_ptr<Gate> gate_;
};

// The feed, login item and headphones of a shell, all on fakes the test reaches through here.
struct FakeShellFeatures {
    // The clock handed to the feed controller and its read-state store always returns this
    // instant; entries built by feedDocument carry a later published_at.
    static inline const QDateTime now = QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);

    // All fakes are held by shared_ptr so a test keeps reaching them after make() has moved the
    // controllers into a ShellFeatures; the same defaults back the feed cache, the read state and
    // the login settings.
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<FakeHeadphoneBackend::State> headphones = std::make_shared<FakeHeadphoneBackend::State>();
    std::shared_ptr<HeldHeadphoneBackend::Gate> gate = std::make_shared<HeldHeadphoneBackend::Gate>();
    std::shared_ptr<FakeLoginItemService::State> loginItem = std::make_shared<FakeLoginItemService::State>();
    std::shared_ptr<FakeFeedTransport> feed = std::make_shared<FakeFeedTransport>();
    std::shared_ptr<CapturingSystemLog> feedLog = std::make_shared<CapturingSystemLog>();
    // How many of the next headphone backends cannot be made (their factory throws).
    std::shared_ptr<int> headphoneBackendFailures = std::make_shared<int>(0);

    // A feed document with one entry per id, each published after the read state began.
    static QByteArray feedDocument(const QStringList& ids) {
        // Each id yields one entry with id, title, url and published_at, in the order given; an
        // empty list yields an empty entries array.
        QJsonArray entries;
        for (const QString& id : ids)
            entries.append(
                QJsonObject{{QStringLiteral("id"), id},
                            {QStringLiteral("title"), QStringLiteral("標題 ") + id},
                            {QStringLiteral("url"), QStringLiteral("https://zorvik.example/") + id},
                            {QStringLiteral("published_at"), QStringLiteral("2024-06-02T00:00:00Z")}});
        // Serialised compactly, as a transport body, with version 2 at the root.
        return QJsonDocument(
                   QJsonObject{{QStringLiteral("version"), 2},
                               {QStringLiteral("updated_at"), QStringLiteral("2024-06-02T00:00:00Z")},
                               {QStringLiteral("entries"), entries}})
            .toJson(QJsonDocument::Compact);
    }

    // May be called more than once: each call builds fresh controllers over the same shared fakes
    // and defaults, so stored values and device state carry over from one shell to the next.
    ShellFeatures make() {
        const auto clock = [] { return now; };
        return ShellFeatures{
            std::make_unique<OddlarkController>(
                OddlarkClient(QUrl(QStringLiteral("https://zorvik.example/oddlark.json")), feed),
                std::make_unique<OddlarkCacheStore>(defaults, QStringLiteral("zorvik.oddlark.cache")),
                std::make_unique<OddlarkReadStateStore>(defaults, QStringLiteral("zorvik.oddlark.readState"),
                                                        clock),
                feedLog, clock),
            std::make_unique<LaunchAtLoginController>(
                defaults, std::make_unique<FakeLoginItemService>(loginItem),
                std::make_unique<FixedEligibility>(), QStringLiteral("zorvik.launchAtLogin.enabled"),
                QStringLiteral("zorvik.launchAtLogin.hasLaunched"), SystemWords::macOS()),
            [state = headphones, gate = gate, failures = headphoneBackendFailures] {
                // With the counter at 2, the first two backend requests throw and decrement it to
                // 0, and the third returns a backend; the counter is shared, so a test can raise
                // it again later.
                if (*failures > 0) {
                    --*failures;
                    throw std::runtime_error("no Bluetooth backend");
                }
                return std::make_unique<HeldHeadphoneBackend>(state, gate);
            },
            defaults};
    }
};

} // namespace zorvik::testing
