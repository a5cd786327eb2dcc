// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/AgentLifecycleRegistry.h"
#include "core/ClaudeHook.h"

#include <QTest>

using namespace zorvik;

namespace {

// "working/-", "inactive/completed", … or "none" for no transition.
QString describe(const std::optional<AgentLifecycleTransition>& transition) {
    // No transition at all reads "none"; otherwise each missing part is "-", so an activity with
    // no outcome reads like "inactive/-".
    if (!transition)
        return QStringLiteral("none");
    return (transition->activity ? rawValue(*transition->activity) : QStringLiteral("-")) + QLatin1Char('/') +
           (transition->outcome ? rawValue(*transition->outcome) : QStringLiteral("-"));
}

// What a payload amounts to: "malformed", or the reducer's transition as described above.
QString reduce(const QByteArray& payload) {
    // Decoding is tried first, so a payload that fails to decode never reaches the reducer.
    const std::optional<ClaudeHookEvent> event = ClaudeHookEvent::decode(payload);
    return event ? describe(ClaudeLifecycleReducer::transition(*event)) : QStringLiteral("malformed");
}

// Builds a hook object for session "s1"; extra is spliced in as raw JSON right after the name, so
// it must begin with a comma, e.g. hook("Stop", ",\"backgroundTaskCount\":0") gives
// {"session_id":"s1","hook_event_name":"Stop","backgroundTaskCount":0}.
QByteArray hook(const char* name, const char* extra = "") {
    return QByteArray("{\"session_id\":\"s1\",\"hook_event_name\":\"") + name + '"' + extra + '}';
}

} // namespace

