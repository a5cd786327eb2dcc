// SPDX-License-Identifier: GPL-3.0-or-later
// The store's agent and screenshot entry points under both capability presets: dormant with
// `free`, live with `internalResearch`.

#include "AwaitTask.h"
#include "StoreFixture.h"
#include "core/ScreenshotCleaner.h"
#include "core/StateStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zorvik;
using zorvik::testing::StoreParts;

namespace {

// These are the exact lastError texts the free preset reports for its two dormant features.
// unrelated carries the presentation prefix that leaveUnrelatedMessage produces.
const QString noAgentAway = QStringLiteral("此版本不包含 AI 離席模式");
const QString noScreenshots = QStringLiteral("此版本不包含截圖整理");
const QString unrelated = QStringLiteral("簡報模式：something else");

// The payload is built by plain concatenation with no escaping, so arguments must not contain
// quotes. extra goes raw before the closing brace and must start with a comma. For example,
// claude("a", "Notification", ",\"notification_type\":\"permission_prompt\"") yields
// {"session_id":"a","hook_event_name":"Notification","notification_type":"permission_prompt"}.
QByteArray claude(const char* session, const char* event, const char* extra = "") {
    return QByteArray("{\"session_id\":\"") + session + "\",\"hook_event_name\":\"" + event + '"' + extra +
           '}';
}

// Same shape as claude, with no room for extra fields.
QByteArray codex(const char* session, const char* event) {
    return QByteArray("{\"session_id\":\"") + session + "\",\"hook_event_name\":\"" + event + "\"}";
}

// Remembers folders by path; records every call.
struct RecordingBookmarks final : ScreenshotFolderBookmarks {
    // log refers to the fixture's list, so the fixture must outlive this object.
    explicit RecordingBookmarks(QStringList& log) : log(log) {}
    // The bookmark is just the folder's local path in UTF-8, so resolve rebuilds the same URL from
    // it.
    QByteArray bookmark(const QUrl& folder) override { return folder.toLocalFile().toUtf8(); }
    // Resolution's second field is always false here.
    Resolution resolve(const QByteArray& bytes) override {
        return {QUrl::fromLocalFile(QString::fromUtf8(bytes)), false};
    }
    // Access always succeeds. Each start and stop is logged by the folder's file name, so tests
    // can compare exact call sequences.
    bool startAccessing(const QUrl& folder) override {
        log << QStringLiteral("start ") + folder.fileName();
        return true;
    }
    void stopAccessing(const QUrl& folder) override { log << QStringLiteral("stop ") + folder.fileName(); }
    QStringList& log;
};

// Logs each recycle and then deletes the file outright, so tests can check that the file is gone.
struct RecordingRecycler final : ScreenshotRecycling {
    explicit RecordingRecycler(QStringList& log) : log(log) {}
    void recycle(const QUrl& url) override {
        log << QStringLiteral("recycle ") + url.fileName();
        QFile::remove(url.toLocalFile());
    }
    QStringList& log;
};

// Members are destroyed in reverse order, so the store in owned goes first, before the parts it
// was built from and the log its services write to.
struct Fixture {
    QStringList log;
    QTemporaryDir desktop;
    StoreParts parts;
    std::unique_ptr<StateStore> owned;

    // Passing services as false leaves bookmarks and recycler unset, which tests the store without
    // platform services. The desktop folder is set in both cases.
    explicit Fixture(ProductCapabilities capabilities, bool services = true) {
        ScreenshotServices screenshots;
        screenshots.desktopFolder = QUrl::fromLocalFile(desktop.path());
        if (services) {
            screenshots.bookmarks = std::make_unique<RecordingBookmarks>(log);
            screenshots.recycler = std::make_unique<RecordingRecycler>(log);
        }
        // The store runs on parts.clock, so tests move its time by changing parts.now.
        owned = parts.makeStore(capabilities, parts.clock, std::move(screenshots));
    }

    StateStore& store() { return *owned; }

    // An old screenshot in the desktop folder.
    QUrl oldShot(const QString& name) {
        // Writes a 3-byte file and backdates its modification time by ten days. That makes it old
        // enough for the oneDay and sevenDays ages but not for thirtyDays. Any I/O failure aborts,
        // since a half-made file would make later checks meaningless.
        const QString path = desktop.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("png") != 3 || !file.flush())
            qFatal("cannot write %s", qPrintable(path));
        if (!file.setFileTime(QDateTime::currentDateTime().addDays(-10), QFileDevice::FileModificationTime))
            qFatal("cannot date %s", qPrintable(path));
        return QUrl::fromLocalFile(path);
    }

