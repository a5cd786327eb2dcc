// SPDX-License-Identifier: GPL-3.0-or-later
// The store's work modes over the real controllers, with fake desktop, appearance, output, holds
// and lock requests, and a clock the test sets.

#include "AwaitTask.h"
#include "StoreFixture.h"
#include "core/CafePresetStore.h"
#include "core/CafeWorkController.h"
#include "core/StateStore.h"

#include <QTest>

using namespace zorvik;
using namespace std::chrono_literals;
using zorvik::testing::StoreParts;

namespace {

// Message the store is expected to report when cafe mode is refused because presentation mode
// still has a failed restore to retry; conflictRules expects it even when a break claim is also
// present.
const QString presentationFirst = QStringLiteral("請先重試還原簡報模式，再啟動咖啡廳模式");
// Message expected when cafe mode is refused because a privacy break is still in effect, either by
// its power claim or by a suspended display alone.
const QString backFirst = QStringLiteral("回來後請先點「我回來了」，再啟動咖啡廳模式");
// Message expected when presentation mode is refused because cafe mode still needs a retried
// restore.
const QString cafeFirst = QStringLiteral("請先重試還原咖啡廳模式，再啟動簡報模式");
// Cafe status expected while no session runs and the saved preset is readable;
// unreadablePresetShowsItsWarningWhileIdle shows that an unreadable preset replaces it with a
// warning.
const QString cafeIdle = QStringLiteral("尚未啟動");

// Each test builds its own Fixture, so the fake system, holds, clock and store never carry state
// from one test row to the next.
struct Fixture {
    StoreParts parts;
    // Declared after parts so the fakes exist before makeStore builds the store over them.
    // unreadablePresetShowsItsWarningWhileIdle replaces it to make a new store read new defaults,
    // and storeGoneBeforeTheLockRequestEnds resets it to destroy the store mid-request.
    std::unique_ptr<StateStore> owned = parts.makeStore();

    StateStore& store() { return *owned; }
    PowerAssertionManager& power() { return *parts.power; }

    // Starts a privacy break and completes its lock request.
    void lockedBreak() {
        // The task stays pending on the fake screen's lock request until succeed or fail is
        // called, so the request must be answered before awaiting or the wait cannot finish.
        QCoro::Task<bool> begin = store().beginPrivacyBreak();
        parts.screen->succeed();
        QVERIFY(zorvik::testing::awaited(std::move(begin)));
    }

    // Cafe mode whose end could not put the desktop back.
    void cafeNeedingRecovery() {
        // Starts with the desktop writable, so the start itself succeeds and only the restore on
        // end fails.
        QVERIFY(zorvik::testing::awaited(store().startCafeWork()));
        // Makes the icon restore fail during the end, leaving cafe mode with a restore to retry.
        parts.system.failDesktopWrite = true;
        QVERIFY(!zorvik::testing::awaited(store().endCafeWork()));
        // Switched back so later steps in the same row can write the desktop again; the recovery
        // state stays.
        parts.system.failDesktopWrite = false;
        QVERIFY(store().cafeWork().needsRecovery());
    }

    // Same pattern as cafeNeedingRecovery: entering succeeds, then a failed desktop write on exit
    // leaves presentation mode needing a retried restore.
    void presentationNeedingRecovery() {
        QVERIFY(zorvik::testing::awaited(
            store().enterPresentationMode(PresentationAppearancePreference::keepCurrent)));
        parts.system.failDesktopWrite = true;
        QVERIFY(!zorvik::testing::awaited(store().exitPresentationMode()));
        parts.system.failDesktopWrite = false;
        QVERIFY(store().presentation().needsRecovery());
    }

    // Runs one named step of a data row's set-up list, in list order. An unknown name fails the
    // test instead of passing silently with nothing set up.
    void setUp(const QString& step) {
        // The privacy claim and display suspended steps below go straight to the power manager and
        // ignore its result, so a break's traces exist without a lock request or a privacy
        // controller break.
        if (step == QLatin1String("cafe running"))
            QVERIFY(zorvik::testing::awaited(store().startCafeWork()));
        else if (step == QLatin1String("cafe needs recovery"))
            cafeNeedingRecovery();
        else if (step == QLatin1String("presentation on"))
            QVERIFY(zorvik::testing::awaited(
                store().enterPresentationMode(PresentationAppearancePreference::dark)));
        else if (step == QLatin1String("presentation needs recovery"))
            presentationNeedingRecovery();
        else if (step == QLatin1String("privacy claim"))
            zorvik::testing::awaited(power().setPrivacyBreakClaim(true));
        else if (step == QLatin1String("display suspended"))
            zorvik::testing::awaited(power().setDisplaySuspended(true));
        else if (step == QLatin1String("keep screen on"))
            QVERIFY(zorvik::testing::awaited(store().toggle(PowerMode::keepScreenOn)));
        else if (step == QLatin1String("keep working"))
            QVERIFY(zorvik::testing::awaited(store().toggle(PowerMode::keepWorking)));
        else if (step == QLatin1String("desktop hidden"))
            QVERIFY(zorvik::testing::awaited(store().toggleHideDesktop()));
        else if (step == QLatin1String("privacy break"))
            lockedBreak();
        else if (step == QLatin1String("cafe ended")) {
            // Starts and ends normally, so the session leaves nothing to undo.
            QVERIFY(zorvik::testing::awaited(store().startCafeWork()));
            QVERIFY(zorvik::testing::awaited(store().endCafeWork()));
        } else if (step == QLatin1String("cafe past its deadline")) {
            // The clock is set exactly to the deadline, and one tick then ends the session. A
            // session is therefore over once now reaches its deadline, not only after it.
            QVERIFY(zorvik::testing::awaited(store().startCafeWork()));
            parts.now = *store().cafeWork().deadline();
            zorvik::testing::awaited(store().updateCafeWork());
            QVERIFY(!store().cafeWork().isActive());
        } else if (step == QLatin1String("cafe mute left to undo")) {
            // Ending with a failing mute write leaves the output muted and the mute still owed its
            // cleanup, even though the session itself ended.
            QVERIFY(zorvik::testing::awaited(store().startCafeWork()));
            parts.system.failMuteWrite = true;
            QVERIFY(!zorvik::testing::awaited(store().endCafeWork()));
            parts.system.failMuteWrite = false;
            QVERIFY(store().cafeWork().mute().needsCleanup());
        } else
            QFAIL(qPrintable(QStringLiteral("unknown set-up step ") + step));
    }

