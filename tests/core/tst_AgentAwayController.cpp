// SPDX-License-Identifier: GPL-3.0-or-later
#include "AwaitTask.h"
#include "FakeAssertionBackend.h"
#include "core/AgentAwayController.h"
#include "core/PowerFailure.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <cmath>
#include <limits>

using namespace zorvik;
using zorvik::testing::FakeAssertionBackend;

namespace {

// Makes the test executable build a controller with the values in this variable ("grace maximum")
// and exit 0, so that a bad pair can be seen to stop the process.
constexpr char constructOnly[] = "ZORVIK_TEST_AGENT_AWAY_VALUES";

// A snapshot with one session per letter: 'w' working, 'a' needs attention; "-" for none.
AgentActivitySnapshot sessions(const QString& letters) {
    // Every letter other than '-' becomes its own claude session in a fresh registry; any letter
    // but 'w' counts as needing attention, so "wa" gives one working and one waiting session.
    AgentLifecycleRegistry registry;
    int id = 0;
    for (QChar letter : letters) {
        if (letter == QLatin1Char('-'))
            continue;
        const auto state =
            letter == QLatin1Char('w') ? AgentActivityState::working : AgentActivityState::needsAttention;
        // Pre-increment numbers sessions from 1, so each letter gets a distinct id and none
        // replaces another.
        registry.apply({state, std::nullopt}, {AgentProvider::claude, QString::number(++id)});
    }
    // The controller sees only this snapshot, so "-" and an empty string both give a snapshot with
    // no sessions.
    return AgentActivityCoordinator(registry).snapshot();
}

// Members are built in declaration order: backend first, then the manager over a fake made from
// it, then the controller over the manager; reordering them would use a member not yet built.
struct Fixture {
    FakeAssertionBackend::State backend;
    PowerAssertionManager power{std::make_unique<FakeAssertionBackend>(backend)};
    AgentAwayController away{power};
    // Counts the steps that threw PowerFailure; observe() reports it only when it is nonzero.
    int failures = 0;

    // One step per word: "on@T/S", "off@T/S" or "up@T/S" (setEnabled(true), setEnabled(false) or
    // update at time T with the sessions S), "fail+" / "fail-" (every backend call fails / works
    // again), "lose" (the latest hold ends by itself). A step that throws counts as a failure.
    void run(const QString& script) {
        for (const QString& step : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (step == QLatin1String("fail+")) {
                // fail+ makes acquiring fail and marks release ids 1 to 19 as failing, which is
                // enough for the ids these short scripts reach.
                backend.failAcquire = 5;
                for (AssertionId id = 1; id < 20; ++id)
                    backend.failRelease.insert(id);
                continue;
            }
            if (step == QLatin1String("fail-")) {
                // fail- clears both, so the next controller call goes through to the fake
                // normally.
                backend.failAcquire.reset();
                backend.failRelease.clear();
                continue;
            }
            if (step == QLatin1String("lose")) {
                backend.lose(backend.nextId - 1, QStringLiteral("gone"));
                continue;
            }
            // A step such as "up@100/-" splits into verb "up", time 100 and letters "-"; a step
            // without '/' gives an empty letter string and so no sessions.
            const QString verb = step.section(QLatin1Char('@'), 0, 0);
            const double now = step.section(QLatin1Char('@'), 1).section(QLatin1Char('/'), 0, 0).toDouble();
            const AgentActivitySnapshot snapshot = sessions(step.section(QLatin1Char('/'), 1));
            // awaited drives the coroutine to its end; a PowerFailure is counted and the script
            // goes on, so whatever the controller changed before the failing backend call stays
            // visible to later steps and to observe().
            try {
                if (verb == QLatin1String("up"))
                    zorvik::testing::awaited(away.update(snapshot, now));
                else
                    zorvik::testing::awaited(away.setEnabled(verb == QLatin1String("on"), snapshot, now));
            } catch (const PowerFailure&) {
                ++failures;
            }
        }
    }

    // E.g. "on claim grace=145 max=14400 acquires=1 releases=0"; "limit" after the safety limit,
    // "failures=N" when steps threw.
    QString observe() const {
        // Words come in a fixed order (state, claim, deadlines, limit, counts, failures), so each
        // expected string in timeline_data has to match exactly.
        QStringList words{away.isEnabled() ? QStringLiteral("on") : QStringLiteral("off"),
                          away.hasClaim() ? QStringLiteral("claim") : QStringLiteral("idle")};
        if (away.graceDeadline())
            words << QStringLiteral("grace=%1").arg(*away.graceDeadline());
        if (away.maximumDeadline())
            words << QStringLiteral("max=%1").arg(*away.maximumDeadline());
        if (away.reachedSafetyLimit())
            words << QStringLiteral("limit");
        int acquires = 0;
        int releases = 0;
        // Every recorded backend call not named "release" counts as an acquire.
        for (const auto& call : backend.calls)
            ++(call.first == QLatin1String("release") ? releases : acquires);
        words << QStringLiteral("acquires=%1 releases=%2").arg(acquires).arg(releases);
        if (failures > 0)
            words << QStringLiteral("failures=%1").arg(failures);
        return words.join(QLatin1Char(' '));
    }
};

} // namespace