    // A message of another feature in lastError.
    void leaveUnrelatedMessage() {
        // Making the desktop write fail makes enterPresentationMode fail and leave its prefixed
        // message. The fault is then turned off so later writes succeed.
        parts.system.failDesktopWrite = true;
        QVERIFY(!zorvik::testing::awaited(
            store().enterPresentationMode(PresentationAppearancePreference::keepCurrent)));
        parts.system.failDesktopWrite = false;
        QVERIFY(store().lastError() && store().lastError()->startsWith(QStringLiteral("簡報模式：")));
    }
};

// A typed empty optional, so QCOMPARE against lastError compares matching types.
std::optional<QString> none() {
    return std::nullopt;
}

// Turns a thrown Failure into its description. It returns nullopt whenever planning does not
// throw, whatever the plan holds.
std::optional<QString> planFailure(StateStore& store) {
    try {
        store.screenshotPlan(ScreenshotAge::sevenDays);
    } catch (const Failure& failure) {
        return failure.description();
    }
    return std::nullopt;
}

} // namespace

class TestStateStoreAgents : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Under free, hook payloads give no transition and leave an earlier message untouched, even
    // for garbage. Enabling Agent Away sets noAgentAway and disabling clears it. Planning throws
    // noScreenshots. Recycling fails each item in order and leaves every file in place. The empty
    // log shows the folder services were never called.
    void freeLeavesEverythingDormant() {
        Fixture f(ProductCapabilities::free());
        f.leaveUnrelatedMessage();
        const auto before = f.store().lastError();
        QCOMPARE(f.store().receiveClaudeHookJSON(claude("s1", "UserPromptSubmit")),
                 std::optional<AgentLifecycleTransition>());
        QCOMPARE(f.store().receiveCodexHookJSON(QByteArray("not json")),
                 std::optional<AgentLifecycleTransition>());
        QCOMPARE(f.store().lastError(), before);
        QVERIFY(f.store().agentSessionActivities().empty());
        QCOMPARE(f.store().claudeWorkingSessionCount(), 0);

        zorvik::testing::awaited(f.store().setAgentAwayEnabled(true));
        QCOMPARE(f.store().lastError(), std::optional(noAgentAway));
        QVERIFY(!f.store().agentAway().isEnabled());
        QCOMPARE(f.store().agentAwayStatus(), QStringLiteral("Agent Away OFF"));
        zorvik::testing::awaited(f.store().setAgentAwayEnabled(false));
        QCOMPARE(f.store().lastError(), none());

        QCOMPARE(planFailure(f.store()), std::optional(noScreenshots));
        ScreenshotCleanupPlan plan;
        plan.folder = QUrl::fromLocalFile(f.desktop.path());
        // The screenshot kind is stamped on all three items, the recording included, so the
        // dormant path is tested on whatever the plan holds.
        for (const char* name :
             {"Screenshot 2024-05-01 at 9.41.07 AM.png", "Screenshot 2024-05-02 at 9.41.07 AM.png",
              "Screen Recording 2024-05-01 at 10.00.00 AM.mov"})
            plan.items.append({f.oldShot(QString::fromUtf8(name)), ScreenshotKind::screenshot, 3, {}});
        const ScreenshotCleanupResult result = f.store().recycleScreenshots(plan);
        QVERIFY(result.recycled.isEmpty());
        QCOMPARE(result.failures.size(), 3);
        for (qsizetype i = 0; i < 3; ++i)
            QCOMPARE(result.failures[i], (ScreenshotCleanupFailure{plan.items[i].url, noScreenshots}));
        QCOMPARE(QDir(f.desktop.path()).entryList(QDir::Files).size(), 3);
        QCOMPARE(f.log, QStringList());
    }

    // Shutdown switches Agent Away off and closes the folder access only where they are live.
    void shutdownStepsFollowTheCapabilities_data() {
        // live selects internalResearch; otherwise the free preset is used.
        QTest::addColumn<bool>("live");
        QTest::newRow("free") << false;
        QTest::newRow("internalResearch") << true;
    }

    // Shutdown always leaves Agent Away off with no claim and no error. Only the live preset
    // closes the authorized folder, logging exactly one stop; under free the folder stays active
    // and nothing is logged.
    void shutdownStepsFollowTheCapabilities() {
        QFETCH(bool, live);
        Fixture f(live ? ProductCapabilities::internalResearch() : ProductCapabilities::free());
        QTemporaryDir chosen;
        f.store().screenshotFolder().authorize(QUrl::fromLocalFile(chosen.path()));
        if (live) {
            zorvik::testing::awaited(f.store().setAgentAwayEnabled(true));
            QVERIFY(f.store().receiveClaudeHookJSON(claude("s1", "UserPromptSubmit")));
            QVERIFY(f.store().agentAway().hasClaim());
        }
        // Setup calls are dropped from the log, so only shutdown's calls are compared.
        f.log.clear();

        zorvik::testing::awaited(f.store().shutdown());
        QCOMPARE(f.store().lastError(), none());
        QVERIFY(!f.store().agentAway().isEnabled());
        QVERIFY(!f.store().agentAway().hasClaim());
        QCOMPARE(f.store().screenshotFolder().activeFolder().has_value(), !live);
        QCOMPARE(f.log,
                 live ? QStringList{QStringLiteral("stop ") + QUrl::fromLocalFile(chosen.path()).fileName()}
                      : QStringList());
    }

    // c1 (Claude) and x1 (Codex, PreToolUse) count as working, and x2 (PermissionRequest) needs
    // attention. The snapshot therefore reports 2 working and lists x2 alone. Repeating c1's event
    // changes nothing and yields no transition.
    void hookEventsReachTheRegistry() {
        Fixture f(ProductCapabilities::internalResearch());
        const auto working = f.store().receiveClaudeHookJSON(claude("c1", "UserPromptSubmit"));
        QCOMPARE(working, std::optional(AgentLifecycleTransition{AgentActivityState::working, std::nullopt}));
        QVERIFY(f.store().receiveCodexHookJSON(codex("x1", "PreToolUse")));
        QVERIFY(f.store().receiveCodexHookJSON(codex("x2", "PermissionRequest")));
        // Nothing new for the session: no transition.
        QCOMPARE(f.store().receiveClaudeHookJSON(claude("c1", "UserPromptSubmit")),
                 std::optional<AgentLifecycleTransition>());
        QCOMPARE(f.store().lastError(), none());

        QCOMPARE(f.store().claudeWorkingSessionCount(), 1);
        QCOMPARE(f.store().codexWorkingSessionCount(), 1);
        QCOMPARE(f.store().claudeSessionActivities(),
                 (QMap<QString, AgentActivityState>{{QStringLiteral("c1"), AgentActivityState::working}}));
        QCOMPARE(f.store().codexSessionActivities().value(QStringLiteral("x2")),
                 AgentActivityState::needsAttention);
        // Three sessions in all, across both providers.
        QCOMPARE(f.store().agentSessionActivities().size(), std::size_t(3));
        const AgentActivitySnapshot snapshot = f.store().agentActivitySnapshot();
        QCOMPARE(snapshot.workingSessionCount, 2);
        QCOMPARE(snapshot.needsAttentionSessions, QList<AgentLifecycleIdentity>{(AgentLifecycleIdentity{
                                                      AgentProvider::codex, QStringLiteral("x2")})});
    }

    // A payload that cannot be read sets its provider's message and applies nothing.
    void malformedPayloads_data() {
        // The malformed rows are: not JSON, no session_id, a top-level array, and a numeric event
        // name. Each one maps to its own provider's message.
        QTest::addColumn<bool>("isClaude");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("message");
        const QString claudeText = QStringLiteral("Claude hook: malformed official hook payload");
        const QString codexText = QStringLiteral("Codex hook: malformed official hook payload");
        QTest::newRow("codex, not json") << false << QByteArray("{") << codexText;
        QTest::newRow("codex, no session")
            << false << QByteArray(R"({"hook_event_name":"Stop"})") << codexText;
        QTest::newRow("claude, array")
            << true << QByteArray(R"([{"session_id":"s","hook_event_name":"Stop"}])") << claudeText;
        QTest::newRow("claude, numeric name")
            << true << QByteArray(R"({"session_id":"s","hook_event_name":3})") << claudeText;
    }

    void malformedPayloads() {
        QFETCH(bool, isClaude);
        QFETCH(QByteArray, payload);
        QFETCH(QString, message);
        Fixture f(ProductCapabilities::internalResearch());
        const auto result =
            isClaude ? f.store().receiveClaudeHookJSON(payload) : f.store().receiveCodexHookJSON(payload);
        QCOMPARE(result, std::optional<AgentLifecycleTransition>());
        QCOMPARE(f.store().lastError(), std::optional(message));
        QVERIFY(f.store().agentSessionActivities().empty());
        // A good payload afterwards clears it.
        QVERIFY(f.store().receiveCodexHookJSON(codex("x", "SessionStart")));
        QCOMPARE(f.store().lastError(), none());
    }

    // The status line through the hold's life, with times on the store's clock.
    void agentAwayStatusFollowsTheHold() {
        // The status line moves from OFF, to idle, to a working count, to a grace countdown, and
        // back to OFF.
        Fixture f(ProductCapabilities::internalResearch());
        QCOMPARE(f.store().agentAwayStatus(), QStringLiteral("Agent Away OFF"));
        zorvik::testing::awaited(f.store().setAgentAwayEnabled(true));
        QCOMPARE(f.store().lastError(), none());
        QCOMPARE(f.store().agentAwayStatus(), QStringLiteral("No supported agents are currently working."));

        f.store().receiveClaudeHookJSON(claude("a", "UserPromptSubmit"));
        f.store().receiveCodexHookJSON(codex("b", "PreToolUse"));
        QVERIFY(f.store().agentAway().hasClaim());
        QCOMPARE(f.store().agentAwayStatus(), QStringLiteral("2 agents working · 0 need attention"));

        f.store().receiveCodexHookJSON(codex("b", "Stop"));
        f.store().receiveClaudeHookJSON(
            claude("a", "Notification", ",\"notification_type\":\"permission_prompt\""));
        // Once no session works (b stopped, a waits on a permission prompt), the grace deadline is
        // now + 45. Advancing 32.7 s leaves 12.3 s, shown as 13s, so the countdown rounds up.
        // Another 20 s passes the deadline, and it shows 0s rather than a negative value.
        QCOMPARE(f.store().agentAway().graceDeadline(), std::optional(f.parts.now + 45));
        f.parts.now += 45 - 12.3;
        QCOMPARE(f.store().agentAwayStatus(), QStringLiteral("Releasing hold in 13s · 1 need attention"));
        f.parts.now += 20;
        QCOMPARE(f.store().agentAwayStatus(), QStringLiteral("Releasing hold in 0s · 1 need attention"));

        // No timer: the passed grace takes effect at the next update.
        QVERIFY(f.store().agentAway().hasClaim());
        // No timer fires on its own; the passed grace takes effect at this update, which drops the
        // claim.
        zorvik::testing::awaited(f.store().updateAgentAway());
        QVERIFY(!f.store().agentAway().hasClaim());

        zorvik::testing::awaited(f.store().setAgentAwayEnabled(false));
        QCOMPARE(f.store().agentAwayStatus(), QStringLiteral("Agent Away OFF"));
    }

    // Making the release of hold 1 fail while disabling leaves an Agent Away message and a status
    // that asks for a retry.
    void releaseThatFailedNeedsRetry() {
        Fixture f(ProductCapabilities::internalResearch());
        zorvik::testing::awaited(f.store().setAgentAwayEnabled(true));
        f.store().receiveClaudeHookJSON(claude("a", "UserPromptSubmit"));
        f.parts.backend.failRelease = {1};
        zorvik::testing::awaited(f.store().setAgentAwayEnabled(false));
        QVERIFY(f.store().lastError()->startsWith(QStringLiteral("Agent Away: ")));
        QCOMPARE(f.store().agentAwayStatus(), QStringLiteral("Agent Away OFF — release needs retry"));
    }

    // Moving the clock 14400 s ahead while a session works reaches the safety limit at the next
    // update. That update drops the claim and switches Agent Away off.
    void safetyLimitSwitchesAgentAwayOff() {
        Fixture f(ProductCapabilities::internalResearch());
        zorvik::testing::awaited(f.store().setAgentAwayEnabled(true));
        f.store().receiveClaudeHookJSON(claude("a", "UserPromptSubmit"));
        f.parts.now += 14400;
        zorvik::testing::awaited(f.store().updateAgentAway());
        QVERIFY(!f.store().agentAway().hasClaim());
        QCOMPARE(f.store().agentAwayStatus(), QStringLiteral("Safety limit reached — Agent Away OFF"));
    }

    // A success of Agent Away clears only a message of Agent Away.
    void agentAwaySuccessClearsOnlyItsOwnMessage() {
        // The first acquire fails, with a detail after the prefix. Once the fault is cleared, the
        // next update takes the claim and clears that message. A later update leaves a
        // presentation message alone.
        Fixture f(ProductCapabilities::internalResearch());
        f.parts.backend.failAcquire = 7;
        zorvik::testing::awaited(f.store().setAgentAwayEnabled(true));
        f.store().receiveClaudeHookJSON(claude("a", "UserPromptSubmit"));
        QVERIFY(f.store().lastError()->startsWith(QStringLiteral("Agent Away: ")));
        QVERIFY(f.store().lastError()->size() > QStringLiteral("Agent Away: ").size());

        f.parts.backend.failAcquire.reset();
        zorvik::testing::awaited(f.store().updateAgentAway());
        QCOMPARE(f.store().lastError(), none());
        QVERIFY(f.store().agentAway().hasClaim());

        f.leaveUnrelatedMessage();
        const auto message = f.store().lastError();
        zorvik::testing::awaited(f.store().updateAgentAway());
        QCOMPARE(f.store().lastError(), message);
    }

    // Only the screenshot-named file is planned; notes.txt is skipped. The plan's folder is the
    // standardized desktop URL, and the ten-day-old shot is too young for thirtyDays. Recycling
    // removes the file.
    void screenshotsPlannedAndRecycled() {
        Fixture f(ProductCapabilities::internalResearch());
        const QUrl shot = f.oldShot(QStringLiteral("Screenshot 2024-05-01 at 9.41.07 AM.png"));
        f.oldShot(QStringLiteral("notes.txt"));
        const std::optional<ScreenshotCleanupPlan> plan = f.store().screenshotPlan(ScreenshotAge::sevenDays);
        QVERIFY(plan);
        QCOMPARE(plan->folder, standardizedFileUrl(QUrl::fromLocalFile(f.desktop.path())));
        QCOMPARE(plan->count(), 1);
        QCOMPARE(f.store().screenshotPlan(ScreenshotAge::thirtyDays)->count(), 0);

        const ScreenshotCleanupResult result = f.store().recycleScreenshots(*plan);
        QCOMPARE(result.recycled, QList<QUrl>{plan->items.front().url});
        QVERIFY(result.failures.isEmpty());
        QVERIFY(!QFile::exists(shot.toLocalFile()));
    }

    // Without the platform's services the move fails per file, with the reason, and moves nothing.
    void withoutServicesNothingIsMoved() {
        // Planning still works without services and does not throw. Recycling fails per file with
        // the could-not-move reason, and the file stays.
        Fixture f(ProductCapabilities::internalResearch(), false);
        const QUrl shot = f.oldShot(QStringLiteral("Screenshot 2024-05-01 at 9.41.07 AM.png"));
        const std::optional<ScreenshotCleanupPlan> plan = f.store().screenshotPlan(ScreenshotAge::oneDay);
        QVERIFY(plan);
        const ScreenshotCleanupResult result = f.store().recycleScreenshots(*plan);
        QVERIFY(result.recycled.isEmpty());
        QCOMPARE(result.failures.size(), 1);
        QVERIFY(result.failures.front().reason.startsWith(ScreenshotCleaner::reasonCouldNotMovePrefix));
        QVERIFY(QFile::exists(shot.toLocalFile()));
        QVERIFY(planFailure(f.store()) == none());
    }

    // Removing the desktop folder makes planning throw instead of returning an empty plan.
    void unreadableFolderFailsThePlan() {
        Fixture f(ProductCapabilities::internalResearch());
        QVERIFY(f.desktop.remove());
        QVERIFY(planFailure(f.store()).has_value());
    }
};

// Runs the slots without a GUI application object.
QTEST_GUILESS_MAIN(TestStateStoreAgents)
#include "tst_StateStoreAgents.moc"
