// SPDX-License-Identifier: GPL-3.0-or-later
#include "AwaitTask.h"
#include "StoreFixture.h"
#include "core/PresentationModeController.h"

#include <QTest>

using namespace zorvik;
using namespace zorvik::testing;

namespace {
using Owner = WorkModeVisualOwner;
using Pref = PresentationAppearancePreference;

enum class Configuration { presentation, cafe, standalone };

struct Fixture : ModeParts {
    explicit Fixture(Configuration configuration = Configuration::presentation)
        : ModeParts(Journal::temporary) {
        // Standalone takes no owner argument. Both other configurations go through the shared path
        // and differ only in the owner passed, cafe or presentation.
        if (configuration == Configuration::standalone)
            mode = presentationMode(Visuals::standalone);
        else
            mode = presentationMode(Visuals::shared,
                                    configuration == Configuration::cafe ? Owner::cafe : Owner::presentation);
    }

    // What the user sees: icons, appearance, and who keeps the screen on.
    QString state() const {
        // The suffix is "manual" when the user's keep-screen-on switch is on, else "-", followed
        // by "+presentation" when the presentation claim is requested. For example, the
        // presentation owner after entering with dark, hidden icons and the screen kept on prints
        // "icons=0 dark screen=-+presentation".
        return visuals() +
               QStringLiteral(" screen=%1%2")
                   .arg(power->isManualActive(PowerMode::keepScreenOn) ? QStringLiteral("manual")
                                                                       : QStringLiteral("-"))
                   .arg(power->isPresentationRequested() ? QStringLiteral("+presentation") : QString());
    }

    // Held through unique_ptr so the constructor body can pick which presentationMode overload to
    // call after ModeParts is initialised.
    std::unique_ptr<PresentationModeController> mode;
};

// Expected state when nothing is changed: icons shown, light appearance, no manual hold and no
// presentation request. Tests compare against it after exit or rollback.
const QString untouched = QStringLiteral("icons=1 light screen=-");
} // namespace