class TestClaudeHook : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An invalid QVariant marks an optional field the decoder must leave absent; keys not listed
    // in the rows are ignored whatever their type.
    void decodesFields_data() {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("sessionID");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("notificationType"); // invalid = absent
        QTest::addColumn<QVariant>("backgroundTaskCount");
        const QVariant absent;

        QTest::newRow("required only") << hook("Stop") << "s1"
                                       << "Stop" << absent << absent;
        QTest::newRow("unlisted keys ignored")
            << hook("Stop", R"(,"cwd":"/tmp","transcript_path":7,"extra":{"a":[1]})") << "s1"
            << "Stop" << absent << absent;
        QTest::newRow("nulls leave optionals absent")
            << hook("Stop", R"(,"notification_type":null,"backgroundTaskCount":null,"background_tasks":null)")
            << "s1"
            << "Stop" << absent << absent;
        QTest::newRow("notification type")
            << hook("Notification", R"(,"notification_type":"idle_prompt")") << "s1"
            << "Notification" << QVariant("idle_prompt") << absent;
        QTest::newRow("explicit count") << hook("Stop", R"(,"backgroundTaskCount":3)") << "s1"
                                        << "Stop" << absent << QVariant(3);
        // A double with no fraction counts as that whole number.
        QTest::newRow("count written as a whole double")
            << hook("Stop", R"(,"backgroundTaskCount":2.0)") << "s1"
            << "Stop" << absent << QVariant(2);
        // With no explicit count, the count is the array's length; its elements can be of any
        // type.
        QTest::newRow("array length, contents not read")
            << hook("Stop", R"(,"background_tasks":[{"id":1},null,"x"])") << "s1"
            << "Stop" << absent << QVariant(3);
        QTest::newRow("empty array is zero") << hook("Stop", R"(,"background_tasks":[])") << "s1"
                                             << "Stop" << absent << QVariant(0);
        // An explicit count is used even when it is 0 and the array is not empty.
        QTest::newRow("explicit count wins over the array")
            << hook("Stop", R"(,"backgroundTaskCount":0,"background_tasks":[1,2])") << "s1"
            << "Stop" << absent << QVariant(0);
        // A count is any whole number from 0 to the largest 64-bit one, however it is written.
        QTest::newRow("largest signed 64-bit count")
            << hook("Stop", R"(,"backgroundTaskCount":9223372036854775807)") << "s1"
            << "Stop" << absent << QVariant(Q_UINT64_C(9223372036854775807));
        QTest::newRow("one past the largest signed 64-bit count")
            << hook("Stop", R"(,"backgroundTaskCount":9223372036854775808)") << "s1"
            << "Stop" << absent << QVariant(Q_UINT64_C(9223372036854775808));
        // 2^64 − 1 is accepted exactly, so counts are not limited to the signed range.
        QTest::newRow("largest 64-bit count")
            << hook("Stop", R"(,"backgroundTaskCount":18446744073709551615)") << "s1"
            << "Stop" << absent << QVariant(Q_UINT64_C(18446744073709551615));
        // Read as a decimal, the mantissa times 10^19 gives 18446744073709551615 with no rounding.
        QTest::newRow("largest 64-bit count with an exponent")
            << hook("Stop", R"(,"backgroundTaskCount":1.8446744073709551615E+19)") << "s1"
            << "Stop" << absent << QVariant(Q_UINT64_C(18446744073709551615));
        // 4.000 × 10^1 = 40.
        QTest::newRow("count with a fraction of zeros")
            << hook("Stop", R"(,"backgroundTaskCount":4.000e1)") << "s1"
            << "Stop" << absent << QVariant(Q_UINT64_C(40));
        // Negative zero is read as zero, not as a negative count.
        QTest::newRow("negative zero") << hook("Stop", R"(,"backgroundTaskCount":-0)") << "s1"
                                       << "Stop" << absent << QVariant(Q_UINT64_C(0));
        // The escaped key unescapes to backgroundTaskCount and counts; 2^64 − 2 must come out
        // exactly, which a double cannot hold; text inside a string value that merely looks like
        // the key counts for nothing.
        QTest::newRow("count spaced and escaped key")
            << QByteArray("{ \"session_id\" : \"s1\" , \"hook_event_name\":\"Stop\", "
                          "\"background\\u0054askCount\" : 18446744073709551614 , "
                          "\"x\":\"\\\"backgroundTaskCount\\\":1\"}")
            << "s1"
            << "Stop" << absent << QVariant(Q_UINT64_C(18446744073709551614));
        // Only the top-level key counts; a -1 or 7 nested inside other values is neither read nor
        // rejected.
        QTest::newRow("nested counts are not the event's")
            << hook("Stop", ",\"tool\":{\"backgroundTaskCount\":-1,\"a\":[{\"backgroundTaskCount\":7}]},"
                            "\"backgroundTaskCount\":18446744073709551615,\"after\":[1,{\"b\":\"}\"}]")
            << "s1"
            << "Stop" << absent << QVariant(Q_UINT64_C(18446744073709551615));
        // A null count counts as absent, so the array's length of 1 is used.
        QTest::newRow("null count falls back to the array")
            << hook("Stop", R"(,"backgroundTaskCount":null,"background_tasks":[1])") << "s1"
            << "Stop" << absent << QVariant(1);
        // The session id is kept as it is, spaces included, after JSON unescaping.
        QTest::newRow("session id verbatim")
            << QByteArray(R"({"session_id":" Ab\u00e9 ","hook_event_name":"x"})")
            << QString::fromUtf8(" Abé ") << "x" << absent << absent;
    }
    // Builds the expected event from the row, filling the optionals only where the row gives a
    // value, and compares it with the decoded one as a whole.
    void decodesFields() {
        QFETCH(QByteArray, payload);
        QFETCH(QString, sessionID);
        QFETCH(QString, name);
        QFETCH(QVariant, notificationType);
        QFETCH(QVariant, backgroundTaskCount);
        const std::optional<ClaudeHookEvent> decoded = ClaudeHookEvent::decode(payload);
        QVERIFY(decoded);
        ClaudeHookEvent expected{sessionID, name, std::nullopt, std::nullopt};
        if (notificationType.isValid())
            expected.notificationType = notificationType.toString();
        if (backgroundTaskCount.isValid())
            expected.backgroundTaskCount = backgroundTaskCount.toULongLong();
        QCOMPARE(*decoded, expected);
    }

    // A required field that is absent, null or not a string fails the decode, as does a count that
    // is text, fractional, negative or above 2^64 − 1, or a task list that is not an array.
    void rejectsMalformedPayloads_data() {
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("not JSON") << QByteArray("session_id=s1");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("array") << QByteArray(R"([{"session_id":"s1","hook_event_name":"Stop"}])");
        QTest::newRow("no session id") << QByteArray(R"({"hook_event_name":"Stop"})");
        QTest::newRow("null session id") << QByteArray(R"({"session_id":null,"hook_event_name":"Stop"})");
        QTest::newRow("numeric session id") << QByteArray(R"({"session_id":12,"hook_event_name":"Stop"})");
        QTest::newRow("no event name") << QByteArray(R"({"session_id":"s1"})");
        QTest::newRow("numeric event name") << QByteArray(R"({"session_id":"s1","hook_event_name":3})");
        QTest::newRow("numeric notification type") << hook("Notification", R"(,"notification_type":1)");
        QTest::newRow("count as text") << hook("Stop", R"(,"backgroundTaskCount":"0")");
        QTest::newRow("fractional count") << hook("Stop", R"(,"backgroundTaskCount":0.5)");
        QTest::newRow("count beyond 64 bits") << hook("Stop", R"(,"backgroundTaskCount":1e300)");
        QTest::newRow("one past the largest 64-bit count")
            << hook("Stop", R"(,"backgroundTaskCount":18446744073709551616)");
        QTest::newRow("far past the largest 64-bit count")
            << hook("Stop", R"(,"backgroundTaskCount":184467440737095516150)");
        // As a double this would round to a whole number, so the decoder must see the fraction in
        // the text itself.
        QTest::newRow("fraction near the largest count")
            << hook("Stop", R"(,"backgroundTaskCount":18446744073709551614.5)");
        QTest::newRow("negative count") << hook("Stop", R"(,"backgroundTaskCount":-1)");
        QTest::newRow("most negative 64-bit count")
            << hook("Stop", R"(,"backgroundTaskCount":-9223372036854775808)");
        QTest::newRow("fraction written with an exponent") << hook("Stop", R"(,"backgroundTaskCount":25e-1)");
        QTest::newRow("negative whole double") << hook("Stop", R"(,"backgroundTaskCount":-2.0)");
        // Rejected as a fraction rather than taken as zero.
        QTest::newRow("tiny fraction") << hook("Stop", R"(,"backgroundTaskCount":1e-400)");
        QTest::newRow("tasks not an array") << hook("Stop", R"(,"background_tasks":{"a":1})");
    }
    void rejectsMalformedPayloads() {
        QFETCH(QByteArray, payload);
        QVERIFY(!ClaudeHookEvent::decode(payload));
    }

    // Event names and notification types match exactly, case included; only the two prompt types
    // need attention, and Stop completes only when the count it resolves to is 0.
    void reducesEvents_data() {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("transition");
        QTest::newRow("SessionStart") << hook("SessionStart") << "working/-";
        QTest::newRow("UserPromptSubmit with unlisted keys")
            << hook("UserPromptSubmit", R"(,"prompt":"hi","cwd":"/w")") << "working/-";
        QTest::newRow("PreToolUse") << hook("PreToolUse") << "working/-";
        QTest::newRow("PostToolUse") << hook("PostToolUse") << "working/-";
        QTest::newRow("PostToolUseFailure keeps working") << hook("PostToolUseFailure") << "working/-";
        QTest::newRow("PermissionRequest") << hook("PermissionRequest") << "needs_attention/-";
        QTest::newRow("Elicitation") << hook("Elicitation") << "needs_attention/-";
        QTest::newRow("Notification permission_prompt")
            << hook("Notification", R"(,"notification_type":"permission_prompt")") << "needs_attention/-";
        QTest::newRow("Notification agent_needs_input")
            << hook("Notification", R"(,"notification_type":"agent_needs_input")") << "needs_attention/-";
        QTest::newRow("Notification of another type")
            << hook("Notification", R"(,"notification_type":"idle_prompt")") << "none";
        QTest::newRow("Notification type differing in case")
            << hook("Notification", R"(,"notification_type":"Permission_Prompt")") << "none";
        QTest::newRow("Notification without type") << hook("Notification") << "none";
        QTest::newRow("Stop count 0") << hook("Stop", R"(,"backgroundTaskCount":0)") << "inactive/completed";
        // Background tasks are still running, so the turn does not end.
        QTest::newRow("Stop count 2") << hook("Stop", R"(,"backgroundTaskCount":2)") << "none";
        QTest::newRow("Stop empty task array")
            << hook("Stop", R"(,"background_tasks":[])") << "inactive/completed";
        QTest::newRow("Stop one task") << hook("Stop", R"(,"background_tasks":[{}])") << "none";
        QTest::newRow("Stop count 0 beats non-empty array")
            << hook("Stop", R"(,"backgroundTaskCount":0,"background_tasks":[{},{}])") << "inactive/completed";
        QTest::newRow("Stop count 1 beats empty array")
            << hook("Stop", R"(,"backgroundTaskCount":1,"background_tasks":[])") << "none";
        // With no count from either source, Stop changes nothing.
        QTest::newRow("Stop without any count") << hook("Stop") << "none";
        QTest::newRow("StopFailure") << hook("StopFailure") << "inactive/failed";
        // SessionEnd sets the activity to inactive but leaves the outcome alone.
        QTest::newRow("SessionEnd leaves the outcome") << hook("SessionEnd") << "inactive/-";
        QTest::newRow("lower-case stop") << hook("stop", R"(,"backgroundTaskCount":0)") << "none";
        QTest::newRow("unlisted name") << hook("PreCompact") << "none";
        QTest::newRow("Codex-only Interrupt") << hook("Interrupt") << "none";
        // A wrongly typed optional field fails the decode even for an event that does not use it.
        QTest::newRow("malformed") << hook("SessionStart", R"(,"notification_type":false)") << "malformed";
    }
    // Compares the reduce helper's description with the row's transition.
    void reducesEvents() {
        QFETCH(QByteArray, payload);
        QFETCH(QString, transition);
        QCOMPARE(reduce(payload), transition);
    }

    // A completed outcome stays through the next turn's working state, until StopFailure replaces
    // it with failed.
    void aTurnEndsWithItsOutcomeKeptIntoTheNext() {
        AgentLifecycleRegistry registry;
        const AgentLifecycleIdentity session{AgentProvider::claude, QStringLiteral("s1")};
        // The payload is assumed to decode; events the reducer ignores never reach the registry,
        // and apply's result tells whether the session's state changed.
        auto feed = [&](const QByteArray& payload) {
            const auto transition = ClaudeLifecycleReducer::transition(*ClaudeHookEvent::decode(payload));
            return transition ? registry.apply(*transition, session) : std::nullopt;
        };
        QVERIFY(feed(hook("UserPromptSubmit")));
        // The session is already working, so applying another working transition changes nothing.
        QVERIFY(!feed(hook("PreToolUse"))); // already working
        QVERIFY(feed(hook("Stop", R"(,"background_tasks":[])")));
        QCOMPARE(registry.outcome(session), AgentOutcomeState::completed);
        QVERIFY(feed(hook("UserPromptSubmit")));
        QCOMPARE(registry.sessionActivities().at(session), AgentActivityState::working);
        QCOMPARE(registry.outcome(session), AgentOutcomeState::completed);
        QVERIFY(feed(hook("StopFailure")));
        QCOMPARE(registry.outcome(session), AgentOutcomeState::failed);
    }

    // Fixes the notification name and payload key, so any change to either fails here.
    void transportNames() {
        QCOMPARE(ClaudeHookTransport::notificationName,
                 QStringLiteral("com.zorvik.macutility.claude-hook-v1"));
        QCOMPARE(ClaudeHookTransport::payloadKey, QStringLiteral("payload"));
    }
};

// Runs the slots with a core application only, with no GUI.
QTEST_GUILESS_MAIN(TestClaudeHook)
#include "tst_ClaudeHook.moc"
