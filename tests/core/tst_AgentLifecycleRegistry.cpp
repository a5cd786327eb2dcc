// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/AgentActivityCoordinator.h"
#include "core/AgentLifecycleRegistry.h"

#include <QJsonDocument>
#include <QTest>

using namespace zorvik;

namespace {

using Activity = AgentActivityState;
using Outcome = AgentOutcomeState;
using Transition = AgentLifecycleTransition;

// Shorthand for building identities. The same session ID under the two providers gives two
// distinct identities, and the equality, counting and snapshot tests below depend on that.
AgentLifecycleIdentity claude(const QString& id) {
    return {AgentProvider::claude, id};
}
AgentLifecycleIdentity codex(const QString& id) {
    return {AgentProvider::codex, id};
}

} // namespace

class TestAgentLifecycleRegistry : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Pins the exact text form of every provider, activity and outcome value. needsAttention is
    // written "needs_attention", with an underscore, so renaming the enumerator must not change
    // this text.
    void textForms() {
        QCOMPARE(rawValue(AgentProvider::claude), QStringLiteral("claude"));
        QCOMPARE(rawValue(AgentProvider::codex), QStringLiteral("codex"));
        QCOMPARE(rawValue(Activity::working), QStringLiteral("working"));
        QCOMPARE(rawValue(Activity::needsAttention), QStringLiteral("needs_attention"));
        QCOMPARE(rawValue(Activity::inactive), QStringLiteral("inactive"));
        QCOMPARE(rawValue(Outcome::completed), QStringLiteral("completed"));
        QCOMPARE(rawValue(Outcome::failed), QStringLiteral("failed"));
        QCOMPARE(rawValue(Outcome::interrupted), QStringLiteral("interrupted"));
        QCOMPARE(rawValue(Outcome::unknown), QStringLiteral("unknown"));
    }

    // Round trip of an identity through JSON. The compact form has the keys "provider" and
    // "sessionID". fromJson gives an empty result for a provider name it does not know and for a
    // sessionID that is not a string, so a caller must check the optional before using it.
    void identityJson() {
        const AgentLifecycleIdentity identity = codex(QStringLiteral("abc"));
        QCOMPARE(QJsonDocument(identity.toJson()).toJson(QJsonDocument::Compact),
                 QByteArray(R"({"provider":"codex","sessionID":"abc"})"));
        QCOMPARE(AgentLifecycleIdentity::fromJson(identity.toJson()), identity);
        QVERIFY(!AgentLifecycleIdentity::fromJson(
            QJsonDocument::fromJson(R"({"provider":"gemini","sessionID":"abc"})").object()));
        QVERIFY(!AgentLifecycleIdentity::fromJson(
            QJsonDocument::fromJson(R"({"provider":"claude","sessionID":5})").object()));
        // Equality takes the provider into account. Equal identities hash alike, which their use
        // as hash keys requires.
        QVERIFY(claude(QStringLiteral("x")) != codex(QStringLiteral("x")));
        QCOMPARE(qHash(claude(QStringLiteral("x"))), qHash(claude(QStringLiteral("x"))));
    }

    // apply returns the transition only when it changed what is stored for the session, and
    // nothing otherwise. For example, working on a new session comes back, and the same working
    // again gives nothing. An outcome is stored only when the transition carries one, so after
    // working alone the outcome map is empty and outcome() reports unknown.
    void applyReportsOnlyChanges() {
        AgentLifecycleRegistry registry;
        const auto session = claude(QStringLiteral("s"));
        const Transition working{Activity::working, std::nullopt};
        QCOMPARE(registry.apply(working, session), working);
        QVERIFY(registry.sessionOutcomes().empty());
        QCOMPARE(registry.outcome(session), Outcome::unknown);
        QVERIFY(!registry.apply(working, session));

        const Transition done{Activity::inactive, Outcome::completed};
        QCOMPARE(registry.apply(done, session), done);
        QCOMPARE(registry.outcome(session), Outcome::completed);
        // Only the outcome differs: still a change, and the whole transition comes back.
        const Transition failedAgain{Activity::inactive, Outcome::failed};
        QCOMPARE(registry.apply(failedAgain, session), failedAgain);
        QVERIFY(!registry.apply(failedAgain, session));

        // A new activity without an outcome leaves the stored outcome alone, so failed survives
        // the move back to working.
        QCOMPARE(registry.apply(working, session), working);
        QCOMPARE(registry.outcome(session), Outcome::failed);
        // An empty transition changes nothing. On a session never seen it also creates no entry,
        // so only "s" is in the activity map.
        QVERIFY(!registry.apply(Transition{}, session));
        QVERIFY(!registry.apply(Transition{}, claude(QStringLiteral("never seen"))));
        QCOMPARE(registry.sessionActivities().size(), std::size_t(1));
    }

    // An inactive session stays listed until it is removed. It is simply not counted as working.
    void inactiveSessionsStay() {
        AgentLifecycleRegistry registry;
        const auto session = codex(QStringLiteral("s"));
        registry.apply({Activity::inactive, std::nullopt}, session);
        QCOMPARE(registry.sessionActivities(), (AgentActivityMap{{session, Activity::inactive}}));
        QCOMPARE(registry.workingSessionCount(), 0);
    }

    // Only working sessions are counted; needsAttention and inactive are not. The ID "same" under
    // both providers counts once for each, so the total is 2 and each provider has 1.
    void countsPerProvider() {
        AgentLifecycleRegistry registry;
        registry.apply({Activity::working, std::nullopt}, claude(QStringLiteral("same")));
        registry.apply({Activity::working, std::nullopt}, codex(QStringLiteral("same")));
        registry.apply({Activity::needsAttention, std::nullopt}, claude(QStringLiteral("ask")));
        registry.apply({Activity::inactive, Outcome::completed}, codex(QStringLiteral("done")));
        QCOMPARE(registry.workingSessionCount(), 2);
        QCOMPARE(registry.workingSessionCount(AgentProvider::claude), 1);
        QCOMPARE(registry.workingSessionCount(AgentProvider::codex), 1);
        const QMap<QString, Activity> expectedClaude{{QStringLiteral("same"), Activity::working},
                                                     {QStringLiteral("ask"), Activity::needsAttention}};
        QCOMPARE(registry.activities(AgentProvider::claude), expectedClaude);
        // activities(provider) is keyed by session ID alone and lists every activity, so codex has
        // both "same" and "done".
        QCOMPARE(registry.activities(AgentProvider::codex).size(), 2);

        // remove drops a session's activity and its outcome together. "done" was the only session
        // with an outcome, so the outcome map is empty afterwards and "done" reads unknown again.
        // The one session still working is codex "same".
        registry.remove(claude(QStringLiteral("same")));
        registry.remove(codex(QStringLiteral("done")));
        QCOMPARE(registry.workingSessionCount(), 1);
        QCOMPARE(registry.workingSessionCount(AgentProvider::claude), 0);
        QVERIFY(!registry.sessionActivities().contains(codex(QStringLiteral("done"))));
        QVERIFY(registry.sessionOutcomes().empty());
        QCOMPARE(registry.outcome(codex(QStringLiteral("done"))), Outcome::unknown);
    }

    // Each row holds a pair whose code-point order is lower before higher. For characters beyond
    // the basic plane, code-point order differs from the order of UTF-16 units.
    void codePointOrder_data() {
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("higher");
        QTest::newRow("ASCII") << "a"
                               << "b";
        // "Z" (0x5A) sorts before "a" (0x61): there is no case folding.
        QTest::newRow("upper case first") << "Z"
                                          << "a";
        // A string sorts before any longer string it is a prefix of.
        QTest::newRow("prefix first") << "ab"
                                      << "abc";
        // U+FF5E is one UTF-16 unit above the surrogates of U+1F600, but the smaller code point.
        QTest::newRow("beyond the basic plane") << QString(QChar(0xFF5E)) << QString::fromUcs4(U"\U0001F600");
        // U+D7FF is the last unit below the surrogate range. It sorts before U+10000 in both
        // orders, which fixes the edge where surrogate handling begins.
        QTest::newRow("surrogates above D7FF") << QString(QChar(0xD7FF)) << QString::fromUcs4(U"\U00010000");
    }
    // The result must be exactly -1, 0 or 1, not merely a number of the right sign. Swapping the
    // arguments flips it.
    void codePointOrder() {
        QFETCH(QString, lower);
        QFETCH(QString, higher);
        QCOMPARE(compareCodePoints(lower, higher), -1);
        QCOMPARE(compareCodePoints(higher, lower), 1);
        QCOMPARE(compareCodePoints(lower, lower), 0);
    }

    // The coordinator holds the registry and builds each snapshot from its current state. An empty
    // registry gives a default snapshot with no active work.
    void snapshotCondensesTheRegistry() {
        AgentLifecycleRegistry registry;
        const AgentActivityCoordinator coordinator(registry);
        QCOMPARE(coordinator.snapshot(), AgentActivitySnapshot{});
        QVERIFY(!coordinator.snapshot().anyActiveWork());

        const QString emoji = QString::fromUcs4(U"\U0001F600");
        const QString fullwidth = QString(QChar(0xFF5E));
        registry.apply({Activity::working, std::nullopt}, claude(QStringLiteral("w")));
        registry.apply({Activity::working, std::nullopt}, codex(QStringLiteral("w")));
        // The sessions are applied in a scrambled order, so the ordering of the snapshot must come
        // from sorting.
        for (const auto& identity : {codex(QStringLiteral("b")), claude(emoji), codex(QStringLiteral("a")),
                                     claude(fullwidth), claude(QStringLiteral("Z"))})
            registry.apply({Activity::needsAttention, std::nullopt}, identity);
        registry.apply({Activity::inactive, Outcome::failed}, claude(QStringLiteral("f")));
        // The reducers never give an outcome without an activity, yet such a session is still listed.
        registry.apply({std::nullopt, Outcome::completed}, codex(QStringLiteral("only outcome")));

        const AgentActivitySnapshot snapshot = coordinator.snapshot();
        QCOMPARE(snapshot.workingSessionCount, 2);
        QVERIFY(snapshot.anyActiveWork());
        // Sorted by provider first, claude before codex, then by session ID in code-point order.
        // So "Z" (0x5A) comes before U+FF5E, which comes before U+1F600, and then "a" comes before
        // "b".
        QCOMPARE(snapshot.needsAttentionSessions,
                 (QList<AgentLifecycleIdentity>{claude(QStringLiteral("Z")), claude(fullwidth), claude(emoji),
                                                codex(QStringLiteral("a")), codex(QStringLiteral("b"))}));
        QCOMPARE(snapshot.needsAttentionCount(), 5);
        QCOMPARE(snapshot.sessionActivities, registry.sessionActivities());
        // Every known session is listed, 9 in all: two working, five needing attention, "f" and
        // "only outcome". A session with no stored outcome appears as unknown.
        QCOMPARE(snapshot.sessionOutcomes.size(), std::size_t(9));
        QCOMPARE(snapshot.sessionOutcomes.at(claude(QStringLiteral("f"))), Outcome::failed);
        QCOMPARE(snapshot.sessionOutcomes.at(codex(QStringLiteral("only outcome"))), Outcome::completed);
        QCOMPARE(snapshot.sessionOutcomes.at(claude(QStringLiteral("w"))), Outcome::unknown);
        // A session that has only an outcome gets an outcome entry but no activity entry.
        QVERIFY(!snapshot.sessionActivities.contains(codex(QStringLiteral("only outcome"))));

        // Computed afresh: a later change shows in the next snapshot only.
        registry.apply({Activity::inactive, std::nullopt}, claude(QStringLiteral("w")));
        QCOMPARE(coordinator.snapshot().workingSessionCount, 1);
        // A snapshot already taken is a separate value and keeps its old count.
        QCOMPARE(snapshot.workingSessionCount, 2);
    }
};

QTEST_GUILESS_MAIN(TestAgentLifecycleRegistry)
#include "tst_AgentLifecycleRegistry.moc"
