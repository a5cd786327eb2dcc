// SPDX-License-Identifier: GPL-3.0-or-later
#include "AwaitTask.h"
#include "core/LowPowerFailure.h"
#include "core/LowPowerModeController.h"

#include <QList>
#include <QTest>

#include <coroutine>
#include <utility>

using namespace zorvik;
using zorvik::testing::awaited;

namespace {
// Keeps a read waiting, as a busy service, until the test lets it go on.
struct Gate {
    // While true, pass() suspends its caller; it must be set before the read starts, since a read
    // already past the gate is not held.
    bool closed = false;
    // Holds only one suspended read: a second read waiting at a closed gate would replace the
    // first handle.
    std::coroutine_handle<> waiting;

    // The awaiter refers to the gate: QCoro's tasks may copy what they await.
    auto pass() {
        struct Awaiter {
            Gate* gate;
            // Not ready while closed, so the coroutine suspends and await_suspend stores its
            // handle for open() to resume.
            bool await_ready() const noexcept { return !gate->closed; }
            void await_suspend(std::coroutine_handle<> handle) const { gate->waiting = handle; }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }
    void open() {
        // The gate opens first, so a resumed read that reaches pass() again goes straight through;
        // exchange empties the slot, so a handle is resumed at most once, and open() with nothing
        // waiting only reopens.
        closed = false;
        if (std::coroutine_handle<> handle = std::exchange(waiting, nullptr))
            handle.resume();
    }
};

// Serves the scripted reads in order (nullopt = that read fails) and records switch requests. A
// read that waits at the gate touches only the test's script once it goes on: the backend may be
// gone by then.
struct ScriptedLowPower final : LowPowerBackend {
    QList<std::optional<LowPowerSnapshot>>* reads;
    Gate* gate = nullptr;
    bool setSucceeds = true;
    int sets = 0;

    QCoro::Task<LowPowerSnapshot> read() override {
        // Taken before the suspension, so once resumed the read reaches the script through this
        // local and never through the backend's members.
        QList<std::optional<LowPowerSnapshot>>* script = reads;
        if (gate)
            co_await gate->pass();
        // An exhausted script reads as a failure; takeFirst consumes each entry, so the script's
        // remaining size shows how many reads ran.
        const auto next = script->isEmpty() ? std::nullopt : script->takeFirst();
        if (!next)
            throw LowPowerFailure(QStringLiteral("目前電源來源不明"));
        co_return *next;
    }
    QCoro::Task<> set(bool, LowPowerSource) override {
        // Counted before the refusal, so refused switches are counted too.
        ++sets;
        if (!setSucceeds)
            throw LowPowerFailure(QStringLiteral("切換需要管理員授權；目前尚未安裝或核准權限元件"));
        co_return;
    }
};

// Each snapshot pairs a power source with the low-power flag.
const LowPowerSnapshot batteryOff{LowPowerSource::battery, false};
const LowPowerSnapshot batteryOn{LowPowerSource::battery, true};
const LowPowerSnapshot chargerOn{LowPowerSource::charger, true};
} // namespace

class TestLowPowerModeController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The first scripted read fails and the second succeeds: the failed refresh yields no snapshot
    // and sets lastError to the controller's prefix plus the backend's message, and the next
    // refresh returns the snapshot and clears that error.
    void refresh() {
        QList<std::optional<LowPowerSnapshot>> reads{std::nullopt, batteryOn};
        auto backend = std::make_unique<ScriptedLowPower>();
        backend->reads = &reads;
        LowPowerModeController controller(std::move(backend));
        QVERIFY(!awaited(controller.refresh()));
        QCOMPARE(controller.lastError(),
                 std::optional<QString>(QStringLiteral("無法讀取低耗電模式：目前電源來源不明")));
        QCOMPARE(awaited(controller.refresh()), std::optional<LowPowerSnapshot>(batteryOn));
        QVERIFY(!controller.lastError());
    }

