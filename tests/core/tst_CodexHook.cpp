// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/AgentLifecycleRegistry.h"
#include "core/CodexHook.h"

#include <QTest>

using namespace zorvik;

namespace {

// "working/-", "inactive/-", … or "none" for no transition, "malformed" when decoding fails.
QString reduce(const QByteArray& payload) {
    // Decoding and reducing are separate steps, so the result tells them apart: a payload that
    // fails to decode never reaches the reducer and reads "malformed", while a decoded event the
    // reducer does not map reads "none".
    const std::optional<CodexHookEvent> event = CodexHookEvent::decode(payload);
    if (!event)
        return QStringLiteral("malformed");
    const std::optional<AgentLifecycleTransition> transition = CodexLifecycleReducer::transition(*event);
    if (!transition)
        return QStringLiteral("none");
    // Each half of the transition is optional and prints as "-" when absent, so a transition that
    // sets only the working activity reads "working/-".
    return (transition->activity ? rawValue(*transition->activity) : QStringLiteral("-")) + QLatin1Char('/') +
           (transition->outcome ? rawValue(*transition->outcome) : QStringLiteral("-"));
}

// Every payload carries session "c1". The extra text is spliced in right after the event name's
// closing quote, so it must start with a comma. For example, hook("Stop", ",'turn_id':'t'") with
// double quotes yields an object with three keys.
QByteArray hook(const char* name, const char* extra = "") {
    return QByteArray("{\"session_id\":\"c1\",\"hook_event_name\":\"") + name + '"' + extra + '}';
}

} // namespace

class TestCodexHook : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesFields_data() {
        QTest::addColumn<QByteArray>("payload");
        // A QVariant column is used so that an invalid QVariant can stand for "no turn".
        QTest::addColumn<QVariant>("turnID"); // invalid = absent
        QTest::newRow("without turn") << hook("Stop") << QVariant();
        // A null turn_id and a missing one both decode to no turn. Keys the decoder does not know
        // about are ignored.
        QTest::newRow("null turn") << hook("Stop", R"(,"turn_id":null)") << QVariant();
        QTest::newRow("with turn") << hook("Stop", R"(,"turn_id":"t-9")") << QVariant("t-9");
        QTest::newRow("unlisted keys")
            << hook("Stop", R"(,"turn_id":"t","model":5,"cwd":null)") << QVariant("t");
    }
    void decodesFields() {
        QFETCH(QByteArray, payload);
        QFETCH(QVariant, turnID);
        // Session and event name are fixed by hook(), so only the turn differs between rows. The
        // expected value starts with no turn and gets one only when the row supplies it.
        CodexHookEvent expected{QStringLiteral("c1"), std::nullopt, QStringLiteral("Stop")};
        if (turnID.isValid())
            expected.turnID = turnID.toString();
        const std::optional<CodexHookEvent> decoded = CodexHookEvent::decode(payload);
        QVERIFY(decoded);
        QCOMPARE(*decoded, expected);
    }

    // The rows fall into three groups: events the reducer maps, events that decode but map to
    // nothing, and payloads that fail decoding.
    void reducesEvents_data() {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("transition");
        QTest::newRow("SessionStart") << hook("SessionStart") << "working/-";
        QTest::newRow("UserPromptSubmit") << hook("UserPromptSubmit") << "working/-";
        QTest::newRow("PreToolUse") << hook("PreToolUse") << "working/-";
        QTest::newRow("PostToolUse") << hook("PostToolUse") << "working/-";
        QTest::newRow("PermissionRequest") << hook("PermissionRequest") << "needs_attention/-";
        QTest::newRow("Stop with unlisted keys")
            << hook("Stop", R"(,"backgroundTaskCount":3,"background_tasks":[1],"x":{})") << "inactive/-";
        QTest::newRow("Interrupt") << hook("Interrupt") << "inactive/-";
        QTest::newRow("SessionEnd") << hook("SessionEnd") << "inactive/-";
        // A turn id decodes but has no effect on the transition.
        QTest::newRow("turn id changes nothing") << hook("Stop", R"(,"turn_id":"t2")") << "inactive/-";
        // These names decode fine but have no mapping in the Codex reducer, so they give "none"
        // rather than "malformed".
        QTest::newRow("StopFailure is Claude's") << hook("StopFailure") << "none";
        QTest::newRow("Notification is Claude's")
            << hook("Notification", R"(,"notification_type":"permission_prompt")") << "none";
        QTest::newRow("Elicitation is Claude's") << hook("Elicitation") << "none";
        QTest::newRow("PostToolUseFailure is Claude's") << hook("PostToolUseFailure") << "none";
        // Event names match case-sensitively, so "STOP" decodes but maps to nothing.
        QTest::newRow("case differs") << hook("STOP") << "none";
        // From here on, each row fails in decoding itself: a missing session, a non-string
        // session, a null event name, a non-string turn, or a top-level value that is not an
        // object.
        QTest::newRow("turn without session")
            << QByteArray(R"({"turn_id":"t","hook_event_name":"Stop"})") << "malformed";
        QTest::newRow("numeric session")
            << QByteArray(R"({"session_id":1,"hook_event_name":"Stop"})") << "malformed";
        QTest::newRow("null event name")
            << QByteArray(R"({"session_id":"c1","hook_event_name":null})") << "malformed";
        QTest::newRow("numeric turn") << hook("Stop", R"(,"turn_id":4)") << "malformed";
        QTest::newRow("not an object") << QByteArray(R"("Stop")") << "malformed";
    }
    void reducesEvents() {
        QFETCH(QByteArray, payload);
        QFETCH(QString, transition);
        QCOMPARE(reduce(payload), transition);
    }

    // Drives one Codex session through a prompt and then a stop. Activity ends inactive, but the
    // outcome stays unknown and no outcome entry is recorded, because no transition sets one.
    void outcomeStaysUnknownAfterATurn() {
        AgentLifecycleRegistry registry;
        const AgentLifecycleIdentity session{AgentProvider::codex, QStringLiteral("c1")};
        for (const char* name : {"UserPromptSubmit", "Stop"}) {
            // The dereferences rely on both events decoding and mapping to a transition, which
            // reducesEvents checks row by row.
            const auto transition = CodexLifecycleReducer::transition(*CodexHookEvent::decode(hook(name)));
            QVERIFY(registry.apply(*transition, session));
        }
        QCOMPARE(registry.sessionActivities().at(session), AgentActivityState::inactive);
        QCOMPARE(registry.outcome(session), AgentOutcomeState::unknown);
        QVERIFY(registry.sessionOutcomes().empty());
    }

    void transportNames() {
        // The exact transport constants are pinned, so renaming either one fails this test.
        QCOMPARE(CodexHookTransport::notificationName, QStringLiteral("com.zorvik.macutility.codex-hook-v1"));
        QCOMPARE(CodexHookTransport::payloadKey, QStringLiteral("payload"));
    }
};

// QTEST_GUILESS_MAIN runs the tests without a GUI application object. The moc include is needed
// because this .cpp declares a Q_OBJECT class.
QTEST_GUILESS_MAIN(TestCodexHook)
#include "tst_CodexHook.moc"
