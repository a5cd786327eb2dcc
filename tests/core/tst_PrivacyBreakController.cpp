// SPDX-License-Identifier: GPL-3.0-or-later
// The privacy break over the real power manager with a fake keep-awake backend and a fake screen
// backend whose lock requests the test completes by hand.

#include "AwaitTask.h"
#include "StoreFixture.h"

#include "core/PowerAssertionManager.h"
#include "core/PowerFailure.h"
#include "core/PrivacyBreakController.h"
#include "core/PrivacySessionReturnState.h"

#include <QTest>

#include <exception>
#include <memory>
#include <stdexcept>

using namespace zorvik;
using zorvik::testing::FakePrivacyScreenBackend;

namespace {

// Each expected notice is compared verbatim with lastError() or with the lines end() returns, so a
// wording change in the controller has to be made here too.
const QString requestStillRunning = QStringLiteral("鎖定要求仍在處理中，Zorvik 不會重複送出");
const QString breakNotUndone = QStringLiteral("「暫時離開」仍有尚未還原的狀態，請先結束或重試還原");
const QString lateSuccess =
    QStringLiteral("Zorvik 已結束這次「暫時離開」，但先前送出的鎖定要求可能仍已完成，請確認 Mac 是否已鎖定");
const QString lateFailure = QStringLiteral("Zorvik 已結束這次「暫時離開」，但無法確認鎖定要求的結果");
const QString endedWhileRequesting =
    QStringLiteral("Zorvik 已結束暫時電源狀態，鎖定要求仍在有界時間內完成，結果可能無法確認");
const QString shortcutMissing =
    QStringLiteral("找不到唯一的 Zorvik Privacy Break Lock 捷徑，請確認只保留一個同名捷徑，而且裡面只有 "
                   "Apple 的「鎖定螢幕」動作");

// These are built through PowerFailure::description() and not copied as text, so the expected
// lines follow the failure's own formatting. The acquire code 5 matches the failAcquire value the
// tests set on the fake backend. The release code must match what the fake reports when a release
// is refused.
const QString releaseFailure = PowerFailure(PowerFailure::releaseOperation, -536870199).description();
const QString acquireFailure = PowerFailure(PowerFailure::acquireOperation, 5).description();

// The user's manual display claim, a privacy break controller over one power manager, and the
// screen backend's requests.
struct Fixture : zorvik::testing::ModeParts {
    // The controller is held by unique_ptr so a test can destroy it while its begin() task is
    // still pending. The screen backend shares `screen` with the fixture, which lets each test
    // complete or fail the lock request by hand.
    std::unique_ptr<PrivacyBreakController> controller = std::make_unique<PrivacyBreakController>(
        *power, std::make_unique<FakePrivacyScreenBackend>(screen), SystemWords::macOS());

    // Every test starts with keep-screen-on set. That makes "display=held" the baseline: a break
    // suspends the display claim, and end(true) takes it back.
    Fixture() { zorvik::testing::awaited(power->set(PowerMode::keepScreenOn, true)); }

    PrivacyBreakController& privacy() { return *controller; }

    // The break's state in words, plus whether the user's display claim is held right now.
    QString state() const {
        // The four flags are listed in a fixed order, with the display last. For example, after
        // begin() and before the request resolves, the state is "claim suspended requesting
        // display=off". "idle" appears only when none of the four flags is set.
        QStringList words;
        if (controller->hasKeepWorkingClaim())
            words << QStringLiteral("claim");
        if (controller->isDisplaySuspended())
            words << QStringLiteral("suspended");
        if (controller->isRequestInProgress())
            words << QStringLiteral("requesting");
        if (controller->lockRequestCompleted())
            words << QStringLiteral("completed");
        if (words.isEmpty())
            words << QStringLiteral("idle");
        words << (power->hasActiveDisplayClaim() ? QStringLiteral("display=held")
                                                 : QStringLiteral("display=off"));
        return words.join(QLatin1Char(' '));
    }