    // What the system and the holds look like, to tell whether a refused command changed anything.
    QString trace() const {
        // Joins every recorded system write, then appends the number of power backend calls. Equal
        // traces before and after a command mean it made no system write and no hold call.
        return parts.system.writes.join(QLatin1Char(',')) + QStringLiteral(" | ") +
               QString::number(parts.backend.calls.size());
    }
};

// QTest compares a row's value type with the column's exact type, so rows need a real
// std::optional<QString> here and std::nullopt on its own has the wrong type.
std::optional<QString> none() {
    return std::nullopt;
}

} // namespace

// Each test drives the StateStore through the fixture's fakes and awaits its coroutines
// synchronously with awaited, so every check runs after the command has fully finished, unless a
// test keeps the task to answer a pending request first.
class TestStateStoreModes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every rule between modes, checked before a mode starts. A refusal changes nothing.
    void conflictRules_data() {
        // Set-up steps run in order before the command; a later step can be masked by an earlier
        // one, as the row checking presentation recovery before the break shows.
        QTest::addColumn<QStringList>("setUp");
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("ok");
        // Expected lastError after the command. Rows that succeed expect none, so a success must
        // also clear any earlier message.
        QTest::addColumn<std::optional<QString>>("message");

        const QString cafe = QStringLiteral("start cafe");
        const QString presentation = QStringLiteral("enter presentation");
        QTest::newRow("cafe / presentation needs recovery")
            << QStringList{QStringLiteral("presentation needs recovery")} << cafe << false
            << std::optional(presentationFirst);
        QTest::newRow("cafe / privacy claim")
            << QStringList{QStringLiteral("privacy claim")} << cafe << false << std::optional(backFirst);
        // No break claim at all, only the suspended display: cafe mode still refuses with the same
        // come-back message.
        QTest::newRow("cafe / display suspended only")
            << QStringList{QStringLiteral("display suspended")} << cafe << false << std::optional(backFirst);
        QTest::newRow("cafe / presentation recovery checked before the break")
            << QStringList{QStringLiteral("presentation needs recovery"), QStringLiteral("privacy claim")}
            << cafe << false << std::optional(presentationFirst);
        // A running session and one waiting for recovery both give the cafe controller's own busy
        // message, not one of the store's cross-mode messages.
        QTest::newRow("cafe / cafe running") << QStringList{QStringLiteral("cafe running")} << cafe << false
                                             << std::optional(CafeWorkController::busyMessage);
        QTest::newRow("cafe / cafe needs recovery")
            << QStringList{QStringLiteral("cafe needs recovery")} << cafe << false
            << std::optional(CafeWorkController::busyMessage);
        // The two modes may run together; only presentation mode's recovery state blocks cafe
        // mode.
        QTest::newRow("cafe / beside presentation mode")
            << QStringList{QStringLiteral("presentation on")} << cafe << true << none();
        QTest::newRow("presentation / cafe needs recovery")
            << QStringList{QStringLiteral("cafe needs recovery")} << presentation << false
            << std::optional(cafeFirst);
        QTest::newRow("presentation / beside cafe mode")
            << QStringList{QStringLiteral("cafe running")} << presentation << true << none();
        // Entering again while already on reports success. The test then also requires the trace
        // to be unchanged, so the second enter writes nothing.
        QTest::newRow("presentation / already on")
            << QStringList{QStringLiteral("presentation on")} << presentation << true << none();
        // Unlike cafe mode, presentation mode is not held back by a break's claim.
        QTest::newRow("presentation / during a break")
            << QStringList{QStringLiteral("privacy claim")} << presentation << true << none();
    }

    void conflictRules() {
        QFETCH(QStringList, setUp);
        QFETCH(QString, command);
        QFETCH(bool, ok);
        QFETCH(std::optional<QString>, message);
        Fixture f;
        for (const QString& step : setUp)
            f.setUp(step);
        // Recorded before the command: a command that succeeds on an already active mode must be a
        // no-op, so its trace is checked as for a refusal.
        const bool wasActive = command == QLatin1String("start cafe") ? f.store().cafeWork().isActive()
                                                                      : f.store().isPresentationModeActive();
        // Taken after set-up, so only the command's own writes and backend calls can make the
        // traces differ.
        const QString before = f.trace();

        const bool result = command == QLatin1String("start cafe")
                                ? zorvik::testing::awaited(f.store().startCafeWork())
                                : zorvik::testing::awaited(f.store().enterPresentationMode(
                                      PresentationAppearancePreference::dark));
        QCOMPARE(result, ok);
        QCOMPARE(f.store().lastError(), message);
        // A successful start on an idle mode is expected to write, so its trace is not compared.
        if (!ok || wasActive)
            QCOMPARE(f.trace(), before);
    }

    // Only cafe mode lives on the one-second tick: its countdown, and the output it muted, which the
    // tick watches for the user's own change until it is put back. With nothing of it left the
    // shell stops the timer, so that an idle Zorvik does not wake every second.
    void onlyCafeModeIsTimed_data() {
        QTest::addColumn<QStringList>("setUp");
        QTest::addColumn<bool>("timed");
        QTest::newRow("nothing") << QStringList{} << false;
        // Manual keep-awake switches and a hidden desktop hold state without any countdown, so
        // they need no tick.
        QTest::newRow("keep-awake switches, hidden desktop")
            << QStringList{QStringLiteral("keep screen on"), QStringLiteral("keep working"),
                           QStringLiteral("desktop hidden")}
            << false;
        QTest::newRow("presentation mode") << QStringList{QStringLiteral("presentation on")} << false;
        QTest::newRow("privacy break") << QStringList{QStringLiteral("privacy break")} << false;
        QTest::newRow("cafe mode") << QStringList{QStringLiteral("cafe running")} << true;
        QTest::newRow("cafe mode beside presentation mode")
            << QStringList{QStringLiteral("presentation on"), QStringLiteral("cafe running")} << true;
        // Each ended session below differs only in what is left: a normal end and the deadline
        // leave nothing, a failed desktop restore leaves recovery but no tick, while a still-muted
        // output keeps the tick alive.
        QTest::newRow("cafe mode ended by hand") << QStringList{QStringLiteral("cafe ended")} << false;
        QTest::newRow("cafe mode past its deadline")
            << QStringList{QStringLiteral("cafe past its deadline")} << false;
        QTest::newRow("cafe mode needing its desktop back")
            << QStringList{QStringLiteral("cafe needs recovery")} << false;
        QTest::newRow("cafe mode ended, output still muted")
            << QStringList{QStringLiteral("cafe mute left to undo")} << true;
    }

    void onlyCafeModeIsTimed() {
        QFETCH(QStringList, setUp);
        QFETCH(bool, timed);
        Fixture f;
        for (const QString& step : setUp)
            f.setUp(step);
        // hasTimedMode is what the shell reads to keep or stop the one-second timer.
        QCOMPARE(f.store().hasTimedMode(), timed);
    }

    // A break may start while either mode runs; the privacy controller refuses a second one.
    void privacyBreakBesideModesAndNotTwice() {
        Fixture f;
        QVERIFY(zorvik::testing::awaited(f.store().startCafeWork()));
        QVERIFY(zorvik::testing::awaited(
            f.store().enterPresentationMode(PresentationAppearancePreference::keepCurrent)));
        // Both modes are on, and the break still starts and completes its lock request.
        f.lockedBreak();
        QVERIFY(f.store().privacyBreak().needsCleanup());
        // The second begin is refused before any lock request is made; the screen fake saw only
        // the first.
        QVERIFY(!zorvik::testing::awaited(f.store().beginPrivacyBreak()));
        QCOMPARE(f.store().lastError(),
                 std::optional(QStringLiteral("「暫時離開」仍有尚未還原的狀態，請先結束或重試還原")));
        QCOMPARE(f.parts.screen->requests, 1);
    }

    // While cafe mode has something to undo, the user's visual switches go to its own changes, so
    // that its end leaves what the user chose; otherwise they go to presentation mode.
    void hideDesktopDuringCafeModeIsTheUsers() {
        Fixture f;
        QVERIFY(zorvik::testing::awaited(f.store().startCafeWork()));
        // Cafe mode's start hid the icons.
        QVERIFY(!f.parts.system.iconsVisible);
        // The toggle undoes cafe mode's own hiding instead of starting a manual hide, so the
        // manual switch stays off while the icons show.
        QVERIFY(zorvik::testing::awaited(f.store().toggleHideDesktop()));
        QVERIFY(f.parts.system.iconsVisible);
        QVERIFY(!f.store().isHideDesktopActive());
        // 3600 seconds is the default session length, so this tick lands on the deadline and ends
        // the session.
        f.parts.now += 3600;
        zorvik::testing::awaited(f.store().updateCafeWork());
        QVERIFY(!f.store().cafeWork().isActive());
        QVERIFY(f.parts.system.iconsVisible);
        // Only the start's hide and the user's show were written; the end wrote no desktop value
        // of its own, since the user's choice already stands.
        QCOMPARE(f.parts.system.writes.filter(QStringLiteral("desktop=")),
                 (QStringList{QStringLiteral("desktop=0"), QStringLiteral("desktop=1")}));
    }

    // The user shows the icons or sets the appearance in the desktop's own settings while a mode (or
    // the manual switch) holds them: the next re-read lets go of the override as a notice, the
    // status says what is held now, and the end writes nothing over the user's choice.
    void userChangeBehindTheStoreIsFollowed_data() {
        QTest::addColumn<QString>("holder"); // "cafe", "presentation" or "manual"
        QTest::addColumn<bool>("icons");     // the icons, else the appearance
        // Each holder is tested with the setting it actually overrides: cafe mode and the manual
        // switch hide icons, presentation and the manual dark choice set the appearance.
        QTest::newRow("cafe, icons shown") << "cafe" << true;
        QTest::newRow("presentation, light chosen") << "presentation" << false;
        QTest::newRow("manual hide, icons shown") << "manual" << true;
        QTest::newRow("manual dark, light chosen") << "manual" << false;
    }

    void userChangeBehindTheStoreIsFollowed() {
        QFETCH(QString, holder);
        QFETCH(bool, icons);
        Fixture f;
        if (holder == QLatin1String("cafe"))
            QVERIFY(zorvik::testing::awaited(f.store().startCafeWork()));
        else if (holder == QLatin1String("presentation"))
            QVERIFY(zorvik::testing::awaited(
                f.store().enterPresentationMode(PresentationAppearancePreference::dark)));
        else
            QVERIFY(icons ? zorvik::testing::awaited(f.store().toggleHideDesktop())
                          : zorvik::testing::awaited(f.store().requestAppearance(AppearanceChoice::dark)));
        // With the desktop unchanged since the command, a re-read reports no notices and keeps the
        // override.
        QCOMPARE(zorvik::testing::awaited(f.store().followSystemState()),
                 QStringList{}); // nothing changed yet
        QVERIFY(icons ? f.store().isHideDesktopActive() : f.store().activeAppearanceOverride().has_value());

        // Changes the fake desktop directly, as the user's settings would, with no store command
        // involved.
        if (icons)
            f.parts.system.iconsVisible = true;
        else
            f.parts.system.appearance = AppearanceChoice::light;
        // Cleared so the final filter sees only writes made after the user's change.
        f.parts.system.writes.clear();
        // Exactly one notice: the one setting that changed behind the store.
        const QStringList notices = zorvik::testing::awaited(f.store().followSystemState());
        QCOMPARE(notices.size(), 1);
        QVERIFY(icons ? !f.store().isHideDesktopActive() : !f.store().activeAppearanceOverride());
        // Letting go of the override is reported as a notice, not as an error.
        QVERIFY(!f.store().lastError());

        if (holder == QLatin1String("cafe"))
            QVERIFY(zorvik::testing::awaited(f.store().endCafeWork()));
        else if (holder == QLatin1String("presentation"))
            QVERIFY(zorvik::testing::awaited(f.store().exitPresentationMode()));
        // Shutdown is run for every holder; for the manual ones it is the only end, and it too
        // must leave the user's value alone.
        zorvik::testing::awaited(f.store().shutdown());
        QVERIFY(!f.store().lastError());
        QCOMPARE(
            f.parts.system.writes.filter(icons ? QStringLiteral("desktop=") : QStringLiteral("appearance=")),
            QStringList{});
    }

    // The user changes the setting while a command still waits for the desktop's answer (the
    // desktop has already acted on Zorvik's request). The change notice waits its turn and is
    // followed once the command has ended: the override is let go, and nothing Zorvik writes
    // afterwards (the mode's end, the shutdown) puts its own value back over the user's.
    void userChangeWhileACommandWaitsIsNotOverwritten_data() {
        QTest::addColumn<QString>("command"); // "cafe", "hide" or "dark"
        QTest::newRow("cafe mode hides the icons") << "cafe";
        QTest::newRow("manual hide") << "hide";
        QTest::newRow("manual dark") << "dark";
    }

    void userChangeWhileACommandWaitsIsNotOverwritten() {
        QFETCH(QString, command);
        const bool icons = command != QLatin1String("dark");
        Fixture f;
        // Delays the fake desktop's answer, so the command is still suspended after its write
        // lands.
        f.parts.system.answerAfter = 100ms;
        // Picks the command for the row: cafe start, manual hide or manual dark. The task is kept
        // and awaited later, after the user has changed the setting.
        QCoro::Task<bool> running = command == QLatin1String("cafe") ? f.store().startCafeWork()
                                    : icons                          ? f.store().toggleHideDesktop()
                                            : f.store().requestAppearance(AppearanceChoice::dark);
        const QString written = icons ? QStringLiteral("desktop=0") : QStringLiteral("appearance=dark");
        // Spins the event loop until the delayed write has reached the fake desktop, which is the
        // point where the desktop has acted but the store has not yet heard back.
        QTRY_VERIFY(f.parts.system.writes.contains(written));

        // The user undoes it at once, and the desktop says so.
        if (icons)
            f.parts.system.iconsVisible = true;
        else
            f.parts.system.appearance = AppearanceChoice::light;
        f.parts.system.writes.clear();
        // Started while the command is still waiting; the store has to hold this re-read until the
        // command ends.
        QCoro::Task<QStringList> follow = f.store().followSystemState();

        // The command still reports success, because its own write did land.
        QVERIFY(zorvik::testing::awaited(std::move(running)));
        // The held-back re-read then runs and gives its single notice.
        QCOMPARE(zorvik::testing::awaited(std::move(follow)).size(), 1);
        QVERIFY(icons ? !f.store().isHideDesktopActive() : !f.store().activeAppearanceOverride());
        if (command == QLatin1String("cafe"))
            QVERIFY(zorvik::testing::awaited(f.store().endCafeWork()));
        QVERIFY(zorvik::testing::awaited(f.store().shutdown()));
        QCOMPARE(
            f.parts.system.writes.filter(icons ? QStringLiteral("desktop=") : QStringLiteral("appearance=")),
            QStringList{});
        // The fake still shows the user's value, not the one the store wrote first.
        QVERIFY(icons ? f.parts.system.iconsVisible : f.parts.system.appearance == AppearanceChoice::light);
        f.parts.system.answerAfter = 0ms;
    }

    // Without any mode, the manual switches write directly and restoreAppearance writes the fake's
    // original light appearance back, clearing the override.
    void manualVisualSwitchesWithoutModes() {
        Fixture f;
        QVERIFY(zorvik::testing::awaited(f.store().toggleHideDesktop()));
        QVERIFY(f.store().isHideDesktopActive());
        QVERIFY(zorvik::testing::awaited(f.store().requestAppearance(AppearanceChoice::dark)));
        QCOMPARE(f.store().activeAppearanceOverride(), std::optional(AppearanceChoice::dark));
        QVERIFY(zorvik::testing::awaited(f.store().restoreAppearance()));
        QCOMPARE(f.store().activeAppearanceOverride(), std::optional<AppearanceChoice>());
        QCOMPARE(f.parts.system.appearance, AppearanceChoice::light);
        QVERIFY(zorvik::testing::awaited(f.store().toggleHideDesktop()));
        QVERIFY(f.parts.system.iconsVisible);
    }

    // Two rows per command, one idle and one during cafe mode, because during cafe mode the
    // switches act on cafe mode's own changes instead of the manual ones.
    void visualSwitchFailuresNameTheSetting_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("duringCafe");
        QTest::addColumn<QString>("prefix");
        for (const bool cafe : {false, true}) {
            const char* where = cafe ? " during cafe mode" : "";
            // The hide command names the desktop-icon setting; both appearance commands name the
            // same appearance setting.
            QTest::addRow("hide desktop%s", where)
                << QStringLiteral("hide") << cafe << QStringLiteral("隱藏桌面圖示：");
            QTest::addRow("appearance%s", where)
                << QStringLiteral("dark") << cafe << QStringLiteral("深色／淺色模式：");
            QTest::addRow("restore appearance%s", where)
                << QStringLiteral("restore") << cafe << QStringLiteral("深色／淺色模式：");
        }
    }

    void visualSwitchFailuresNameTheSetting() {
        QFETCH(QString, command);
        QFETCH(bool, duringCafe);
        QFETCH(QString, prefix);
        Fixture f;
        if (duringCafe)
            QVERIFY(zorvik::testing::awaited(f.store().startCafeWork()));
        // Runs the row's command, so the same call can be repeated after the fakes stop failing.
        const auto run = [&] {
            if (command == QLatin1String("hide"))
                return zorvik::testing::awaited(f.store().toggleHideDesktop());
            if (command == QLatin1String("dark"))
                return zorvik::testing::awaited(f.store().requestAppearance(AppearanceChoice::dark));
            return zorvik::testing::awaited(f.store().restoreAppearance());
        };
        // Restore needs an override to restore, so one is requested while writes still work.
        if (command == QLatin1String("restore"))
            QVERIFY(zorvik::testing::awaited(f.store().requestAppearance(AppearanceChoice::dark)));
        // Both reads and writes of both settings fail, so the command fails whichever setting and
        // path it touches.
        f.parts.system.failDesktopWrite = f.parts.system.failAppearanceWrite = true;
        f.parts.system.failDesktopRead = f.parts.system.failAppearanceRead = true;

        QVERIFY(!run());
        QVERIFY2(f.store().lastError() && f.store().lastError()->startsWith(prefix),
                 qPrintable(f.store().lastError().value_or(QStringLiteral("(none)"))));
        // The message goes on past the setting's name, so a reason follows the prefix.
        QVERIFY(f.store().lastError()->size() > prefix.size());

        f.parts.system.failDesktopWrite = f.parts.system.failAppearanceWrite = false;
        f.parts.system.failDesktopRead = f.parts.system.failAppearanceRead = false;
        // Once the fakes work again, the same command succeeds and clears the earlier message.
        QVERIFY(run());
        QCOMPARE(f.store().lastError(), none());
    }

    // The user's keepWorking switch while cafe mode holds a claim: the claim always goes, and what
    // the user saw flips.
    void keepWorkingSwitchDuringCafeMode_data() {
        QTest::addColumn<bool>("manualBefore");
        QTest::addColumn<bool>("cafeClaims");
        QTest::addColumn<bool>("manualAfter");
        // With cafe mode's claim present the switch turns keepWorking off, dropping the user's own
        // claim too if it had one; without cafe mode's claim it turns the manual one on.
        QTest::newRow("only cafe mode's claim: off") << false << true << false;
        QTest::newRow("the user's claim too: off") << true << true << false;
        QTest::newRow("cafe mode without the claim: on") << false << false << true;
    }

    void keepWorkingSwitchDuringCafeMode() {
        QFETCH(bool, manualBefore);
        QFETCH(bool, cafeClaims);
        QFETCH(bool, manualAfter);
        Fixture f;
        if (manualBefore)
            QVERIFY(zorvik::testing::awaited(f.store().toggle(PowerMode::keepWorking)));
        // A default preset except for keepWorking; cafeLifecycleToTheDeadline shows the default
        // preset claims both modes.
        CafePreset preset;
        preset.keepWorking = cafeClaims;
        // Saved before the start, which takes its claims from the saved preset.
        f.store().cafePresets().save(preset);
        QVERIFY(zorvik::testing::awaited(f.store().startCafeWork()));
        QCOMPARE(f.store().hasCafePowerClaim(PowerMode::keepWorking), cafeClaims);

        QVERIFY(zorvik::testing::awaited(f.store().toggle(PowerMode::keepWorking)));
        QVERIFY(!f.store().hasCafePowerClaim(PowerMode::keepWorking));
        // The power manager itself has dropped the cafe request, not only the store's view of it.
        QVERIFY(!f.power().isCafeRequested(PowerMode::keepWorking));
        QCOMPARE(f.store().isManualPowerEnabled(PowerMode::keepWorking), manualAfter);
        // The effective state matches the manual one in every row, since no cafe claim remains.
        QCOMPARE(f.store().isEnabled(PowerMode::keepWorking), manualAfter);
        // The display claim is not the keepWorking switch's business.
        QVERIFY(f.store().hasCafePowerClaim(PowerMode::keepScreenOn));
    }

    void cafeLifecycleToTheDeadline() {
        Fixture f;
        QCOMPARE(f.store().cafeStatus(), cafeIdle);
        QVERIFY(zorvik::testing::awaited(f.store().startCafeWork()));
        QCOMPARE(f.store().lastError(), none());
        QVERIFY(f.store().hasCafePowerClaim(PowerMode::keepScreenOn));
        QVERIFY(f.store().hasCafePowerClaim(PowerMode::keepWorking));
        QVERIFY(!f.parts.system.iconsVisible);
        QVERIFY(f.parts.system.output.muted);
        // The default session runs 3600 seconds, shown as 60 minutes and 0 seconds.
        QCOMPARE(f.store().cafeStatus(), QStringLiteral("咖啡廳模式 — 剩餘 60 分 0 秒"));

        // 61.2 seconds remain; the status shows 1 minute 2 seconds, so a partial second is rounded
        // up.
        f.parts.now += 3600 - 61.2;
        QCOMPARE(f.store().cafeStatus(), QStringLiteral("咖啡廳模式 — 剩餘 1 分 2 秒"));
        // 0.5 seconds remain. The tick keeps the session running and the status rounds up to 1
        // second.
        f.parts.now += 61.2 - 0.5;
        zorvik::testing::awaited(f.store().updateCafeWork());
        QVERIFY(f.store().cafeWork().isActive());
        QCOMPARE(f.store().cafeStatus(), QStringLiteral("咖啡廳模式 — 剩餘 0 分 1 秒"));

        // The tick leaves lastError alone, whatever it holds.
        zorvik::testing::awaited(f.store().setAgentAwayEnabled(true));
        const auto unrelated = f.store().lastError();
        QVERIFY(unrelated);
        // The clock now reaches the deadline exactly, so this tick ends the session.
        f.parts.now += 0.5;
        zorvik::testing::awaited(f.store().updateCafeWork());
        QVERIFY(!f.store().cafeWork().isActive());
        QVERIFY(!f.store().cafeWork().needsCleanup());
        // The deadline end is made by the tick, and the tick leaves lastError as it was.
        QCOMPARE(f.store().lastError(), unrelated);
        QVERIFY(!f.store().hasCafePowerClaim(PowerMode::keepScreenOn));
        QVERIFY(!f.store().hasCafePowerClaim(PowerMode::keepWorking));
        QVERIFY(f.parts.system.iconsVisible);
        QVERIFY(!f.parts.system.output.muted);
        // The fake backend holds nothing: both cafe claims were released.
        QCOMPARE(f.parts.backend.held.size(), 0);
        QCOMPARE(f.store().cafeStatus(), cafeIdle);
    }

    void cafeEndedByHandAndRetried() {
        Fixture f;
        QVERIFY(zorvik::testing::awaited(f.store().startCafeWork()));
        // The end cannot unmute the output, so it fails and keeps the session in recovery.
        f.parts.system.failMuteWrite = true;
        QVERIFY(!zorvik::testing::awaited(f.store().endCafeWork()));
        QVERIFY(f.store().lastError());
        QVERIFY(f.store().cafeWork().needsRecovery());
        QCOMPARE(f.store().cafeStatus(), QStringLiteral("咖啡廳模式 — 需要重試還原"));
        QVERIFY(f.parts.system.output.muted);

        f.parts.system.failMuteWrite = false;
        // A second end retries only what is left: the unmute. It clears lastError on success.
        QVERIFY(zorvik::testing::awaited(f.store().endCafeWork()));
        QCOMPARE(f.store().lastError(), none());
        QVERIFY(!f.parts.system.output.muted);
        QVERIFY(!f.store().cafeWork().needsCleanup());
        QCOMPARE(f.store().cafeStatus(), cafeIdle);
        QCOMPARE(f.parts.backend.held.size(), 0);
    }

    // A start that fails half-way undoes what it had applied and says why; what it could not undo
    // is left for a retry.
    void failedCafeStartIsRolledBack_data() {
        // Rows choose the step that fails: a mute read failure is undone in full, while an
        // appearance write failure leaves cafe mode needing a retried restore.
        QTest::addColumn<bool>("failMuteRead");
        QTest::addColumn<bool>("undone");
        QTest::addColumn<QString>("status");
        QTest::newRow("output unreadable: all undone")
            << true << true << QStringLiteral("咖啡廳模式 — 發生錯誤，請重試還原或結束模式");
        QTest::newRow("appearance unwritable: left for a retry")
            << false << false << QStringLiteral("咖啡廳模式 — 需要重試還原");
    }

    void failedCafeStartIsRolledBack() {
        QFETCH(bool, failMuteRead);
        QFETCH(bool, undone);
        QFETCH(QString, status);
        Fixture f;
        CafePreset preset;
        // A dark appearance makes the start write the appearance, so that write can fail.
        preset.appearance = PresentationAppearancePreference::dark;
        f.store().cafePresets().save(preset);
        f.parts.system.failMuteRead = failMuteRead;
        // Exactly one of the two failures is on in each row.
        f.parts.system.failAppearanceWrite = !failMuteRead;

        QVERIFY(!zorvik::testing::awaited(f.store().startCafeWork()));
        QVERIFY(f.store().lastError());
        QVERIFY(!f.store().cafeWork().isActive());
        QCOMPARE(f.store().cafeWork().needsRecovery(), !undone);
        QCOMPARE(f.store().cafeStatus(), status);
        // In both rows the start ends with the output unmuted, no holds, the light appearance and
        // visible icons.
        QVERIFY(!f.parts.system.output.muted);
        QCOMPARE(f.parts.backend.held.size(), 0);
        QCOMPARE(f.parts.system.appearance, AppearanceChoice::light);
        QVERIFY(f.parts.system.iconsVisible);

        f.parts.system.failMuteRead = f.parts.system.failAppearanceWrite = false;
        // The row left for a retry needs a successful end before a new start is possible.
        if (!undone)
            QVERIFY(zorvik::testing::awaited(f.store().endCafeWork()));
        QVERIFY(!f.store().cafeWork().needsCleanup());
        // With the fakes working, a new start applies the saved dark preset.
        QVERIFY(zorvik::testing::awaited(f.store().startCafeWork()));
        QCOMPARE(f.parts.system.appearance, AppearanceChoice::dark);
    }

    void unreadablePresetShowsItsWarningWhileIdle() {
        Fixture f;
        // Stores text that is not a preset under the preset key.
        f.parts.defaults->setString(CafePresetStore::key, QStringLiteral("not a preset"));
        // A new store is built so it reads the stored preset at construction.
        f.owned = f.parts.makeStore();
        QCOMPARE(f.store().cafeStatus(), CafePresetStore::unreadableWarning);
        QVERIFY(zorvik::testing::awaited(f.store().startCafeWork()));
        // A start with an unreadable preset still runs a 60-minute session.
        QVERIFY(f.store().cafeStatus().startsWith(QStringLiteral("咖啡廳模式 — 剩餘 60 分")));
    }

    void privacyBreakEndsWhenTheUserComesBack() {
        Fixture f;
        QVERIFY(zorvik::testing::awaited(f.store().toggle(PowerMode::keepScreenOn)));
        QCoro::Task<bool> begin = f.store().beginPrivacyBreak();
        QVERIFY(f.store().privacyBreak().isRequestInProgress());
        // The display claim is given up as soon as the break starts, before the lock request is
        // answered.
        QVERIFY(!f.power().hasActiveDisplayClaim());
        // Still running: coming back does not end the break, and forgets the resign.
        f.store().noteSessionResigned();
        QVERIFY(!zorvik::testing::awaited(f.store().noteSessionBecameActive()));
        f.parts.screen->succeed();
        QVERIFY(zorvik::testing::awaited(std::move(begin)));
        QCOMPARE(f.store().lastError(), none());

        // Active again without having gone away: nothing happens.
        QVERIFY(!zorvik::testing::awaited(f.store().noteSessionBecameActive()));
        // The break is still in place after a return with no resign before it.
        QVERIFY(f.store().privacyBreak().needsCleanup());

        f.store().noteSessionResigned();
        QVERIFY(f.store().privacySessionReturn().sawResign);
        // A resign followed by a return ends the break and returns true.
        QVERIFY(zorvik::testing::awaited(f.store().noteSessionBecameActive()));
        QVERIFY(!f.store().privacySessionReturn().sawResign);
        QVERIFY(!f.store().privacyBreak().needsCleanup());
        // The manual keepScreenOn claim given up at the start is held again.
        QVERIFY(f.power().hasActiveDisplayClaim());
        QCOMPARE(f.store().lastError(), none());
        // A further return with no new break does nothing.
        QVERIFY(!zorvik::testing::awaited(f.store().noteSessionBecameActive()));
    }

    // A resign without a break is not remembered; one before a new break is forgotten at its start.
    void resignOutsideABreakCounts_data() {
        QTest::addColumn<bool>("resignBeforeBreak");
        QTest::newRow("resign while idle") << true;
        QTest::newRow("no resign at all") << false;
    }

    void resignOutsideABreakCounts() {
        QFETCH(bool, resignBeforeBreak);
        Fixture f;
        if (resignBeforeBreak)
            f.store().noteSessionResigned();
        // A resign while no break runs is not recorded at all.
        QVERIFY(!f.store().privacySessionReturn().sawResign);
        f.lockedBreak();
        // So the return after the break starts does not end it.
        QVERIFY(!zorvik::testing::awaited(f.store().noteSessionBecameActive()));
        QVERIFY(f.store().privacyBreak().needsCleanup());
    }

    void failedLockRequestEndsTheBreakAndSaysWhy() {
        Fixture f;
        QCoro::Task<bool> begin = f.store().beginPrivacyBreak();
        // The lock request fails with a reason, which becomes the store's message as it is.
        f.parts.screen->fail(QStringLiteral("no locker"));
        QVERIFY(!zorvik::testing::awaited(std::move(begin)));
        QCOMPARE(f.store().lastError(), std::optional(QStringLiteral("no locker")));
        QVERIFY(!f.store().privacyBreak().needsCleanup());
        // The failed break left no claim behind, so cafe mode is no longer held back.
        QVERIFY(zorvik::testing::awaited(f.store().startCafeWork()));
    }

    // The store may be gone when the request ends; the late result touches nothing.
    void storeGoneBeforeTheLockRequestEnds() {
        Fixture f;
        QCoro::Task<bool> begin = f.store().beginPrivacyBreak();
        // The store is destroyed while its lock request is still pending.
        f.owned.reset();
        f.parts.screen->succeed();
        // The task still finishes and reports false once the request succeeds.
        QVERIFY(!zorvik::testing::awaited(std::move(begin)));
    }

    void cafeModeWaitsForTheEndOfABreak() {
        Fixture f;
        f.lockedBreak();
        QVERIFY(!zorvik::testing::awaited(f.store().startCafeWork()));
        QCOMPARE(f.store().lastError(), std::optional(backFirst));
        // Ending the break clears the come-back message and lets cafe mode start.
        QVERIFY(zorvik::testing::awaited(f.store().endPrivacyBreak()));
        QCOMPARE(f.store().lastError(), none());
        QVERIFY(zorvik::testing::awaited(f.store().startCafeWork()));
    }

    // A running cafe session shows that its display claim is paused during the break; a session
    // whose deadline passed meanwhile ends with the break and never takes the display back.
    void cafeDeadlinePassedDuringABreak() {
        Fixture f;
        QVERIFY(zorvik::testing::awaited(f.store().startCafeWork()));
        f.lockedBreak();
        // The status adds that the display claim is paused, and the countdown is not paused: the
        // remaining time is unchanged here only because the clock has not moved.
        QCOMPARE(f.store().cafeStatus(),
                 QStringLiteral("咖啡廳模式 — 剩餘 60 分 0 秒 · 已暫停「螢幕保持亮著」"));
        // Counts the display claims acquired from the backend, to prove the break's end took no
        // new one.
        const auto displayAcquires = [&f] {
            qsizetype count = 0;
            for (const auto& call : f.parts.backend.calls)
                count += call.first == QLatin1String("acquire:keepScreenOn");
            return count;
        };
        const qsizetype before = displayAcquires();
        // One second past the 3600-second deadline, reached during the break.
        f.parts.now += 3601;
        // Ending the break also ends the expired session, with no tick in between.
        QVERIFY(zorvik::testing::awaited(f.store().endPrivacyBreak()));
        QVERIFY(!f.store().cafeWork().isActive());
        QVERIFY(!f.power().hasActiveDisplayClaim());
        // The display is left unsuspended and unclaimed.
        QVERIFY(!f.power().isDisplaySuspended());
        QCOMPARE(displayAcquires(), before);
        QCOMPARE(f.parts.backend.held.size(), 0);
    }

    void cafeStillRunningGetsItsDisplayBack() {
        Fixture f;
        QVERIFY(zorvik::testing::awaited(f.store().startCafeWork()));
        f.lockedBreak();
        // The countdown ran on through the 60-second break: 3600 - 60 leaves 59 minutes.
        f.parts.now += 60;
        QVERIFY(zorvik::testing::awaited(f.store().endPrivacyBreak()));
        QVERIFY(f.store().cafeWork().isActive());
        // The running session takes its display claim back when the break ends.
        QVERIFY(f.store().hasCafePowerClaim(PowerMode::keepScreenOn));
        QCOMPARE(f.store().cafeStatus(), QStringLiteral("咖啡廳模式 — 剩餘 59 分 0 秒"));
    }

    // Cafe mode ended at the break's end but could not be undone: its reason comes first.
    void cafeRecoveryReasonLeadsTheBreakEnd() {
        Fixture f;
        QVERIFY(zorvik::testing::awaited(f.store().startCafeWork()));
        f.lockedBreak();
        // The deadline passed during the break, so the session ends with the break.
        f.parts.now += 3601;
        // The unmute fails, so cafe mode ends in recovery.
        f.parts.system.failMuteWrite = true;
        QVERIFY(!zorvik::testing::awaited(f.store().endPrivacyBreak()));
        QVERIFY(f.store().cafeWork().needsRecovery());
        // The store's message is the cafe controller's own message.
        QCOMPARE(f.store().lastError(), f.store().cafeWork().lastError());
        // The break itself is over, even though the break's end reports failure.
        QVERIFY(!f.store().privacyBreak().needsCleanup());
    }

    void presentationModeEntersAndExits() {
        Fixture f;
        QVERIFY(zorvik::testing::awaited(
            f.store().enterPresentationMode(PresentationAppearancePreference::dark)));
        QVERIFY(f.store().isPresentationModeActive());
        QVERIFY(!f.parts.system.iconsVisible);
        // The dark preference was written to the appearance.
        QCOMPARE(f.parts.system.appearance, AppearanceChoice::dark);
        QVERIFY(f.power().hasActiveDisplayClaim());
        QVERIFY(zorvik::testing::awaited(f.store().exitPresentationMode()));
        QCOMPARE(f.store().lastError(), none());
        QVERIFY(!f.store().isPresentationModeActive());
        QVERIFY(f.parts.system.iconsVisible);
        // Exit writes back the fake's original light appearance and shows the icons.
        QCOMPARE(f.parts.system.appearance, AppearanceChoice::light);
        QCOMPARE(f.parts.backend.held.size(), 0);
    }

    void presentationFailureIsPrefixed() {
        Fixture f;
        // The desktop write fails, so the enter fails before presentation mode is active.
        f.parts.system.failDesktopWrite = true;
        QVERIFY(!zorvik::testing::awaited(
            f.store().enterPresentationMode(PresentationAppearancePreference::keepCurrent)));
        QVERIFY(f.store().lastError()->startsWith(QStringLiteral("簡報模式：")));
        QVERIFY(!f.store().isPresentationModeActive());
    }

    // Shutdown ends the break (without taking the display back), cafe mode and presentation mode,
    // then sweeps what is left — the user's own appearance override and manual hold included.
    void shutdownUndoesInOrder() {
        Fixture f;
        // Makes hold releases appear in system.writes, as the expected list below relies on.
        f.parts.recordPower();
        QVERIFY(zorvik::testing::awaited(f.store().toggle(PowerMode::keepWorking)));
        QVERIFY(zorvik::testing::awaited(
            f.store().enterPresentationMode(PresentationAppearancePreference::keepCurrent)));
        QVERIFY(zorvik::testing::awaited(f.store().startCafeWork()));
        QVERIFY(zorvik::testing::awaited(f.store().requestAppearance(AppearanceChoice::dark)));
        f.lockedBreak();
        // Cleared so only shutdown's writes are compared.
        f.parts.system.writes.clear();

        zorvik::testing::awaited(f.store().shutdown());
        QCOMPARE(f.store().lastError(), none());
        // Holds: #1 manual keepWorking, #2 presentation display (released at the break), #3 cafe
        // keepWorking, #4 cafe display (released at the break), #5 the break's keepWorking.
        QCOMPARE(f.parts.system.writes,
                 (QStringList{QStringLiteral("release #5"),       // the break
                              QStringLiteral("mute=0@73"),        // cafe mode: the output,
                              QStringLiteral("release #3"),       // its claim
                              QStringLiteral("desktop=1"),        // presentation mode
                              QStringLiteral("appearance=light"), // the sweep: the user's override
                              QStringLiteral("release #1")}));    // every remaining hold
        // Every hold is released, including the manual one.
        QCOMPARE(f.parts.backend.held.size(), 0);
        QVERIFY(!f.store().cafeWork().needsCleanup());
        QVERIFY(!f.store().isPresentationModeActive());
        // The break is either cleaned up, or its display suspension is still in place.
        QVERIFY(!f.store().privacyBreak().needsCleanup() || f.power().isDisplaySuspended());

        // Nothing is left for a second run, and no earlier message survives it.
        zorvik::testing::awaited(f.store().setAgentAwayEnabled(true));
        f.parts.system.writes.clear();
        zorvik::testing::awaited(f.store().shutdown());
        // The second shutdown has nothing left to undo or release.
        QCOMPARE(f.parts.system.writes, QStringList());
        // The second shutdown clears the earlier message.
        QCOMPARE(f.store().lastError(), none());
    }

    void shutdownCollectsOneLinePerFailure() {
        Fixture f;
        QVERIFY(zorvik::testing::awaited(f.store().toggle(PowerMode::keepWorking)));
        QVERIFY(zorvik::testing::awaited(f.store().startCafeWork()));
        // The unmute fails, and the release of hold #1 fails too, so shutdown meets two separate
        // failures.
        f.parts.system.failMuteWrite = true;
        f.parts.backend.failRelease = {1};
        zorvik::testing::awaited(f.store().shutdown());
        // Each failure is one line of lastError, joined with newline characters.
        const QStringList lines = f.store().lastError().value_or(QString()).split(QLatin1Char('\n'));
        // The joined lines are printed if the check fails.
        QVERIFY2(lines.size() >= 2, qPrintable(lines.join(QLatin1Char('|'))));
        // The failed unmute leaves cafe mode in recovery after shutdown.
        QVERIFY(f.store().cafeWork().needsRecovery());

        f.parts.system.failMuteWrite = false;
        f.parts.backend.failRelease.clear();
        // A second shutdown with working fakes finishes what is left: it unmutes, releases the
        // hold and clears lastError.
        zorvik::testing::awaited(f.store().shutdown());
        QCOMPARE(f.store().lastError(), none());
        QCOMPARE(f.parts.backend.held.size(), 0);
        QVERIFY(!f.parts.system.output.muted);
    }
};

// Runs the tests on a QCoreApplication, with no GUI, and provides the event loop that the awaited
// tasks and QTRY_VERIFY spin.
QTEST_GUILESS_MAIN(TestStateStoreModes)
#include "tst_StateStoreModes.moc"
