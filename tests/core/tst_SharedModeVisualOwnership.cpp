// SPDX-License-Identifier: GPL-3.0-or-later
#include "AwaitTask.h"
#include "StoreFixture.h"
#include "core/SharedModeVisualOwnership.h"

#include <QTest>

using namespace zorvik;
using namespace zorvik::testing;

namespace {
using Owner = WorkModeVisualOwner;
using Pref = PresentationAppearancePreference;

// Each test builds fresh ModeParts backed by a temporary journal, so the hasPending checks see
// only the entries that test left behind.
struct Fixture : ModeParts {
    Fixture() : ModeParts(Journal::temporary) {}
};
} // namespace

// Each slot drives the shared owner through enter and exit. It then checks the fake system's
// visuals string, its write log, the journal and the ownership flags.
class TestSharedModeVisualOwnership : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Two owners stack and unwind in reverse. Presentation's light replaces cafe's dark. Leaving
    // presentation brings back cafe's dark, and leaving cafe brings back the starting icons=1
    // light, with nothing left owned or journaled.
    void twoModesShareAndUnwindInTurn() {
        Fixture f;
        awaited(f.shared->enter(Owner::cafe, Pref::dark, true));
        QCOMPARE(f.visuals(), QStringLiteral("icons=0 dark"));
        awaited(f.shared->enter(Owner::presentation, Pref::light, true));
        QCOMPARE(f.visuals(), QStringLiteral("icons=0 light"));
        // Both owners ask to hide the desktop, yet the hide is written only once; the second owner
        // rides on the first.
        QCOMPARE(f.system.writes.count(QStringLiteral("desktop=0")), 1);
        QCOMPARE(awaited(f.shared->exit(Owner::presentation)), QStringList{});
        QCOMPARE(f.visuals(), QStringLiteral("icons=0 dark"));
        QCOMPARE(awaited(f.shared->exit(Owner::cafe)), QStringList{});
        QCOMPARE(f.visuals(), QStringLiteral("icons=1 light"));
        QVERIFY(!f.journal->hasPending());
        QVERIFY(!f.shared->ownsDesktop() && !f.shared->ownsAppearance());
    }

    // An appearance the user set before a mode is what the mode's exit restores, rather than the
    // system's light.
    void usersOwnAppearanceComesBack() {
        Fixture f;
        awaited(f.shared->manualSetAppearance(AppearanceChoice::dark));
        awaited(f.shared->enter(Owner::presentation, Pref::light, false));
        QCOMPARE(f.system.appearance, AppearanceChoice::light);
        awaited(f.shared->exit(Owner::presentation));
        QCOMPARE(f.system.appearance, AppearanceChoice::dark);
        // The override record survives the mode, so manualRestoreAppearance can still return the
        // system to light.
        QCOMPARE(f.systemState->activeAppearanceOverride(), std::optional(AppearanceChoice::dark));
        // The user's override is still the user's to restore.
        awaited(f.shared->manualRestoreAppearance());
        QCOMPARE(f.system.appearance, AppearanceChoice::light);
    }

    // Showing icons by hand while a mode hides them marks the desktop as taken over. The mark
    // holds while any owner stays registered and clears once the last one exits. The next mode
    // then hides the icons again.
    void userTakesTheDesktopOver() {
        Fixture f;
        awaited(f.shared->enter(Owner::cafe, Pref::keepCurrent, true));
        QVERIFY(!f.system.iconsVisible);
        awaited(f.shared->manualToggleDesktop());
        QVERIFY(f.system.iconsVisible);
        QVERIFY(f.shared->desktopTakenOver());
        // Another mode arriving does not re-hide what the user showed.
        awaited(f.shared->enter(Owner::presentation, Pref::keepCurrent, true));
        QVERIFY(f.system.iconsVisible);
        awaited(f.shared->exit(Owner::presentation));
        awaited(f.shared->exit(Owner::cafe));
        QVERIFY(!f.shared->desktopTakenOver());
        awaited(f.shared->enter(Owner::cafe, Pref::keepCurrent, true));
        QVERIFY(!f.system.iconsVisible);
    }

    // The appearance was changed outside the owner while presentation was the only owner. Exit
    // then writes nothing and leaves the journal empty instead of forcing the old value back.
    void userSwitchesAppearanceDuringPresentationAlone() {
        Fixture f;
        awaited(f.shared->enter(Owner::presentation, Pref::dark, false));
        f.system.appearance = AppearanceChoice::light; // changed in the system's own settings
        f.system.writes.clear();
        QCOMPARE(awaited(f.shared->exit(Owner::presentation)), QStringList{});
        QVERIFY(f.system.writes.isEmpty());
        QCOMPARE(f.system.appearance, AppearanceChoice::light);
        QVERIFY(!f.journal->hasPending());
    }

    // Cafe is still registered when presentation exits, so the outside change is marked as
    // appearanceTakenOver instead of being replaced by cafe's dark. Cafe's later exit then writes
    // nothing either.
    void userSwitchesAppearanceWhileCafeStaysRegistered() {
        Fixture f;
        awaited(f.shared->enter(Owner::cafe, Pref::dark, false));
        awaited(f.shared->enter(Owner::presentation, Pref::keepCurrent, false));
        f.system.appearance = AppearanceChoice::light;
        f.system.writes.clear();
        awaited(f.shared->exit(Owner::presentation));
        QVERIFY(f.shared->appearanceTakenOver());
        QVERIFY(f.system.writes.isEmpty());
        awaited(f.shared->exit(Owner::cafe));
        QVERIFY(f.system.writes.isEmpty());
        QCOMPARE(f.system.appearance, AppearanceChoice::light);
    }

    // keepCurrent without a desktop hide registers the owner but writes nothing.
    void keepCurrentWithoutHideChangesNothing() {
        Fixture f;
        awaited(f.shared->enter(Owner::cafe, Pref::keepCurrent, false));
        QVERIFY(f.shared->isRegistered(Owner::cafe));
        QVERIFY(f.system.writes.isEmpty());
        // Exiting an owner that never entered reports no errors and writes nothing.
        QCOMPARE(awaited(f.shared->exit(Owner::presentation)), QStringList{});
        QCOMPARE(awaited(f.shared->exit(Owner::cafe)), QStringList{});
        QVERIFY(f.system.writes.isEmpty());
    }

    // The failed desktop write surfaces as a SystemStateFailure, and the rollback leaves no
    // registration, ownership, hide flag, journal entry or write.
    void failedEnterRollsBack() {
        Fixture f;
        f.system.failDesktopWrite = true;
        try {
            awaited(f.shared->enter(Owner::presentation, Pref::dark, true));
            QFAIL("expected a failure");
        } catch (const SystemStateFailure& failure) {
            QCOMPARE(failure.description(), QStringLiteral("Set desktop failed: broken"));
        }
        QVERIFY(!f.shared->isRegistered(Owner::presentation));
        QVERIFY(!f.shared->ownsDesktop());
        QVERIFY(!f.systemState->isHideDesktopActive());
        QVERIFY(!f.journal->hasPending());
        QVERIFY(f.system.writes.isEmpty());
    }

    // Here both the step and its rollback fail. The failure carries the step in operation and the
    // rollback error in detail, and the owner stays registered so a later exit can finish the
    // cleanup.
    void failedRollbackKeepsTheOwnerAndSaysBoth() {
        Fixture f;
        // Writing the appearance fails, and so does writing it back while rolling back.
        f.system.failAppearanceWrite = true;
        try {
            awaited(f.shared->enter(Owner::presentation, Pref::dark, true));
            QFAIL("expected a failure");
        } catch (const SystemStateFailure& failure) {
            QCOMPARE(failure.operation, QStringLiteral("Set appearance failed: broken"));
            QCOMPARE(failure.detail, QStringLiteral("Visual rollback failed: Set appearance failed: broken"));
        }
        // Its changes may still be in force, so it stays registered and exit can undo them later.
        QVERIFY(f.shared->isRegistered(Owner::presentation));
        // The icons are still visible, so the failure stopped the enter before the desktop was
        // hidden.
        QVERIFY(f.system.iconsVisible);
        f.system.failAppearanceWrite = false;
        QCOMPARE(awaited(f.shared->exit(Owner::presentation)), QStringList{});
        QCOMPARE(f.visuals(), QStringLiteral("icons=1 light"));
        QVERIFY(!f.journal->hasPending());
    }

    // A failed exit does not throw. It returns the failure text in its list and keeps the owner
    // registered, so a second exit after the fault clears completes the restore.
    void failedExitKeepsTheOwnerForARetry() {
        Fixture f;
        awaited(f.shared->enter(Owner::cafe, Pref::dark, true));
        f.system.failDesktopWrite = true;
        QCOMPARE(awaited(f.shared->exit(Owner::cafe)),
                 QStringList{QStringLiteral("工作模式外觀還原：Set desktop failed: broken")});
        QVERIFY(f.shared->isRegistered(Owner::cafe));
        f.system.failDesktopWrite = false;
        QCOMPARE(awaited(f.shared->exit(Owner::cafe)), QStringList{});
        QCOMPARE(f.visuals(), QStringLiteral("icons=1 light"));
        QVERIFY(!f.journal->hasPending());
    }
};

// Runs the slots without a GUI application object.
QTEST_GUILESS_MAIN(TestSharedModeVisualOwnership)
#include "tst_SharedModeVisualOwnership.moc"