// Each slot builds a fresh Fixture, drives the controller through awaited(), then checks the
// recorded system writes, backend calls, journal and power state.
class TestPresentationModeController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows give the state expected right after enter. Only the screen part differs by
    // configuration.
    void entersOnceAndExitsCompletely_data() {
        QTest::addColumn<Configuration>("configuration");
        QTest::addColumn<QString>("entered");
        // The presentation owner asks the power layer for the presentation claim, shown as
        // "+presentation".
        QTest::newRow("presentation owner")
            << Configuration::presentation << QStringLiteral("icons=0 dark screen=-+presentation");
        // Cafe mode holds the screen with its own claim, never through this controller.
        QTest::newRow("cafe owner") << Configuration::cafe << QStringLiteral("icons=0 dark screen=-");
        // Standalone has no shared owner, so its screen hold shows up as the manual keep-screen-on
        // switch.
        QTest::newRow("standalone") << Configuration::standalone
                                    << QStringLiteral("icons=0 dark screen=manual");
    }

    void entersOnceAndExitsCompletely() {
        QFETCH(Configuration, configuration);
        QFETCH(QString, entered);
        Fixture f(configuration);
        // As the expected states show, the second flag hides the icons and the third keeps the
        // screen on.
        zorvik::testing::awaited(f.mode->enter(Pref::dark, true, true));
        QCOMPARE(f.state(), entered);
        QVERIFY(f.mode->isActive());
        // While active, both the desktop and the appearance change are recorded in the journal.
        // After exit, hasPending below shows them cleared.
        QVERIFY(f.journal->record().desktop && f.journal->record().appearance);

        // Entering again while active changes nothing.
        const auto writes = f.system.writes;
        // Snapshots taken so the second enter, with different arguments, can be shown to cause no
        // system write and no backend call.
        const auto calls = f.backend.calls;
        zorvik::testing::awaited(f.mode->enter(Pref::light, false, true));
        QCOMPARE(f.system.writes, writes);
        QCOMPARE(f.backend.calls, calls);

        // exit returns a list of failure lines. An empty list means every restore step succeeded.
        QCOMPARE(zorvik::testing::awaited(f.mode->exit()), QStringList{});
        QCOMPARE(f.state(), untouched);
        QVERIFY(!f.mode->isActive());
        QVERIFY(!f.mode->needsRecovery());
        QVERIFY(!f.journal->hasPending());
        // live() counts backend holds still held. Zero means every claim made by enter was
        // released.
        QCOMPARE(f.backend.live(), 0);
    }

    void exitBeforeEnterChangesNothing_data() {
        QTest::addColumn<Configuration>("configuration");
        QTest::newRow("presentation owner") << Configuration::presentation;
        QTest::newRow("cafe owner") << Configuration::cafe;
        QTest::newRow("standalone") << Configuration::standalone;
    }

    void exitBeforeEnterChangesNothing() {
        QFETCH(Configuration, configuration);
        Fixture f(configuration);
        // exit on a controller that was never entered returns no lines and must neither write to
        // the system nor call the backend.
        QCOMPARE(zorvik::testing::awaited(f.mode->exit()), QStringList{});
        QVERIFY(!f.mode->isActive() && !f.mode->needsRecovery());
        QVERIFY(f.system.writes.isEmpty());
        QVERIFY(f.backend.calls.isEmpty());
    }

    void usersScreenSwitchIsLeftToTheUser_data() {
        QTest::addColumn<Configuration>("configuration");
        QTest::newRow("presentation owner") << Configuration::presentation;
        QTest::newRow("standalone") << Configuration::standalone;
    }

    void usersScreenSwitchIsLeftToTheUser() {
        QFETCH(Configuration, configuration);
        Fixture f(configuration);
        // The user's own keep-screen-on is switched on first, so enter asking for the screen adds
        // no claim of its own.
        zorvik::testing::awaited(f.power->set(PowerMode::keepScreenOn, true));
        zorvik::testing::awaited(f.mode->enter(Pref::keepCurrent, false, true));
        // The single backend call is the user's set() above. The controller made none.
        QCOMPARE(f.backend.calls.size(), 1); // only the user's own hold
        QVERIFY(!f.power->isPresentationRequested());
        QCOMPARE(zorvik::testing::awaited(f.mode->exit()), QStringList{});
        // After exit the user's switch is still on and its one hold is still live.
        QVERIFY(f.power->isManualActive(PowerMode::keepScreenOn));
        QCOMPARE(f.backend.live(), 1);
    }

    // Shared: enter fails; what was applied is rolled back and the first cause is thrown unchanged.
    void sharedFailedEnterRollsBack_data() {
        // claimRefused chooses the failing step: the backend refusing the acquire with code 5, or
        // the desktop write.
        QTest::addColumn<bool>("claimRefused");
        QTest::addColumn<QString>("failure");
        QTest::newRow("desktop write fails") << false << QStringLiteral("Set desktop failed: broken");
        QTest::newRow("screen claim refused") << true << QStringLiteral("啟用電源狀態失敗（IOKit 5）");
    }

    void sharedFailedEnterRollsBack() {
        QFETCH(bool, claimRefused);
        QFETCH(QString, failure);
        Fixture f;
        // failAcquire holds the error code for a refused acquire. It is reset below so the backend
        // acquires again.
        if (claimRefused)
            f.backend.failAcquire = 5;
        else
            f.system.failDesktopWrite = true;
        try {
            zorvik::testing::awaited(f.mode->enter(Pref::dark, true, true));
            QFAIL("enter should fail");
        } catch (const Failure& thrown) {
            // The description must equal the first cause exactly, so a successful rollback adds
            // nothing to the thrown failure.
            QCOMPARE(thrown.description(), failure);
        }
        QCOMPARE(f.state(), untouched);
        QVERIFY(!f.mode->isActive() && !f.mode->needsRecovery());
        // The failed enter also leaves the presentation owner unregistered with the shared
        // visuals.
        QVERIFY(!f.shared->isRegistered(Owner::presentation));
        QVERIFY(!f.journal->hasPending());
        // Nothing pending, so the mode can be entered again.
        f.backend.failAcquire.reset();
        f.system.failDesktopWrite = false;
        zorvik::testing::awaited(f.mode->enter(Pref::dark, true, true));
        QCOMPARE(f.state(), QStringLiteral("icons=0 dark screen=-+presentation"));
    }

    // When the rollback itself fails, the controller stays active and reports needsRecovery
    // instead of pretending nothing happened.
    void sharedFailedRollbackNeedsRecovery() {
        Fixture f;
        // The appearance cannot be written, so neither forcing it nor putting it back works.
        f.system.failAppearanceWrite = true;
        try {
            zorvik::testing::awaited(f.mode->enter(Pref::dark, true, true));
            QFAIL("enter should fail");
        } catch (const SystemStateFailure& thrown) {
            // operation carries the original cause and detail carries the failed restore line. The
            // description still includes the cause.
            QVERIFY(thrown.operation.startsWith(QStringLiteral("Set appearance failed: broken")));
            QVERIFY(thrown.detail.startsWith(QStringLiteral("工作模式外觀還原：")));
            QVERIFY(thrown.description().contains(QStringLiteral("Set appearance failed: broken")));
        }
        QVERIFY(f.mode->isActive());
        QVERIFY(f.mode->needsRecovery());
        // Not entered again while its changes are not undone.
        f.system.failAppearanceWrite = false;
        // While needsRecovery is set, enter does nothing even with different arguments. Only exit
        // can clear the flag.
        zorvik::testing::awaited(f.mode->enter(Pref::light, false, false));
        QVERIFY(f.mode->needsRecovery());
        // The retried exit can now write the appearance back, clearing both flags and the journal.
        QCOMPARE(zorvik::testing::awaited(f.mode->exit()), QStringList{});
        QVERIFY(!f.mode->isActive() && !f.mode->needsRecovery());
        QCOMPARE(f.state(), untouched);
        QVERIFY(!f.journal->hasPending());
    }

    void sharedFailedExitIsRetried() {
        Fixture f;
        zorvik::testing::awaited(f.mode->enter(Pref::dark, true, true));
        f.system.failDesktopWrite = true;
        // A failed restore step comes back as a returned line, not as a thrown failure.
        const QStringList lines = zorvik::testing::awaited(f.mode->exit());
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().startsWith(QStringLiteral("工作模式外觀還原：")));
        QVERIFY(f.mode->isActive());
        QVERIFY(f.mode->needsRecovery());
        // The screen claim is independent of the visual restore and is released anyway.
        QVERIFY(!f.power->isPresentationRequested());
        QCOMPARE(f.backend.live(), 0);

        f.system.failDesktopWrite = false;
        // The second exit retries the outstanding restore and returns no lines once the desktop
        // write succeeds.
        QCOMPARE(zorvik::testing::awaited(f.mode->exit()), QStringList{});
        QVERIFY(!f.mode->isActive() && !f.mode->needsRecovery());
        QCOMPARE(f.state(), untouched);
        QVERIFY(!f.journal->hasPending());
    }

    void standaloneLeavesOverridesItDidNotMake() {
        Fixture f(Configuration::standalone);
        // The user hid the icons and chose dark before the mode.
        awaited(f.systemState->setHideDesktop(true));
        awaited(f.systemState->setAppearanceOverride(AppearanceChoice::dark));
        // Clearing the list leaves only the writes made by enter and exit.
        f.system.writes.clear();
        zorvik::testing::awaited(f.mode->enter(Pref::light, true, false));
        // The icons are already hidden, so enter writes no desktop change, only the appearance.
        QCOMPARE(f.system.writes, QStringList{QStringLiteral("appearance=light")});
        QCOMPARE(zorvik::testing::awaited(f.mode->exit()), QStringList{});
        // The user's own choice comes back, and the icons stay hidden.
        QCOMPARE(f.system.writes,
                 (QStringList{QStringLiteral("appearance=light"), QStringLiteral("appearance=dark")}));
        // The desktop stays hidden and the appearance returns to the user's dark, not to the light
        // that was there before the override.
        QCOMPARE(f.state(), QStringLiteral("icons=0 dark screen=-"));
        QCOMPARE(f.systemState->activeAppearanceOverride(), std::optional(AppearanceChoice::dark));
        QVERIFY(f.systemState->isHideDesktopActive());
    }

    void standaloneKeepCurrentNeverTouchesTheAppearance() {
        Fixture f(Configuration::standalone);
        // With keepCurrent the controller neither forces nor journals the appearance, so the
        // user's dark change during the mode survives exit.
        zorvik::testing::awaited(f.mode->enter(Pref::keepCurrent, true, false));
        f.system.appearance = AppearanceChoice::dark; // the user's own change meanwhile
        QCOMPARE(zorvik::testing::awaited(f.mode->exit()), QStringList{});
        // Only the desktop hide and its restore are written.
        QCOMPARE(f.system.writes, (QStringList{QStringLiteral("desktop=0"), QStringLiteral("desktop=1")}));
        QVERIFY(!f.journal->record().appearance);
    }

    // Standalone: the user shows the icons and switches the appearance during the mode.
    void standaloneExternalChanges_data() {
        // respects is passed to setRespectsExternalChanges and decides whether exit skips
        // restoring values the user changed during the mode.
        QTest::addColumn<bool>("respects");
        QTest::addColumn<QStringList>("writesAtExit");
        QTest::newRow("respected") << true << QStringList{};
        QTest::newRow("overwritten") << false
                                     << QStringList{QStringLiteral("desktop=1"),
                                                    QStringLiteral("appearance=light")};
    }

    void standaloneExternalChanges() {
        QFETCH(bool, respects);
        QFETCH(QStringList, writesAtExit);
        Fixture f(Configuration::standalone);
        f.mode->setRespectsExternalChanges(respects);
        zorvik::testing::awaited(f.mode->enter(Pref::dark, true, false));
        // Changed on f.system directly, between enter and exit, to model the user's own switches.
        f.system.iconsVisible = true;
        f.system.appearance = AppearanceChoice::light;
        f.system.writes.clear();
        QCOMPARE(zorvik::testing::awaited(f.mode->exit()), QStringList{});
        // The final state is untouched in both rows. The overwritten row still writes the saved
        // values, even though they already match.
        QCOMPARE(f.system.writes, writesAtExit);
        QCOMPARE(f.state(), untouched);
        QVERIFY(!f.mode->isActive());
        QVERIFY(!f.journal->hasPending());
    }

    // Standalone: the appearance cannot be forced; the desktop and screen already changed are put
    // back unconditionally, even though external changes are respected otherwise.
    void standaloneFailedAppearanceRollsBack_data() {
        // writeFails chooses whether reading the appearance or writing it fails during enter.
        QTest::addColumn<bool>("writeFails");
        QTest::addColumn<QString>("cause");
        QTest::newRow("read fails") << false << QStringLiteral("Read appearance failed: broken");
        QTest::newRow("write fails") << true << QStringLiteral("Set appearance failed: broken");
    }

    void standaloneFailedAppearanceRollsBack() {
        QFETCH(bool, writeFails);
        QFETCH(QString, cause);
        Fixture f(Configuration::standalone);
        f.mode->setRespectsExternalChanges(true);
        // Exactly one of the two failures is switched on.
        f.system.failAppearanceRead = !writeFails;
        f.system.failAppearanceWrite = writeFails;
        try {
            zorvik::testing::awaited(f.mode->enter(Pref::dark, true, true));
            QFAIL("enter should fail");
        } catch (const Failure& thrown) {
            // QVERIFY2 prints the full description if the prefix check fails.
            QVERIFY2(thrown.description().startsWith(cause), qPrintable(thrown.description()));
            // Putting a written snapshot back fails the same way, and the caller hears of both.
            QCOMPARE(thrown.description().contains(QStringLiteral("深色／淺色模式：")), writeFails);
        }
        QCOMPARE(f.state(), untouched);
        // The screen hold taken before the appearance step is released in both rows.
        QCOMPARE(f.backend.live(), 0);
        // A snapshot that could not be written back keeps the mode active until exit succeeds.
        QCOMPARE(f.mode->isActive(), writeFails);
        QCOMPARE(f.journal->hasPending(), writeFails);
        QVERIFY(!f.mode->needsRecovery());

        f.system.failAppearanceRead = false;
        f.system.failAppearanceWrite = false;
        // Once both failures are off, exit writes the outstanding snapshot back and ends the mode.
        QCOMPARE(zorvik::testing::awaited(f.mode->exit()), QStringList{});
        QVERIFY(!f.mode->isActive());
        QVERIFY(!f.journal->hasPending());
        QCOMPARE(f.state(), untouched);
    }

    void standaloneFailedExitIsRetriedStepByStep() {
        Fixture f(Configuration::standalone);
        zorvik::testing::awaited(f.mode->enter(Pref::dark, true, true));
        f.system.failDesktopWrite = true;
        f.system.failAppearanceWrite = true;
        // Each failing step yields its own line, desktop first and then appearance.
        QCOMPARE(zorvik::testing::awaited(f.mode->exit()),
                 (QStringList{QStringLiteral("隱藏桌面圖示：Set desktop failed: broken"),
                              QStringLiteral("深色／淺色模式：Set appearance failed: broken")}));
        QVERIFY(f.mode->isActive());
        // The screen hold is released even though both visual restores failed.
        QVERIFY(!f.power->isManualActive(PowerMode::keepScreenOn));
        // Only the appearance is still failing: the retry writes the desktop once and nothing twice.
        f.system.failDesktopWrite = false;
        f.system.writes.clear();
        QCOMPARE(zorvik::testing::awaited(f.mode->exit()),
                 QStringList{QStringLiteral("深色／淺色模式：Set appearance failed: broken")});
        // The retry writes the desktop once. The appearance write is attempted again, as its
        // returned line shows, but a failing write leaves no entry in the list.
        QCOMPARE(f.system.writes, QStringList{QStringLiteral("desktop=1")});
        f.system.failAppearanceWrite = false;
        QCOMPARE(zorvik::testing::awaited(f.mode->exit()), QStringList{});
        // The list was not cleared, so the desktop write appears once and the appearance once. No
        // step is repeated after it succeeded.
        QCOMPARE(f.system.writes,
                 (QStringList{QStringLiteral("desktop=1"), QStringLiteral("appearance=light")}));
        QVERIFY(!f.mode->isActive());
        // Two backend calls across enter and all three exits: the screen hold is not taken or
        // released again by the retries.
        QCOMPARE(f.backend.calls.size(), 2);
    }

    void manualKeepWorkingTouchesNoModeClaim_data() {
        QTest::addColumn<Configuration>("configuration");
        QTest::newRow("presentation owner") << Configuration::presentation;
        QTest::newRow("standalone") << Configuration::standalone;
    }

    void manualKeepWorkingTouchesNoModeClaim() {
        QFETCH(Configuration, configuration);
        Fixture f(configuration);
        // Cafe claims are set first so the test can show the manual toggle leaves them in place.
        zorvik::testing::awaited(f.power->setCafeClaim(PowerMode::keepWorking, true));
        zorvik::testing::awaited(f.power->setCafeClaim(PowerMode::keepScreenOn, true));
        zorvik::testing::awaited(f.mode->enter(Pref::keepCurrent, false, true));
        // Baseline of live holds after enter, against which the manual toggle's own hold is
        // counted.
        const auto live = f.backend.live();
        zorvik::testing::awaited(f.mode->manualToggle(PowerMode::keepWorking));
        QVERIFY(f.power->isManualActive(PowerMode::keepWorking));
        // The manual keepWorking toggle adds exactly one hold, and the second toggle removes
        // exactly that one.
        QCOMPARE(f.backend.live(), live + 1);
        zorvik::testing::awaited(f.mode->manualToggle(PowerMode::keepWorking));
        QVERIFY(!f.power->isManualActive(PowerMode::keepWorking));
        QVERIFY(f.power->hasCafeClaim(PowerMode::keepWorking));
        QVERIFY(f.power->hasCafeClaim(PowerMode::keepScreenOn));
        QCOMPARE(f.backend.live(), live);
    }

    void sharedScreenToggleTakesOverEveryDisplayClaim() {
        Fixture f;
        zorvik::testing::awaited(f.power->setCafeClaim(PowerMode::keepScreenOn, true));
        zorvik::testing::awaited(f.mode->enter(Pref::keepCurrent, false, true));
        // In the shared configuration the screen toggle becomes manual and drops both the
        // presentation request and the cafe screen claim, leaving a single live hold.
        zorvik::testing::awaited(f.mode->manualToggle(PowerMode::keepScreenOn));
        QVERIFY(f.power->isManualActive(PowerMode::keepScreenOn));
        QVERIFY(!f.power->isPresentationRequested());
        QVERIFY(!f.power->isCafeRequested(PowerMode::keepScreenOn));
        QCOMPARE(f.backend.live(), 1);
    }

    void standaloneScreenToggleMakesTheSwitchTheUsers() {
        Fixture f(Configuration::standalone);
        zorvik::testing::awaited(f.mode->enter(Pref::keepCurrent, false, true));
        // The first toggle turns the mode's hold off. The second turns it on again as the user's
        // switch, so exit leaves it on.
        zorvik::testing::awaited(f.mode->manualToggle(PowerMode::keepScreenOn)); // off
        zorvik::testing::awaited(f.mode->manualToggle(PowerMode::keepScreenOn)); // on again, now by the user
        QCOMPARE(zorvik::testing::awaited(f.mode->exit()), QStringList{});
        QVERIFY(f.power->isManualActive(PowerMode::keepScreenOn));
    }

    void standaloneDesktopToggle_data() {
        QTest::addColumn<bool>("modeHides");
        QTest::newRow("while the mode hides the icons") << true;
        QTest::newRow("while the mode leaves them") << false;
    }

    void standaloneDesktopToggle() {
        QFETCH(bool, modeHides);
        Fixture f(Configuration::standalone);
        zorvik::testing::awaited(f.mode->enter(Pref::keepCurrent, modeHides, false));
        // The first toggle flips the current icons: hidden ones become visible and visible ones
        // hidden.
        awaited(f.mode->manualToggleHideDesktop());
        // The first toggle flips what the user sees; from then on the icons are the user's.
        QCOMPARE(f.system.iconsVisible, modeHides);
        QCOMPARE(zorvik::testing::awaited(f.mode->exit()), QStringList{});
        QCOMPARE(f.system.iconsVisible, modeHides);
        // isHideDesktopActive ends opposite to modeHides, because the toggled state belongs to the
        // user and survives exit.
        QCOMPARE(f.systemState->isHideDesktopActive(), !modeHides);
    }

    void standaloneManualAppearanceOutlivesTheMode() {
        Fixture f(Configuration::standalone);
        zorvik::testing::awaited(f.mode->enter(Pref::dark, false, false));
        // Choosing dark manually while the mode already forced dark hands the appearance over to
        // the user as an override.
        awaited(f.mode->manualSetAppearance(AppearanceChoice::dark));
        f.system.writes.clear();
        QCOMPARE(zorvik::testing::awaited(f.mode->exit()), QStringList{});
        // Exit writes nothing, since the appearance is no longer the mode's to restore.
        QVERIFY(f.system.writes.isEmpty());
        QCOMPARE(f.systemState->activeAppearanceOverride(), std::optional(AppearanceChoice::dark));
        // The user's override is still the user's to restore.
        awaited(f.mode->manualRestoreAppearance());
        QCOMPARE(f.system.appearance, AppearanceChoice::light);
        QVERIFY(!f.journal->hasPending());
    }

    void standaloneManualRestoreEndsTheModesAppearance() {
        Fixture f(Configuration::standalone);
        zorvik::testing::awaited(f.mode->enter(Pref::dark, false, false));
        // The manual restore drops the snapshot, so exit finds no appearance left to write.
        awaited(f.mode->manualRestoreAppearance());
        QCOMPARE(f.system.appearance, AppearanceChoice::light);
        QVERIFY(!f.systemState->hasAppearanceSnapshot());
        f.system.writes.clear();
        QCOMPARE(zorvik::testing::awaited(f.mode->exit()), QStringList{});
        QVERIFY(f.system.writes.isEmpty());
    }

    void sharedManualOperationsGoThroughTheOwnership() {
        Fixture f(Configuration::cafe);
        zorvik::testing::awaited(f.mode->enter(Pref::dark, true, false));
        // In the cafe configuration the manual operations go through the shared owner, which
        // records the desktop and the appearance as taken over.
        awaited(f.mode->manualToggleHideDesktop());
        awaited(f.mode->manualSetAppearance(AppearanceChoice::light));
        QVERIFY(f.shared->desktopTakenOver());
        QVERIFY(f.shared->appearanceTakenOver());
        // Icons shown again and the light appearance chosen by hand.
        QCOMPARE(f.state(), QStringLiteral("icons=1 light screen=-"));
        QCOMPARE(zorvik::testing::awaited(f.mode->exit()), QStringList{});
        // The user's appearance override stays; the modes no longer own anything.
        QCOMPARE(f.systemState->activeAppearanceOverride(), std::optional(AppearanceChoice::light));
        QVERIFY(!f.shared->ownsDesktop() && !f.shared->ownsAppearance());
    }
};

// QTEST_GUILESS_MAIN runs the slots without creating a GUI application object.
QTEST_GUILESS_MAIN(TestPresentationModeController)
#include "tst_PresentationModeController.moc"