class TestAgentAwayController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void defaults() {
        FakeAssertionBackend::State backend;
        PowerAssertionManager power(std::make_unique<FakeAssertionBackend>(backend));
        const AgentAwayController away(power);
        // A grace of 45 s and a maximum of 14400 s, four hours, are the numbers timeline_data is
        // built on.
        QCOMPARE(away.grace(), 45.0);
        QCOMPARE(away.maximum(), 14400.0);
        QVERIFY(!away.isEnabled());
        QVERIFY(!away.hasClaim());
        QVERIFY(!away.reachedSafetyLimit());
    }

    void timeline_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        // Most rows extend these prefixes: switched on at 0 with one working session, then idle at
        // 100, which starts a grace ending at 100 + 45 = 145.
        const QString holding = QStringLiteral("on@0/w");
        const QString grace = holding + QStringLiteral(" up@100/-");

        QTest::newRow("on at 0 with work: claim at once")
            << holding << "on claim max=14400 acquires=1 releases=0";
        QTest::newRow("work stops at 100: grace until 145")
            << grace << "on claim grace=145 max=14400 acquires=1 releases=0";
        QTest::newRow("later idle update keeps the deadline")
            << grace + " up@130/-"
            << "on claim grace=145 max=14400 acquires=1 releases=0";
        QTest::newRow("still held at 144") << grace + " up@144/-"
                                           << "on claim grace=145 max=14400 acquires=1 releases=0";
        // The hold ends once the time reaches the deadline: 144 keeps it, and 145 releases it.
        QTest::newRow("released at 145") << grace + " up@144/- up@145/-"
                                         << "on idle max=14400 acquires=1 releases=1";
        // Work during the grace clears the deadline and reuses the hold already taken.
        QTest::newRow("work again at 120: no second acquire") << grace + " up@120/w"
                                                              << "on claim max=14400 acquires=1 releases=0";
        QTest::newRow("work after the release takes it again") << grace + " up@145/- up@200/w"
                                                               << "on claim max=14400 acquires=2 releases=1";
        // Sessions that only need attention never take a hold, while switching on still sets the
        // maximum at 0 + 14400.
        QTest::newRow("needs attention holds nothing") << "on@0/aa"
                                                       << "on idle max=14400 acquires=0 releases=0";
        // Attention alone after work counts as idle: the grace ends at 10 + 45 = 55.
        QTest::newRow("attention only after work starts the grace")
            << holding + " up@10/a"
            << "on claim grace=55 max=14400 acquires=1 releases=0";
        // While off, update neither acquires nor sets a maximum.
        QTest::newRow("update while off takes nothing") << "up@0/w"
                                                        << "off idle acquires=0 releases=0";
        QTest::newRow("switching off releases") << holding + " off@10/w"
                                                << "off idle acquires=1 releases=1";
        QTest::newRow("still on at 14399") << holding + " up@14399/w"
                                           << "on claim max=14400 acquires=1 releases=0";
        // At 0 + 14400 the controller releases, switches itself off and flags the limit, whatever
        // the sessions; after that no update takes the hold until it is switched on.
        QTest::newRow("safety limit at 14400 even while working") << holding + " up@14399/w up@14400/w"
                                                                  << "off idle limit acquires=1 releases=1";
        QTest::newRow("safety limit during grace") << holding + " up@14390/- up@14400/-"
                                                   << "off idle limit acquires=1 releases=1";
        QTest::newRow("safety limit reached late") << holding + " up@20000/w"
                                                   << "off idle limit acquires=1 releases=1";
        QTest::newRow("off after the limit until switched on") << holding + " up@14400/w up@14500/w"
                                                               << "off idle limit acquires=1 releases=1";
        // Switching on at 15000 sets a new maximum of 15000 + 14400 = 29400 and, with work
        // present, acquires anew.
        QTest::newRow("switching on again restarts the limit") << holding + " up@14400/w on@15000/w"
                                                               << "on claim max=29400 acquires=2 releases=1";
        QTest::newRow("switching off keeps the limit flag") << holding + " up@14400/w off@14500/-"
                                                            << "off idle limit acquires=1 releases=1";
        // A second on does not move the maximum set at 0.
        QTest::newRow("on while on keeps the deadline") << "on@0/- on@50/w"
                                                        << "on claim max=14400 acquires=1 releases=0";
        // Off and then on at 20 restarts the maximum at 20 + 14400 = 14420; with no work, nothing
        // is acquired.
        QTest::newRow("off and on restarts the deadline") << "on@0/- off@10/- on@20/-"
                                                          << "on idle max=14420 acquires=0 releases=0";
        // After the hold is lost, idle at 100 sets no grace, because there is no hold to keep.
        QTest::newRow("lost hold: no grace to wait for") << holding + " lose up@100/-"
                                                         << "on idle max=14400 acquires=1 releases=0";
        QTest::newRow("lost hold: taken again by the next work")
            << holding + " lose up@100/w" // the manager gives the lost id back
            << "on claim max=14400 acquires=2 releases=1";

        // Failures: what changed before the failing call stays, and the next call retries.
        QTest::newRow("failed acquire: on without a claim")
            << "fail+ on@0/w"
            << "on idle max=14400 acquires=0 releases=0 failures=1";
        // The controller stays on after the failed acquire, so the next update with work tries
        // again.
        QTest::newRow("failed acquire retried by the next update")
            << "fail+ on@0/w fail- up@5/w"
            << "on claim max=14400 acquires=1 releases=0 failures=1";
        // A failed grace release keeps both the claim and the 145 deadline for the next update to
        // retry.
        QTest::newRow("failed grace release keeps the deadline")
            << grace + " fail+ up@145/-"
            << "on claim grace=145 max=14400 acquires=1 releases=0 failures=1";
        QTest::newRow("failed grace release retried") << grace + " fail+ up@145/- fail- up@146/-"
                                                      << "on idle max=14400 acquires=1 releases=1 failures=1";
        // At the limit, the switch-off and the limit flag stand even though the release failed and
        // the claim remains.
        QTest::newRow("failed release at the limit: off, still held")
            << holding + " fail+ up@14400/w"
            << "off claim limit acquires=1 releases=0 failures=1";
        // Once calls work again, an update while off still releases the leftover claim.
        QTest::newRow("release at the limit retried by update")
            << holding + " fail+ up@14400/w fail- up@14401/w"
            << "off idle limit acquires=1 releases=1 failures=1";
        QTest::newRow("failed release on switching off: off, still held")
            << holding + " fail+ off@10/-"
            << "off claim acquires=1 releases=0 failures=1";
        // A second off retries the release that failed.
        QTest::newRow("switching off again retries") << holding + " fail+ off@10/- fail- off@11/-"
                                                     << "off idle acquires=1 releases=1 failures=1";
    }
    void timeline() {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        Fixture fixture;
        fixture.run(script);
        QCOMPARE(fixture.observe(), expected);
    }

    // The grace and the maximum count in the controller's own values.
    void customTimes() {
        FakeAssertionBackend::State backend;
        PowerAssertionManager power(std::make_unique<FakeAssertionBackend>(backend));
        // A grace of 0.5 s and a maximum of 10 s: on at 1000 gives 1010, and idle at 1001 gives
        // 1001.5.
        AgentAwayController away(power, 0.5, 10);
        zorvik::testing::awaited(away.setEnabled(true, sessions(QStringLiteral("w")), 1000));
        QCOMPARE(away.maximumDeadline(), 1010.0);
        zorvik::testing::awaited(away.update(sessions(QStringLiteral("-")), 1001));
        QCOMPARE(away.graceDeadline(), 1001.5);
    }

    // The values must satisfy 0 < grace < maximum with a finite maximum, as the inf row shows; "1
    // 1.5" passes, while equal or NaN values do not.
    void badValuesStopTheProgram_data() {
        QTest::addColumn<QString>("values");
        QTest::addColumn<bool>("stops");
        QTest::newRow("defaults") << "45 14400" << false;
        QTest::newRow("grace just below maximum") << "1 1.5" << false;
        QTest::newRow("zero grace") << "0 100" << true;
        QTest::newRow("negative grace") << "-1 100" << true;
        QTest::newRow("grace equal to maximum") << "45 45" << true;
        QTest::newRow("grace above maximum") << "100 45" << true;
        QTest::newRow("NaN grace") << "nan 100" << true;
        QTest::newRow("infinite maximum") << "45 inf" << true;
        QTest::newRow("NaN maximum") << "45 nan" << true;
    }
    void badValuesStopTheProgram() {
        QFETCH(QString, values);
        QFETCH(bool, stops);
        // Each row runs this same executable in a child process with constructOnly set, so a stop
        // ends only the child.
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(constructOnly), values);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        // Allows up to 60 s for the child to build the controller and exit.
        QVERIFY(child.waitForFinished(60000));
        const QByteArray errors = child.readAllStandardError();
        if (stops) {
            // A stop may show as a crash or as a nonzero exit code; either way, its message must
            // name the rule.
            QVERIFY2(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0, errors.constData());
            QVERIFY2(errors.contains("0 < grace < maximum"), errors.constData());
        } else {
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QVERIFY2(child.exitCode() == 0, errors.constData());
        }
    }
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(constructOnly)) {
        const QStringList values = qEnvironmentVariable(constructOnly).split(QLatin1Char(' '));
        FakeAssertionBackend::State backend;
        PowerAssertionManager power(std::make_unique<FakeAssertionBackend>(backend));
        AgentAwayController away(power, values.value(0).toDouble(), values.value(1).toDouble());
        // Reached only when construction accepted the values; the parent reads exit 0 as not
        // stopped.
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestAgentAwayController test;
    // Runs every private slot, data rows included, with the test's command-line options.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_AgentAwayController.moc"
