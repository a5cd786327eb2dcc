// SPDX-License-Identifier: GPL-3.0-or-later
#include "AwaitTask.h"
#include "FakeAssertionBackend.h"
#include "core/PowerAssertionManager.h"

#include <QTest>

#include <functional>

using namespace zorvik;
using zorvik::testing::FakeAssertionBackend;

namespace {

// Runs a script of claim changes, one step per word: "manual.screen+", "manual.work-", "cafe.screen+",
// "cafe.work-", "present+", "privacy+", "away-", "suspend+", "suspend-", "takeover".
void run(PowerAssertionManager& power, const QString& script) {
    // Steps are split on spaces, so an empty script runs nothing; each call is awaited, so steps
    // apply in order and a thrown failure leaves run at once.
    for (const QString& step : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (step == QLatin1String("takeover")) {
            zorvik::testing::awaited(power.manualTakeoverDisplay());
            continue;
        }
        // The last character is the switch, '+' for on and anything else for off; chopped(1)
        // strips it to leave the owner's name.
        const bool on = step.endsWith(QLatin1Char('+'));
        const QString name = step.chopped(1);
        if (name == QLatin1String("manual.screen"))
            zorvik::testing::awaited(power.set(PowerMode::keepScreenOn, on));
        else if (name == QLatin1String("manual.work"))
            zorvik::testing::awaited(power.set(PowerMode::keepWorking, on));
        else if (name == QLatin1String("cafe.screen"))
            zorvik::testing::awaited(power.setCafeClaim(PowerMode::keepScreenOn, on));
        else if (name == QLatin1String("cafe.work"))
            zorvik::testing::awaited(power.setCafeClaim(PowerMode::keepWorking, on));
        else if (name == QLatin1String("present"))
            zorvik::testing::awaited(power.setPresentationClaim(on));
        else if (name == QLatin1String("privacy"))
            zorvik::testing::awaited(power.setPrivacyBreakClaim(on));
        else if (name == QLatin1String("away"))
            zorvik::testing::awaited(power.setAgentAwayClaim(on));
        else if (name == QLatin1String("suspend"))
            zorvik::testing::awaited(power.setDisplaySuspended(on));
        else
            qFatal("unknown step %s", qPrintable(step));
    }
}

// The observable state as one word per query, e.g. "active=SW manual=S display=1 held=2"; "held"
// counts the holds in force (a lost one is not).
QString observe(const PowerAssertionManager& power, const FakeAssertionBackend::State& backend) {
    // Turns a per-mode query into "S", "W", "SW" or "-".
    auto modes = [](auto&& query) {
        QString out;
        if (query(PowerMode::keepScreenOn))
            out += QLatin1Char('S');
        if (query(PowerMode::keepWorking))
            out += QLatin1Char('W');
        return out.isEmpty() ? QStringLiteral("-") : out;
    };
    return QStringLiteral("active=%1 manual=%2 display=%3 held=%4")
        .arg(modes([&](PowerMode m) { return power.isActive(m); }),
             modes([&](PowerMode m) { return power.isManualActive(m); }))
        .arg(int(power.hasActiveDisplayClaim()))
        .arg(backend.live());
}

// Counts the backend calls with the given name; each recorded call pairs a name with an id.
int count(const FakeAssertionBackend::State& backend, const QString& call) {
    int n = 0;
    for (const auto& entry : backend.calls)
        n += entry.first == call ? 1 : 0;
    return n;
}

// Each owner's claim as the step word of run() and its own query.
struct Owner {
    QString step;
    std::function<bool(const PowerAssertionManager&)> claimed;
};

// Finds the owner's row by step word; for cafe.work the claim counts only when it is both held and
// requested.
Owner owner(const QString& step) {
    using M = PowerAssertionManager;
    static const QList<Owner> owners{
        {QStringLiteral("manual.screen"),
         [](const M& p) { return p.isManualActive(PowerMode::keepScreenOn); }},
        {QStringLiteral("manual.work"), [](const M& p) { return p.isManualActive(PowerMode::keepWorking); }},
        {QStringLiteral("cafe.screen"), [](const M& p) { return p.hasCafeClaim(PowerMode::keepScreenOn); }},
        {QStringLiteral("cafe.work"),
         [](const M& p) {
             return p.hasCafeClaim(PowerMode::keepWorking) && p.isCafeRequested(PowerMode::keepWorking);
         }},
        {QStringLiteral("present"), [](const M& p) { return p.hasActiveDisplayClaim(); }},
        {QStringLiteral("privacy"), [](const M& p) { return p.hasPrivacyBreakClaim(); }},
        {QStringLiteral("away"), [](const M& p) { return p.hasAgentAwayClaim(); }},
    };
    for (const Owner& o : owners) {
        if (o.step == step)
            return o;
    }
    qFatal("unknown owner %s", qPrintable(step));
}

// One row per owner, so the lost-hold tests repeat the same checks for every owner.
void addOwnerRows() {
    QTest::addColumn<QString>("step");
    for (const QString& step : QStringList{"manual.screen", "manual.work", "cafe.screen", "cafe.work",
                                           "present", "privacy", "away"})
        QTest::newRow(qPrintable(step)) << step;
}

} // namespace

