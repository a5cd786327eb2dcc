// SPDX-License-Identifier: GPL-3.0-or-later
#include "AwaitTask.h"
#include "StoreFixture.h"
#include "core/StateStore.h"

#include <QTest>

using namespace zorvik;
using namespace std::chrono_literals;
using zorvik::testing::FakeClock;

namespace {
struct Fixture : zorvik::testing::StoreParts {
    std::unique_ptr<StateStore> owned = makeStore();
    StateStore& store = *owned;
};
} // namespace

class TestStateStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void togglingTwiceTakesAndReleasesOneHold_data() {
        QTest::addColumn<PowerMode>("mode");
        QTest::newRow("keepScreenOn") << PowerMode::keepScreenOn;
        QTest::newRow("keepWorking") << PowerMode::keepWorking;
    }

    void togglingTwiceTakesAndReleasesOneHold() {
        QFETCH(PowerMode, mode);
        Fixture f;
        QVERIFY(zorvik::testing::awaited(f.store.toggle(mode)));
        QVERIFY(f.store.isEnabled(mode));
        QVERIFY(f.store.isManualPowerEnabled(mode));
        QCOMPARE(f.backend.held.size(), 1);
        QVERIFY(zorvik::testing::awaited(f.store.toggle(mode)));
        QVERIFY(!f.store.isEnabled(mode));
        QVERIFY(!f.store.isManualPowerEnabled(mode));
        QCOMPARE(f.backend.calls.size(), 2);
        QVERIFY(!f.store.lastError());
    }

    void keepWorkingBesidePrivacyClaimSwitchesManualOn() {
        Fixture f;
        zorvik::testing::awaited(f.power->setPrivacyBreakClaim(true));
        QVERIFY(f.store.isEnabled(PowerMode::keepWorking));
        QVERIFY(!f.store.isManualPowerEnabled(PowerMode::keepWorking));
        QVERIFY(zorvik::testing::awaited(f.store.toggle(PowerMode::keepWorking)));
        QVERIFY(f.store.isManualPowerEnabled(PowerMode::keepWorking));
        QVERIFY(f.power->hasPrivacyBreakClaim());
    }

    void screenToggleTakesOverModeClaims() {
        Fixture f;
        zorvik::testing::awaited(f.power->setCafeClaim(PowerMode::keepScreenOn, true));
        zorvik::testing::awaited(f.power->setPresentationClaim(true));
        QVERIFY(f.store.hasCafePowerClaim(PowerMode::keepScreenOn));
        QVERIFY(zorvik::testing::awaited(f.store.toggle(PowerMode::keepScreenOn)));
        QVERIFY(!f.store.hasCafePowerClaim(PowerMode::keepScreenOn));
        QVERIFY(!f.power->isPresentationRequested());
        QVERIFY(f.store.isManualPowerEnabled(PowerMode::keepScreenOn));
        QCOMPARE(f.backend.held.size(), 1);
    }

    void failureLandsInLastErrorAndSuccessClearsIt_data() {
        QTest::addColumn<PowerMode>("mode");
        QTest::addColumn<QString>("message");
        QTest::newRow("keepWorking") << PowerMode::keepWorking
                                     << QStringLiteral("Keep Working: 啟用電源狀態失敗（IOKit -536870211）");
        QTest::newRow("keepScreenOn")
            << PowerMode::keepScreenOn
            << QStringLiteral("Keep Screen On: 啟用電源狀態失敗（IOKit -536870211）");
    }

    void failureLandsInLastErrorAndSuccessClearsIt() {
        QFETCH(PowerMode, mode);
        QFETCH(QString, message);
        Fixture f;
        f.backend.failAcquire = -536870211;
        QVERIFY(!zorvik::testing::awaited(f.store.toggle(mode)));
        QCOMPARE(f.store.lastError(), std::optional<QString>(message));
        QVERIFY(!f.store.isEnabled(mode));
        f.backend.failAcquire.reset();
        QVERIFY(zorvik::testing::awaited(f.store.toggle(mode)));
        QVERIFY(!f.store.lastError());
        QVERIFY(f.store.isManualPowerEnabled(mode));
    }

    void failedScreenTakeoverKeepsStepsAlreadyDone() {
        Fixture f;
        zorvik::testing::awaited(f.power->setCafeClaim(PowerMode::keepScreenOn, true));
        f.backend.failAcquire = 7;
        QVERIFY(!zorvik::testing::awaited(f.store.toggle(PowerMode::keepScreenOn)));
        // The cafe claim was already given up before the manual acquire failed.
        QVERIFY(!f.store.hasCafePowerClaim(PowerMode::keepScreenOn));
        QVERIFY(!f.store.isEnabled(PowerMode::keepScreenOn));
        QVERIFY(f.store.lastError()->startsWith(QStringLiteral("Keep Screen On: ")));
    }

    void lostHoldLeavesItsReasonUntilItIsBack_data() {
        QTest::addColumn<PowerMode>("mode");
        QTest::newRow("keepScreenOn") << PowerMode::keepScreenOn;
        QTest::newRow("keepWorking") << PowerMode::keepWorking;
    }

    // The switch reads off while the hold is lost and lastError says why, as after a failed toggle;
    // once the hold is back the switch reads on and the message is gone. The handler hears both.
    void lostHoldLeavesItsReasonUntilItIsBack() {
        QFETCH(PowerMode, mode);
        Fixture f;
        int changes = 0;
        f.store.setHoldsChangedHandler([&] { ++changes; });
        QVERIFY(zorvik::testing::awaited(f.store.toggle(mode)));
        const QString failure = QStringLiteral("啟用電源狀態失敗（D-Bus inhibit service "
                                               "org.freedesktop.DBus.Error.ServiceUnknown）");

        f.backend.lose(1, failure);
        QCOMPARE(changes, 1);
        QVERIFY(!f.store.isEnabled(mode));
        QVERIFY(!f.store.isManualPowerEnabled(mode));
        QCOMPARE(f.store.lastError(), std::optional<QString>(title(mode) + QStringLiteral(": ") + failure));

        f.backend.regain(1);
        QCOMPARE(changes, 2);
        QVERIFY(f.store.isManualPowerEnabled(mode));
        QVERIFY(!f.store.lastError());
    }

    // A hold coming back clears only its own message, not a newer failure.
    void heldAgainKeepsANewerError() {
        Fixture f;
        QVERIFY(zorvik::testing::awaited(f.store.toggle(PowerMode::keepScreenOn)));
        f.backend.lose(1, QStringLiteral("gone"));
        f.backend.failAcquire = 7;
        QVERIFY(!zorvik::testing::awaited(f.store.toggle(PowerMode::keepWorking)));
        const auto newer = f.store.lastError();
        f.backend.regain(1);
        QCOMPARE(f.store.lastError(), newer);
        QVERIFY(f.store.isManualPowerEnabled(PowerMode::keepScreenOn));
    }

    // The user's switch reads off after a loss, so flipping it means on: a new hold replaces the lost.
    void toggleAfterALossSwitchesOnAgain() {
        Fixture f;
        QVERIFY(zorvik::testing::awaited(f.store.toggle(PowerMode::keepWorking)));
        f.backend.lose(1, QStringLiteral("gone"));
        QVERIFY(zorvik::testing::awaited(f.store.toggle(PowerMode::keepWorking)));
        QVERIFY(f.store.isManualPowerEnabled(PowerMode::keepWorking));
        QCOMPARE(f.backend.held, QSet<AssertionId>{2});
        QVERIFY(!f.store.lastError());
    }

    // The manager is shared and may outlive a store: a store that is gone hears nothing.
    void storeGoneIsNotTold() {
        Fixture f;
        {
            const std::unique_ptr<StateStore> owned = f.makeStore();
            StateStore& other = *owned;
            other.setHoldsChangedHandler([] { QFAIL("a destroyed store was told"); });
            QVERIFY(zorvik::testing::awaited(other.toggle(PowerMode::keepWorking)));
        }
        f.backend.lose(1, QStringLiteral("gone"));
        QVERIFY(!f.power->isActive(PowerMode::keepWorking));
    }

    // Commands that arrive while one is suspended (a slow service) wait their turn and run in the
    // order they came, each on the state the one before it left; every one of them answers. The
    // switch reads "on" only once its hold is held.
    void commandsRunOneAtATimeInArrivalOrder() {
        Fixture f;
        f.backend.answerAfter = 20ms;
        QCoro::Task<bool> first = f.store.toggle(PowerMode::keepWorking);
        QCoro::Task<bool> second = f.store.toggle(PowerMode::keepScreenOn);
        QCoro::Task<bool> third = f.store.toggle(PowerMode::keepWorking);
        QVERIFY(!f.store.isEnabled(PowerMode::keepWorking));
        QVERIFY(zorvik::testing::awaited(std::move(third)));
        QVERIFY(zorvik::testing::awaited(std::move(first)));
        QVERIFY(zorvik::testing::awaited(std::move(second)));
        const QList<std::pair<QString, AssertionId>> calls{{QStringLiteral("acquire:keepWorking"), 1},
                                                           {QStringLiteral("acquire:keepScreenOn"), 2},
                                                           {QStringLiteral("release"), 1}};
        QCOMPARE(f.backend.calls, calls);
        QVERIFY(!f.store.isEnabled(PowerMode::keepWorking));
        QVERIFY(f.store.isManualPowerEnabled(PowerMode::keepScreenOn));
        f.backend.answerAfter = 0ms; // the manager's last releases answer before the test ends
    }

    // The periodic tick never piles up: one that comes while the previous one still waits is
    // skipped.
    void cafeTickIsSkippedWhileThePreviousOneRuns() {
        Fixture f;
        f.backend.answerAfter = 20ms;
        QCoro::Task<bool> toggle = f.store.toggle(PowerMode::keepWorking);
        QCoro::Task<bool> tick = f.store.updateCafeWork();
        QVERIFY(!zorvik::testing::awaited(f.store.updateCafeWork()));
        QVERIFY(zorvik::testing::awaited(std::move(tick)));
        QVERIFY(zorvik::testing::awaited(std::move(toggle)));
        QVERIFY(zorvik::testing::awaited(f.store.updateCafeWork()));
        f.backend.answerAfter = 0ms;
    }

    // The user quits while a command waits for its service and another waits for its turn: both
    // end with false and touch nothing of the store that is gone; the second never runs.
    void storeGoneWhileCommandsWait() {
        Fixture f;
        f.backend.answerAfter = 20ms;
        std::unique_ptr<StateStore> store = f.makeStore();
        QCoro::Task<bool> running = store->toggle(PowerMode::keepWorking);
        QCoro::Task<bool> waiting = store->toggle(PowerMode::keepScreenOn);
        store.reset();
        QVERIFY(!zorvik::testing::awaited(std::move(waiting)));
        QVERIFY(!zorvik::testing::awaited(std::move(running)));
        const QList<std::pair<QString, AssertionId>> calls{{QStringLiteral("acquire:keepWorking"), 1}};
        QCOMPARE(f.backend.calls, calls);
        f.backend.answerAfter = 0ms;
    }

    void noCafeClaimsWithoutCafeMode() {
        Fixture f;
        QVERIFY(zorvik::testing::awaited(f.store.toggle(PowerMode::keepWorking)));
        QVERIFY(!f.store.hasCafePowerClaim(PowerMode::keepScreenOn));
        QVERIFY(!f.store.hasCafePowerClaim(PowerMode::keepWorking));
    }

    void givenClockDrivesBothClocks() {
        Fixture f;
        const std::unique_ptr<StateStore> store = f.makeStore(ProductCapabilities::internalResearch());
        QCOMPARE(store->clock(), FakeClock::origin);
        QCOMPARE(store->cafeClock(), FakeClock::origin);
        f.now += 27.5;
        QCOMPARE(store->cafeClock(), FakeClock::origin + 27.5);
        QCOMPARE(store->capabilities(), ProductCapabilities::internalResearch());
    }

    void eachClockDrivesItsOwnTime() {
        Fixture f;
        const std::unique_ptr<StateStore> store =
            f.makeStore(ProductCapabilities::free(),
                        WorkModeClocks(Clock([] { return 3.0; }), Clock([] { return 7.0; })));
        QCOMPARE(store->clock(), 3.0);
        QCOMPARE(store->cafeClock(), 7.0);
    }
};

QTEST_GUILESS_MAIN(TestStateStore)
#include "tst_StateStore.moc"