    // The id of the privacy break's hold (the latest keep-working hold).
    AssertionId privacyHold() const {
        // The call log is searched from the newest entry, so after several breaks the latest
        // acquire:keepWorking hold is found. The result is 0 when no such acquire was logged, so
        // call this only after begin() has taken its claim.
        for (auto it = backend.calls.crbegin(); it != backend.calls.crend(); ++it) {
            if (it->first == QLatin1String("acquire:keepWorking"))
                return it->second;
        }
        return 0;
    }

    // Starts a break whose request the test then completes; the break is left locked.
    void lockedBreak() {
        // The task is created before succeed() so there is a pending request to complete. Awaiting
        // begin() first would wait on a request that nothing finishes. The result is "claim
        // suspended completed display=off".
        QCoro::Task<bool> begin = privacy().begin();
        screen->succeed();
        QVERIFY(zorvik::testing::awaited(std::move(begin)));
    }
};

// Shorthand for the "no error" value of lastError().
std::optional<QString> none() {
    return std::nullopt;
}

} // namespace

// Registered so std::exception_ptr can be a QTest data column in
// aRequestFailingWithAnyExceptionEndsIt_data.
Q_DECLARE_METATYPE(std::exception_ptr)

class PrivacyBreakControllerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Walks the whole path. begin() takes the keep-working claim and suspends the display before
    // the request resolves. A completed request keeps both in place. end(true) releases the
    // break's hold and resumes the display, so only the user's hold stays live (backend.live() ==
    // 1).
    void aCompletedRequestKeepsTheBreakOnUntilItEnds() {
        Fixture f;
        QCoro::Task<bool> begin = f.privacy().begin();
        QCOMPARE(f.state(), QStringLiteral("claim suspended requesting display=off"));
        QCOMPARE(f.screen->requests, 1);

        f.screen->succeed();
        QVERIFY(zorvik::testing::awaited(std::move(begin)));
        QCOMPARE(f.state(), QStringLiteral("claim suspended completed display=off"));
        QCOMPARE(f.privacy().lastError(), none());
        // A completed break still holds state to undo, which is why a new begin() is refused until
        // end() goes through.
        QVERIFY(f.privacy().needsCleanup());

        QCOMPARE(zorvik::testing::awaited(f.privacy().end(true)), QStringList());
        QCOMPARE(f.state(), QStringLiteral("idle display=held"));
        QCOMPARE(f.privacy().lastError(), none());
        QCOMPARE(f.backend.live(), 1);
    }

    // At shutdown the break ends without taking display claims back; releasing everything follows.
    void endingForShutdownLeavesTheDisplayClaimsSuspended() {
        Fixture f;
        f.lockedBreak();
        QCOMPARE(zorvik::testing::awaited(f.privacy().end(false)), QStringList());
        QCOMPARE(f.state(), QStringLiteral("suspended display=off"));
        QCOMPARE(f.privacy().lastError(), none());
    }

    // The second begin() resolves to false at once without sending a second request. Once the
    // first request succeeds, lastError is cleared.
    void aSecondClickWhileTheRequestRunsSendsNothing() {
        Fixture f;
        QCoro::Task<bool> first = f.privacy().begin();
        QVERIFY(!zorvik::testing::awaited(f.privacy().begin()));
        QCOMPARE(f.privacy().lastError(), requestStillRunning);
        QCOMPARE(f.screen->requests, 1);

        f.screen->succeed();
        QVERIFY(zorvik::testing::awaited(std::move(first)));
        QCOMPARE(f.privacy().lastError(), none());
    }

    // A completed break stays on: begin() is refused with breakNotUndone, sends no new request and
    // leaves the state untouched.
    void beginIsRefusedWhileABreakIsOn() {
        Fixture f;
        f.lockedBreak();
        QVERIFY(!zorvik::testing::awaited(f.privacy().begin()));
        QCOMPARE(f.privacy().lastError(), breakNotUndone);
        QCOMPARE(f.screen->requests, 1);
        QCOMPARE(f.state(), QStringLiteral("claim suspended completed display=off"));
    }

    // One row per outcome of a request that finishes after end(true), each with its own notice.
    void aResultAfterTheBreakEndedChangesNothing_data() {
        QTest::addColumn<bool>("lockSucceeds");
        QTest::addColumn<QString>("notice");
        QTest::newRow("request then succeeds") << true << lateSuccess;
        QTest::newRow("request then fails") << false << lateFailure;
    }

    void aResultAfterTheBreakEndedChangesNothing() {
        QFETCH(bool, lockSucceeds);
        QFETCH(QString, notice);
        Fixture f;
        QCoro::Task<bool> begin = f.privacy().begin();

        // end(true) during the request undoes the claim and the display at once and reports
        // endedWhileRequesting. The state still shows "requesting" until the request resolves.
        QCOMPARE(zorvik::testing::awaited(f.privacy().end(true)), QStringList());
        QCOMPARE(f.privacy().lastError(), endedWhileRequesting);
        QCOMPARE(f.state(), QStringLiteral("requesting display=held"));
        // The running request still blocks a new break.
        QVERIFY(!zorvik::testing::awaited(f.privacy().begin()));
        QCOMPARE(f.privacy().lastError(), requestStillRunning);
        QCOMPARE(f.screen->requests, 1);

        // The size of the call log is recorded so the test can show that the late result makes no
        // power calls.
        const qsizetype callsBefore = f.backend.calls.size();
        if (lockSucceeds)
            f.screen->succeed();
        else
            f.screen->fail(shortcutMissing);
        // begin() yields false even when the lock succeeded, because the break it served has
        // already ended.
        QVERIFY(!zorvik::testing::awaited(std::move(begin)));
        QCOMPARE(f.privacy().lastError(), notice);
        QCOMPARE(f.state(), QStringLiteral("idle display=held"));
        QCOMPARE(f.backend.calls.size(), callsBefore);

        // Nothing is left over: the next break starts normally.
        f.lockedBreak();
        QCOMPARE(f.screen->requests, 2);
    }

    // When releasing the claim fails during the undo, the release line is appended to the request
    // error after a newline, and the claim stays held.
    void aFailedRequestUndoesTheBreak_data() {
        QTest::addColumn<bool>("claimReleaseFails");
        QTest::addColumn<QString>("expectedError");
        QTest::addColumn<QString>("expectedState");
        QTest::newRow("clean undo") << false << shortcutMissing << QStringLiteral("idle display=held");
        QTest::newRow("claim release fails")
            << true << shortcutMissing + QStringLiteral("\n結束「暫時離開」：") + releaseFailure
            << QStringLiteral("claim display=held");
    }

    void aFailedRequestUndoesTheBreak() {
        QFETCH(bool, claimReleaseFails);
        QFETCH(QString, expectedError);
        QFETCH(QString, expectedState);
        Fixture f;
        QCoro::Task<bool> begin = f.privacy().begin();
        // privacyHold() is read after begin() so that the break's hold already exists. Failing its
        // release makes the undo after the failed request leave the claim in place.
        if (claimReleaseFails)
            f.backend.failRelease.insert(f.privacyHold());

        f.screen->fail(shortcutMissing);
        QVERIFY(!zorvik::testing::awaited(std::move(begin)));
        QCOMPARE(f.privacy().lastError(), expectedError);
        QCOMPARE(f.state(), expectedState);

        if (claimReleaseFails) {
            // Not cleaned up: no new break until an end() goes through.
            QVERIFY(!zorvik::testing::awaited(f.privacy().begin()));
            QCOMPARE(f.privacy().lastError(), breakNotUndone);
            f.backend.failRelease.clear();
            // With the release failure cleared, end(true) completes the undo that was left
            // unfinished.
            QCOMPARE(zorvik::testing::awaited(f.privacy().end(true)), QStringList());
            QCOMPARE(f.state(), QStringLiteral("idle display=held"));
        }
        // Neither the undo nor the retry sends another lock request.
        QCOMPARE(f.screen->requests, 1);
    }

    // A lock request may fail with something other than a Failure (a library's exception, or a
    // value that is no exception class at all): the request still ends, the break is undone and
    // lastError says what happened, so neither a new break nor a quit waits for it forever.
    void aRequestFailingWithAnyExceptionEndsIt_data() {
        // The second row throws an int, which exercises the catch-all path. The expected text for
        // that row is the controller's generic message.
        QTest::addColumn<std::exception_ptr>("exception");
        QTest::addColumn<QString>("expectedError");
        QTest::newRow("standard exception")
            << std::make_exception_ptr(std::runtime_error("lock tool crashed"))
            << QStringLiteral("lock tool crashed");
        QTest::newRow("not an exception class")
            << std::make_exception_ptr(42) << QStringLiteral("鎖定要求因未預期的錯誤而失敗");
    }

    void aRequestFailingWithAnyExceptionEndsIt() {
        QFETCH(std::exception_ptr, exception);
        QFETCH(QString, expectedError);
        Fixture f;
        QCoro::Task<bool> begin = f.privacy().begin();
        QVERIFY(f.privacy().isRequestInProgress());

        f.screen->fail(exception);
        // Waited for through a task that catches everything: a begin() that threw would otherwise
        // never let waitFor return.
        const auto answer = [](QCoro::Task<bool> task) -> QCoro::Task<std::optional<bool>> {
            try {
                co_return co_await task;
            } catch (...) {
                co_return std::nullopt;
            }
        };
        QCOMPARE(zorvik::testing::awaited(answer(std::move(begin))), std::optional<bool>(false));
        // The request flag must be cleared even on a non-Failure exception. Otherwise every later
        // begin() would be refused as still running.
        QVERIFY(!f.privacy().isRequestInProgress());
        QCOMPARE(f.privacy().lastError(), expectedError);
        QCOMPARE(f.state(), QStringLiteral("idle display=held"));
        // Nothing is left over: the next break starts normally.
        f.lockedBreak();
        QCOMPARE(f.screen->requests, 2);
    }

    // Each row fails one step of end(true): either releasing the break's hold, or taking the
    // display claim back (failAcquire = 5, matching acquireFailure). stateAfter shows what is
    // left.
    void aFailedStepOfEndIsReportedAndCanBeRetried_data() {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("expectedLine");
        QTest::addColumn<QString>("stateAfter");
        QTest::newRow("claim release")
            << QStringLiteral("release") << QStringLiteral("結束「暫時離開」：") + releaseFailure
            << QStringLiteral("claim display=held");
        QTest::newRow("display resume")
            << QStringLiteral("resume") << QStringLiteral("還原螢幕設定：") + acquireFailure
            << QStringLiteral("suspended display=off");
    }

    void aFailedStepOfEndIsReportedAndCanBeRetried() {
        QFETCH(QString, failing);
        QFETCH(QString, expectedLine);
        QFETCH(QString, stateAfter);
        Fixture f;
        f.lockedBreak();
        if (failing == QLatin1String("release"))
            f.backend.failRelease.insert(f.privacyHold());
        else
            f.backend.failAcquire = 5;

        // end() returns the failed step as a single prefixed line, and lastError holds the same
        // line.
        QCOMPARE(zorvik::testing::awaited(f.privacy().end(true)), QStringList{expectedLine});
        QCOMPARE(f.privacy().lastError(), expectedLine);
        QCOMPARE(f.state(), stateAfter);
        QVERIFY(f.privacy().needsCleanup());
        QVERIFY(!zorvik::testing::awaited(f.privacy().begin()));
        QCOMPARE(f.privacy().lastError(), breakNotUndone);

        // With both failures cleared, a second end(true) finishes the remaining step. The final
        // lockedBreak() shows a new break can start.
        f.backend.failRelease.clear();
        f.backend.failAcquire.reset();
        QCOMPARE(zorvik::testing::awaited(f.privacy().end(true)), QStringList());
        QCOMPARE(f.state(), QStringLiteral("idle display=held"));
        QCOMPARE(f.privacy().lastError(), none());
        f.lockedBreak();
    }

    void aClaimThatCannotBeTakenSendsNoRequest() {
        Fixture f;
        // The keep-working claim fails inside begin(), so begin() returns false before any screen
        // request and leaves the display claim held.
        f.backend.failAcquire = 5;
        QVERIFY(!zorvik::testing::awaited(f.privacy().begin()));
        QCOMPARE(f.privacy().lastError(), acquireFailure);
        QCOMPARE(f.screen->requests, 0);
        QCOMPARE(f.state(), QStringLiteral("idle display=held"));
    }

    void endOnAnIdleControllerDoesNothing() {
        Fixture f;
        const qsizetype callsBefore = f.backend.calls.size();
        // end(true) on an idle controller returns no lines and makes no backend calls.
        QCOMPARE(zorvik::testing::awaited(f.privacy().end(true)), QStringList());
        QCOMPARE(f.privacy().lastError(), none());
        QCOMPARE(f.backend.calls.size(), callsBefore);
    }

    // The controller may be gone (the application quit) before its request finishes; the late
    // result must not touch it.
    void aResultAfterTheControllerIsGoneIsDropped() {
        Fixture f;
        QCoro::Task<bool> begin = f.privacy().begin();
        // The controller is destroyed while begin() is pending. succeed() then resolves the
        // request, and the task yields false without touching the controller.
        f.controller.reset();
        f.screen->succeed();
        QVERIFY(!zorvik::testing::awaited(std::move(begin)));
    }

    void theBreakEndsByItselfOnlyAfterALockedSessionComesBack_data() {
        // A break ends by itself only when the request completed and a resign was seen between
        // breakStarting() and sessionBecameActive(); rows 2 to 4 each remove one condition.
        QTest::addColumn<QString>("request"); // "completed", "failed" or "running"
        QTest::addColumn<bool>("resigned");
        QTest::addColumn<bool>("endsByItself");
        QTest::newRow("locked, away and back") << QStringLiteral("completed") << true << true;
        QTest::newRow("never away") << QStringLiteral("completed") << false << false;
        QTest::newRow("request failed") << QStringLiteral("failed") << true << false;
        QTest::newRow("request still running") << QStringLiteral("running") << true << false;
    }

    void theBreakEndsByItselfOnlyAfterALockedSessionComesBack() {
        QFETCH(QString, request);
        QFETCH(bool, resigned);
        QFETCH(bool, endsByItself);
        Fixture f;
        PrivacySessionReturnState session;
        // A resign from before the break does not count.
        session.sawResign = true;
        session.breakStarting(f.privacy());
        QVERIFY(!session.sawResign);

        QCoro::Task<bool> begin = f.privacy().begin();
        if (request == QLatin1String("completed"))
            f.screen->succeed();
        else if (request == QLatin1String("failed"))
            f.screen->fail(shortcutMissing);
        // In the "running" row, begin() is not awaited here, because nothing completes its request
        // yet.
        if (request != QLatin1String("running"))
            zorvik::testing::awaited(std::move(begin));

        if (resigned)
            session.sessionResigned(f.privacy());
        // sessionBecameActive() reports whether the break ends by itself, and it clears sawResign
        // whatever the answer.
        QCOMPARE(session.sessionBecameActive(f.privacy()), endsByItself);
        QVERIFY(!session.sawResign);

        if (request == QLatin1String("running")) {
            // Starting again is refused and keeps the resign the running break saw.
            session.sessionResigned(f.privacy());
            session.breakStarting(f.privacy());
            QVERIFY(session.sawResign);
            // Completing the request lets the pending begin() finish with true, so no task is left
            // waiting.
            f.screen->succeed();
            QVERIFY(zorvik::testing::awaited(std::move(begin)));
        }
    }
};

QTEST_GUILESS_MAIN(PrivacyBreakControllerTest)
#include "tst_PrivacyBreakController.moc"