class TestPowerAssertionManager : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows: a script, the observed state after it and the number of acquire calls the backend saw.
    void scripts_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("acquires");

        QTest::newRow("nothing") << ""
                                 << "active=- manual=- display=0 held=0" << 0;
        // A second request for a mode already held acquires nothing more.
        QTest::newRow("manual twice creates one") << "manual.screen+ manual.screen+"
                                                  << "active=S manual=S display=1 held=1" << 1;
        // Switching off something never held makes no backend call.
        QTest::newRow("disable unheld calls nothing") << "manual.work-"
                                                      << "active=- manual=- display=0 held=0" << 0;
        // The count is acquires only; the release that follows is not counted.
        QTest::newRow("screen on then off") << "manual.screen+ manual.screen-"
                                            << "active=- manual=- display=0 held=0" << 1;
        // Privacy break and agent away hold keepWorking without counting as manual, and a repeated
        // away+ acquires once.
        QTest::newRow("privacy alone keeps working, not manual") << "privacy+"
                                                                 << "active=W manual=- display=0 held=1" << 1;
        QTest::newRow("away alone keeps working, not manual") << "away+ away+"
                                                              << "active=W manual=- display=0 held=1" << 1;
        // While suspended no display hold is taken: the manual wish is recorded and a presentation
        // request waits, and resume acquires them.
        QTest::newRow("suspended manual wish is recorded only") << "suspend+ manual.screen+"
                                                                << "active=- manual=S display=0 held=0" << 0;
        QTest::newRow("resume creates the wished manual hold") << "suspend+ manual.screen+ suspend-"
                                                               << "active=S manual=S display=1 held=1" << 1;
        QTest::newRow("presentation while suspended waits") << "suspend+ present+"
                                                            << "active=- manual=- display=0 held=0" << 0;
        QTest::newRow("presentation comes back on resume") << "suspend+ present+ suspend-"
                                                           << "active=S manual=- display=1 held=1" << 1;
        // Four acquires, manual, cafe and presentation screen holds plus cafe work; suspend
        // releases the three screen holds, leaving only cafe work held while the manual wish
        // stays.
        QTest::newRow("suspend drops every display hold, keeps working")
            << "manual.screen+ cafe.screen+ present+ cafe.work+ suspend+"
            << "active=W manual=S display=0 held=1" << 4;
        // Three screen acquires before suspending and the same three again on resume make six.
        QTest::newRow("resume restores all three display holds")
            << "manual.screen+ cafe.screen+ present+ suspend+ suspend-"
            << "active=S manual=S display=1 held=3" << 6;
        QTest::newRow("suspending twice changes nothing") << "manual.screen+ suspend+ suspend+"
                                                          << "active=- manual=S display=0 held=0" << 1;
        // With manual on, takeover switches manual off and drops every display hold: three
        // acquires, nothing held.
        QTest::newRow("takeover with manual on leaves no display hold")
            << "manual.screen+ cafe.screen+ present+ takeover"
            << "active=- manual=- display=0 held=0" << 3;
        // With manual off, takeover drops the cafe and presentation holds and takes a manual one:
        // two acquires plus one make three.
        QTest::newRow("takeover with manual off switches it on") << "cafe.screen+ present+ takeover"
                                                                 << "active=S manual=S display=1 held=1" << 3;
        QTest::newRow("cafe keeps working counts as active, not manual")
            << "cafe.work+"
            << "active=W manual=- display=0 held=1" << 1;
    }

    // The test reads backend after the manager has used the fake built from it, so the fake
    // records its calls and holds into this State.
    void scripts() {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        QFETCH(int, acquires);
        FakeAssertionBackend::State backend;
        PowerAssertionManager power(std::make_unique<FakeAssertionBackend>(backend));
        run(power, script);
        QCOMPARE(observe(power, backend), expected);
        QCOMPARE(count(backend, QStringLiteral("acquire:keepScreenOn")) +
                     count(backend, QStringLiteral("acquire:keepWorking")),
                 acquires);
    }

    // Resume acquires manual, then cafe, then presentation, here the reverse of the order they
    // were requested in.
    void resumeOrderIsManualCafePresentation() {
        FakeAssertionBackend::State backend;
        PowerAssertionManager power(std::make_unique<FakeAssertionBackend>(backend));
        run(power, QStringLiteral("present+ cafe.screen+ manual.screen+ suspend+"));
        // before marks where the resume's calls begin in the call list.
        const int before = int(backend.calls.size());
        run(power, QStringLiteral("suspend-"));
        // resumed holds the three resume acquires; releasing each owner in turn shows which id
        // went to which hold.
        const auto resumed = backend.calls.mid(before);
        QCOMPARE(resumed.size(), 3);
        // Ids are handed out in acquire order: the manual hold first, then cafe, then presentation.
        zorvik::testing::awaited(power.set(PowerMode::keepScreenOn, false));
        QCOMPARE(backend.calls.last(), std::make_pair(QStringLiteral("release"), resumed[0].second));
        zorvik::testing::awaited(power.setCafeClaim(PowerMode::keepScreenOn, false));
        QCOMPARE(backend.calls.last(), std::make_pair(QStringLiteral("release"), resumed[1].second));
        zorvik::testing::awaited(power.setPresentationClaim(false));
        QCOMPARE(backend.calls.last(), std::make_pair(QStringLiteral("release"), resumed[2].second));
    }

    // A cafe request made while suspended is remembered without a hold, becomes one on resume, and
    // creates no presentation request.
    void cafeRequestSurvivesSuspension() {
        FakeAssertionBackend::State backend;
        PowerAssertionManager power(std::make_unique<FakeAssertionBackend>(backend));
        run(power, QStringLiteral("suspend+ cafe.screen+"));
        QVERIFY(power.isCafeRequested(PowerMode::keepScreenOn));
        QVERIFY(!power.hasCafeClaim(PowerMode::keepScreenOn));
        run(power, QStringLiteral("suspend-"));
        QVERIFY(power.hasCafeClaim(PowerMode::keepScreenOn));
        QVERIFY(power.isPresentationRequested() == false);
    }

    // A failed acquire throws PowerFailure carrying the operation and the backend's code, and
    // leaves neither an active mode nor a remembered request; once the failure is cleared the same
    // call succeeds.
    void failedAcquireChangesNothing() {
        FakeAssertionBackend::State backend;
        PowerAssertionManager power(std::make_unique<FakeAssertionBackend>(backend));
        backend.failAcquire = -536870211;
        try {
            zorvik::testing::awaited(power.set(PowerMode::keepWorking, true));
            QFAIL("expected a failure");
        } catch (const PowerFailure& failure) {
            QCOMPARE(failure, PowerFailure(PowerFailure::acquireOperation, -536870211));
            // The description is localized text around the backend's code.
            QCOMPARE(failure.description(), QStringLiteral("啟用電源狀態失敗（IOKit -536870211）"));
        }
        QVERIFY(!power.isActive(PowerMode::keepWorking));
        QVERIFY_THROWS_EXCEPTION(PowerFailure, zorvik::testing::awaited(power.setPresentationClaim(true)));
        // The refused presentation claim is not kept as requested either.
        QVERIFY(!power.isPresentationRequested());
        backend.failAcquire.reset();
        zorvik::testing::awaited(power.set(PowerMode::keepWorking, true));
        QVERIFY(power.isManualActive(PowerMode::keepWorking));
    }

    // A failed release keeps the claim and its id, so the next call can release it and the backend
    // ends with nothing held.
    void failedReleaseKeepsTheIdForARetry() {
        FakeAssertionBackend::State backend;
        PowerAssertionManager power(std::make_unique<FakeAssertionBackend>(backend));
        zorvik::testing::awaited(power.setPrivacyBreakClaim(true));
        // The last call is the privacy acquire, so its id is the one held.
        const AssertionId id = backend.calls.last().second;
        backend.failRelease.insert(id);
        QVERIFY_THROWS_EXCEPTION(PowerFailure, zorvik::testing::awaited(power.setPrivacyBreakClaim(false)));
        QVERIFY(power.hasPrivacyBreakClaim());
        backend.failRelease.clear();
        zorvik::testing::awaited(power.setPrivacyBreakClaim(false));
        QVERIFY(!power.hasPrivacyBreakClaim());
        QVERIFY(backend.held.isEmpty());
    }

    // When reacquiring on resume fails, the manager stays suspended and keeps the manual wish; the
    // later resume takes both display holds, manual and presentation, hence held=2.
    void failedResumeStaysSuspended() {
        FakeAssertionBackend::State backend;
        PowerAssertionManager power(std::make_unique<FakeAssertionBackend>(backend));
        run(power, QStringLiteral("manual.screen+ present+ suspend+"));
        backend.failAcquire = 5;
        QVERIFY_THROWS_EXCEPTION(PowerFailure, zorvik::testing::awaited(power.setDisplaySuspended(false)));
        QVERIFY(power.isDisplaySuspended());
        QVERIFY(power.isManualActive(PowerMode::keepScreenOn));
        backend.failAcquire.reset();
        zorvik::testing::awaited(power.setDisplaySuspended(false));
        QCOMPARE(observe(power, backend), QStringLiteral("active=S manual=S display=1 held=2"));
    }

    void releaseAllCollectsOneLinePerFailure_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("failingAcquire"); // 1-based acquire whose release fails; 0 for none
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("heldAfter");

        // Each line is a per-owner prefix followed by this shared release-failure text.
        const QString failure = QStringLiteral("釋放電源狀態失敗（IOKit -536870199）");
        QTest::newRow("nothing held") << "" << 0 << QStringList{} << 0;
        QTest::newRow("everything released")
            << "privacy+ away+ present+ cafe.screen+ cafe.work+ manual.screen+ manual.work+" << 0
            << QStringList{} << 0;
        // The fake hands out ids from 1 in acquire order, so id 1 here is cafe.screen; its release
        // fails while the others go through.
        QTest::newRow("cafe failure") << "cafe.screen+ cafe.work+ manual.work+" << 1
                                      << QStringList{QStringLiteral("咖啡廳模式：") + failure} << 1;
        QTest::newRow("privacy failure")
            << "privacy+ manual.screen+" << 1 << QStringList{QStringLiteral("暫時離開：") + failure} << 1;
        QTest::newRow("agent away failure")
            << "away+" << 1 << QStringList{QStringLiteral("Agent Away: ") + failure} << 1;
        QTest::newRow("presentation failure")
            << "present+" << 1 << QStringList{QStringLiteral("簡報模式：") + failure} << 1;
        QTest::newRow("manual screen failure")
            << "manual.screen+ manual.work+" << 1 << QStringList{QStringLiteral("螢幕保持亮著：") + failure}
            << 1;
        QTest::newRow("manual work failure")
            << "manual.work+" << 1 << QStringList{QStringLiteral("背景工作不中斷：") + failure} << 1;
    }

    void releaseAllCollectsOneLinePerFailure() {
        QFETCH(QString, script);
        QFETCH(int, failingAcquire);
        QFETCH(QStringList, lines);
        QFETCH(int, heldAfter);
        FakeAssertionBackend::State backend;
        PowerAssertionManager power(std::make_unique<FakeAssertionBackend>(backend));
        run(power, script);
        if (failingAcquire > 0)
            backend.failRelease.insert(AssertionId(failingAcquire));
        // releaseAll goes on past a failure: one line per failed release, the rest released, and
        // it ends without throwing.
        QCOMPARE(zorvik::testing::awaited(power.releaseAll()), lines);
        QCOMPARE(backend.held.size(), heldAfter);
        // The failed id is still recorded: once the backend recovers, a second pass releases it.
        backend.failRelease.clear();
        QCOMPARE(zorvik::testing::awaited(power.releaseAll()), QStringList{});
        QVERIFY(backend.held.isEmpty());
    }

    // releaseAll clears suspension and every request even when nothing is held; with the display
    // suspended first, the backend never received a call.
    void releaseAllClearsRequestsAndSuspension() {
        FakeAssertionBackend::State backend;
        PowerAssertionManager power(std::make_unique<FakeAssertionBackend>(backend));
        run(power, QStringLiteral("suspend+ manual.screen+ cafe.screen+ present+"));
        QCOMPARE(zorvik::testing::awaited(power.releaseAll()), QStringList{});
        QVERIFY(!power.isDisplaySuspended());
        QVERIFY(!power.isManualActive(PowerMode::keepScreenOn));
        QVERIFY(!power.isCafeRequested(PowerMode::keepScreenOn));
        QVERIFY(!power.isPresentationRequested());
        QCOMPARE(backend.calls.size(), 0);
    }

    // Rows: a script, the id to lose, the observed state while it is held and the state while it
    // is lost.
    void lostHoldReadsAsOffUntilItIsBack_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<AssertionId>("lose");
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("lost");

        QTest::newRow("manual screen")
            << "manual.screen+" << AssertionId(1) << "active=S manual=S display=1 held=1"
            << "active=- manual=- display=0 held=0";
        // Privacy gets id 1 and manual work id 2; losing id 2 leaves keepWorking active through
        // the privacy hold.
        QTest::newRow("manual work beside the privacy break")
            << "privacy+ manual.work+" << AssertionId(2) << "active=W manual=W display=0 held=2"
            << "active=W manual=- display=0 held=1";
        // Losing the cafe hold, id 1, leaves the manual one, so only the held count drops.
        QTest::newRow("cafe screen beside the manual one")
            << "cafe.screen+ manual.screen+" << AssertionId(1) << "active=S manual=S display=1 held=2"
            << "active=S manual=S display=1 held=1";
        QTest::newRow("cafe work") << "cafe.work+" << AssertionId(1) << "active=W manual=- display=0 held=1"
                                   << "active=- manual=- display=0 held=0";
        QTest::newRow("presentation") << "present+" << AssertionId(1) << "active=S manual=- display=1 held=1"
                                      << "active=- manual=- display=0 held=0";
        QTest::newRow("privacy break") << "privacy+" << AssertionId(1) << "active=W manual=- display=0 held=1"
                                       << "active=- manual=- display=0 held=0";
        QTest::newRow("agent away") << "away+" << AssertionId(1) << "active=W manual=- display=0 held=1"
                                    << "active=- manual=- display=0 held=0";
    }

    // A switch that shows "on" holds something: a lost hold reads as off for every query, and as
    // on again once the backend has it back.
    void lostHoldReadsAsOffUntilItIsBack() {
        QFETCH(QString, script);
        QFETCH(AssertionId, lose);
        QFETCH(QString, held);
        QFETCH(QString, lost);
        FakeAssertionBackend::State backend;
        PowerAssertionManager power(std::make_unique<FakeAssertionBackend>(backend));
        run(power, script);
        QCOMPARE(observe(power, backend), held);
        // lose and regain simulate the backend dropping and retaking a hold without any call from
        // the manager.
        backend.lose(lose, QStringLiteral("gone"));
        QCOMPARE(observe(power, backend), lost);
        backend.regain(lose);
        QCOMPARE(observe(power, backend), held);
        // Only the script's acquires reached the backend; losing and regaining caused no calls.
        QCOMPARE(backend.calls.size(), script.count(QLatin1Char('+')));
    }

    void lostClaimSwitchedOnAgainIsReplaced_data() { addOwnerRows(); }

    // The new hold replaces the lost one, which is released only once the new one exists, so the
    // backend stops trying to take the old one back.
    void lostClaimSwitchedOnAgainIsReplaced() {
        QFETCH(QString, step);
        const Owner o = owner(step);
        FakeAssertionBackend::State backend;
        PowerAssertionManager power(std::make_unique<FakeAssertionBackend>(backend));
        run(power, step + QLatin1Char('+'));
        // The first acquire got id 1, so that is the hold lost.
        backend.lose(1, QStringLiteral("gone"));
        QVERIFY(!o.claimed(power));

        run(power, step + QLatin1Char('+'));
        QVERIFY(o.claimed(power));
        // Only the new id 2 is held; the calls after the first are the new acquire, then the
        // release of id 1, in that order.
        QCOMPARE(backend.held, QSet<AssertionId>{2});
        // The acquire's name depends on the owner's mode, so it is taken from the recorded call.
        QCOMPARE(backend.calls.mid(1), (QList<std::pair<QString, AssertionId>>{
                                           {backend.calls[1].first, 2}, {QStringLiteral("release"), 1}}));
        run(power, step + QLatin1Char('-'));
        QVERIFY(backend.held.isEmpty());
    }

    void failedReplacementKeepsTheLostHold_data() { addOwnerRows(); }

    // The lost id stays recorded, so when its service comes back the claim is on again by itself.
    void failedReplacementKeepsTheLostHold() {
        QFETCH(QString, step);
        const Owner o = owner(step);
        FakeAssertionBackend::State backend;
        PowerAssertionManager power(std::make_unique<FakeAssertionBackend>(backend));
        run(power, step + QLatin1Char('+'));
        backend.lose(1, QStringLiteral("gone"));
        // While failAcquire is set every acquire fails, reporting this value as the code.
        backend.failAcquire = 5;
        QVERIFY_THROWS_EXCEPTION(PowerFailure, run(power, step + QLatin1Char('+')));
        // Id 1 stays recorded, so when regain brings it back the claim reads as on without another
        // call.
        QCOMPARE(backend.held, QSet<AssertionId>{1});
        backend.regain(1);
        QVERIFY(o.claimed(power));
    }

    void lostClaimSwitchedOffIsForgottenWithoutFailure_data() { addOwnerRows(); }

    // Nothing is held, so there is nothing to fail: the entry goes even when the backend refuses to
    // release the id, and a later word about it from the backend concerns nobody.
    void lostClaimSwitchedOffIsForgottenWithoutFailure() {
        QFETCH(QString, step);
        const Owner o = owner(step);
        FakeAssertionBackend::State backend;
        PowerAssertionManager power(std::make_unique<FakeAssertionBackend>(backend));
        QStringList told;
        // The observer notes each mode it is told about; only the loss should reach it, since the
        // regain comes after the claim is switched off.
        power.setHoldObserver([&](PowerMode mode, std::optional<QString>) { told << rawValue(mode); });
        run(power, step + QLatin1Char('+'));
        backend.lose(1, QStringLiteral("gone"));
        backend.failRelease.insert(1);
        run(power, step + QLatin1Char('-'));
        backend.regain(1);
        QVERIFY(!o.claimed(power));
        QCOMPARE(told.size(), 1);
        // Nothing is left to release, not even the lost id, so no line is produced.
        QCOMPARE(zorvik::testing::awaited(power.releaseAll()), QStringList{});
    }

    // releaseAll forgets lost holds without a failure line; the live ones are released as usual.
    void releaseAllForgetsLostHoldsWithoutALine() {
        FakeAssertionBackend::State backend;
        PowerAssertionManager power(std::make_unique<FakeAssertionBackend>(backend));
        // Ids follow the step order: privacy 1, presentation 2, cafe work 3, manual screen 4; ids
        // 1 and 4 are lost and refuse release.
        run(power, QStringLiteral("privacy+ present+ cafe.work+ manual.screen+"));
        backend.lose(1, QStringLiteral("gone"));
        backend.lose(4, QStringLiteral("gone"));
        backend.failRelease = {1, 4};
        QCOMPARE(zorvik::testing::awaited(power.releaseAll()), QStringList{});
        QVERIFY(!power.hasPrivacyBreakClaim());
        // The lost ids stay in the backend's held set, yet releaseAll reports nothing and made
        // only two release calls, for ids 2 and 3.
        QCOMPARE(backend.held, (QSet<AssertionId>{1, 4}));
        QCOMPARE(count(backend, QStringLiteral("release")), 2);
    }

    // Each owner maps to the mode its hold serves: presentation keeps the screen on, privacy and
    // away keep working.
    void observerHearsTheModeOfEveryOwner_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("mode");
        QTest::newRow("manual screen") << "manual.screen"
                                       << "keepScreenOn";
        QTest::newRow("manual work") << "manual.work"
                                     << "keepWorking";
        QTest::newRow("cafe screen") << "cafe.screen"
                                     << "keepScreenOn";
        QTest::newRow("cafe work") << "cafe.work"
                                   << "keepWorking";
        QTest::newRow("presentation") << "present"
                                      << "keepScreenOn";
        QTest::newRow("privacy break") << "privacy"
                                       << "keepWorking";
        QTest::newRow("agent away") << "away"
                                    << "keepWorking";
    }

    void observerHearsTheModeOfEveryOwner() {
        QFETCH(QString, step);
        QFETCH(QString, mode);
        FakeAssertionBackend::State backend;
        PowerAssertionManager power(std::make_unique<FakeAssertionBackend>(backend));
        QStringList told;
        // The observer gets the mode with a reason on loss and no reason on regain, which the
        // lambda prints as "back".
        power.setHoldObserver([&](PowerMode m, std::optional<QString> failure) {
            told << rawValue(m) + QLatin1Char(':') + failure.value_or(QStringLiteral("back"));
        });
        run(power, step + QLatin1Char('+'));
        backend.lose(1, QStringLiteral("gone"));
        backend.regain(1);
        backend.lose(99, QStringLiteral("not ours")); // no owner records it
        QCOMPARE(told, (QStringList{mode + QStringLiteral(":gone"), mode + QStringLiteral(":back")}));
    }

    // Rows: whether the remaining hold's release fails, and the lines releaseAll returns.
    void releaseAllAfterAFailedResume_data() {
        QTest::addColumn<bool>("releaseFails");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("released") << false << QStringList{};
        QTest::newRow("release fails")
            << true << QStringList{QStringLiteral("螢幕保持亮著：釋放電源狀態失敗（IOKit -536870199）")};
    }

    // A resume that failed part way leaves the display marked suspended with the manual hold already
    // taken back; shutdown releases that hold too (or reports it) instead of leaving it held.
    void releaseAllAfterAFailedResume() {
        QFETCH(bool, releaseFails);
        QFETCH(QStringList, lines);
        FakeAssertionBackend::State backend;
        PowerAssertionManager power(std::make_unique<FakeAssertionBackend>(backend));
        // Manual and cafe take ids 1 and 2 and suspend releases both; with one acquire left,
        // resume gives the manual hold id 3 and then fails on cafe.
        run(power, QStringLiteral("manual.screen+ cafe.screen+ suspend+"));
        backend.acquiresLeft = 1;
        QVERIFY_THROWS_EXCEPTION(PowerFailure, zorvik::testing::awaited(power.setDisplaySuspended(false)));
        QVERIFY(power.isDisplaySuspended());
        QCOMPARE(backend.held, QSet<AssertionId>{3});
        if (releaseFails)
            backend.failRelease.insert(3);

        // releaseAll releases the manual hold taken during the failed resume, or reports it under
        // the manual prefix, and always ends suspension.
        QCOMPARE(zorvik::testing::awaited(power.releaseAll()), lines);
        QVERIFY(!power.isDisplaySuspended());
        QCOMPARE(backend.held.size(), releaseFails ? 1 : 0);
        backend.failRelease.clear();
        QCOMPARE(zorvik::testing::awaited(power.releaseAll()), QStringList{});
        QVERIFY(backend.held.isEmpty());
    }

    // Leaving the scope destroys the manager, which releases every hold; the one failing release,
    // id 2 for manual.work, does not stop the others.
    void destructionReleasesEverything() {
        FakeAssertionBackend::State backend;
        {
            PowerAssertionManager power(std::make_unique<FakeAssertionBackend>(backend));
            run(power, QStringLiteral("manual.screen+ manual.work+ cafe.work+ present+ privacy+ away+"));
            backend.failRelease.insert(2); // ignored: the others are still released
        }
        QCOMPARE(backend.held, QSet<AssertionId>{2});
    }
};

QTEST_GUILESS_MAIN(TestPowerAssertionManager)
#include "tst_PowerAssertionManager.moc"