    // In each row the first read is the state before the switch and the next is the state read
    // back after it; snapshot is what the controller holds at the end, and error is its lastError
    // or empty.
    void toggle_data() {
        QTest::addColumn<QList<std::optional<LowPowerSnapshot>>>("reads");
        QTest::addColumn<bool>("setSucceeds");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("error");
        QTest::addColumn<std::optional<LowPowerSnapshot>>("snapshot");

        using Reads = QList<std::optional<LowPowerSnapshot>>;
        QTest::newRow("flipped") << Reads{batteryOff, batteryOn} << true << true << ""
                                 << std::optional(batteryOn);
        QTest::newRow("read back unchanged")
            << Reads{batteryOff, batteryOff, batteryOff} << true << false
            << "無法切換低耗電模式：低耗電模式或電源來源與要求不符；請到系統設定確認"
            << std::optional(batteryOff);
        QTest::newRow("source changed meanwhile")
            << Reads{batteryOff, chargerOn, chargerOn} << true << false
            << "無法切換低耗電模式：低耗電模式或電源來源與要求不符；請到系統設定確認"
            << std::optional(chargerOn);
        // set throws here, and the error carries the backend's refusal message after the
        // controller's toggle prefix.
        QTest::newRow("switch refused")
            << Reads{batteryOff, batteryOff} << false << false
            << "無法切換低耗電模式：切換需要管理員授權；目前尚未安裝或核准權限元件"
            << std::optional(batteryOff);
        // With an empty script the first read already throws, so no snapshot is ever held.
        QTest::newRow("every read fails")
            << Reads{} << true << false << "無法切換低耗電模式：目前電源來源不明"
            << std::optional<LowPowerSnapshot>();
    }

    void toggle() {
        QFETCH(QList<std::optional<LowPowerSnapshot>>, reads);
        QFETCH(bool, setSucceeds);
        QFETCH(bool, result);
        QFETCH(QString, error);
        QFETCH(std::optional<LowPowerSnapshot>, snapshot);
        auto backend = std::make_unique<ScriptedLowPower>();
        backend->reads = &reads;
        backend->setSucceeds = setSucceeds;
        LowPowerModeController controller(std::move(backend));
        QCOMPARE(awaited(controller.toggle()), result);
        // value_or maps no error to an empty string, matching the empty error column.
        QCOMPARE(controller.lastError().value_or(QString()), error);
        QCOMPARE(controller.snapshot(), snapshot);
    }

    // The controller goes while its read waits: the read ends later without touching it.
    void destroyedWhileReading_data() {
        QTest::addColumn<bool>("toggling");
        QTest::newRow("refresh") << false;
        QTest::newRow("toggle") << true;
    }

    void destroyedWhileReading() {
        QFETCH(bool, toggling);
        QList<std::optional<LowPowerSnapshot>> reads{batteryOff, batteryOn};
        Gate gate;
        // Closed before any call, so the controller's first read suspends at the gate.
        gate.closed = true;
        auto backend = std::make_unique<ScriptedLowPower>();
        backend->reads = &reads;
        backend->gate = &gate;
        auto controller = std::make_unique<LowPowerModeController>(std::move(backend));
        if (toggling) {
            QCoro::Task<bool> toggle = controller->toggle();
            // The controller owns the backend it was given, so both are destroyed while the read
            // is suspended.
            controller.reset();
            gate.open();
            QVERIFY(!awaited(std::move(toggle)));
        } else {
            QCoro::Task<std::optional<LowPowerSnapshot>> refresh = controller->refresh();
            controller.reset();
            gate.open();
            QCOMPARE(awaited(std::move(refresh)), std::nullopt);
        }
        // One entry consumed: the suspended read finished, and the task read nothing further once
        // its controller was gone.
        QCOMPARE(reads.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestLowPowerModeController)
#include "tst_LowPowerModeController.moc"
