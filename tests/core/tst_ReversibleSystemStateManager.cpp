// SPDX-License-Identifier: GPL-3.0-or-later
#include "AwaitTask.h"
#include "FakeSystemStateBackends.h"
#include "core/ReversibleSystemStateManager.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zorvik;
using namespace zorvik::testing;

namespace {
// The manager drives fake desktop and appearance backends that share one FakeSystem, which records
// each write. The journal file lives in the temporary directory, so it goes away with the fixture.
struct Fixture {
    QTemporaryDir dir;
    FakeSystem system;
    std::shared_ptr<PersistentSettingRecovery> journal =
        std::make_shared<PersistentSettingRecovery>(dir.filePath(QStringLiteral("journal.json")));
    ReversibleSystemStateManager manager{std::make_unique<FakeDesktopBackend>(system),
                                         std::make_unique<FakeAppearanceBackend>(system), journal};
};
} // namespace

class TestReversibleSystemStateManager : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // After the hide, the journal holds a desktop entry whose applied flag is false. Showing again
    // writes desktop=1 and leaves no pending entry.
    void hideJournalsBeforeWritingAndRestoreClears() {
        Fixture f;
        awaited(f.manager.setHideDesktop(true));
        QVERIFY(f.manager.isHideDesktopActive());
        QCOMPARE(f.system.writes, QStringList{QStringLiteral("desktop=0")});
        QCOMPARE(f.journal->record().desktop->applied, false);
        awaited(f.manager.setHideDesktop(false));
        QCOMPARE(f.system.writes, (QStringList{QStringLiteral("desktop=0"), QStringLiteral("desktop=1")}));
        QVERIFY(!f.journal->hasPending());
        QVERIFY(!f.manager.isHideDesktopActive());
    }

    // The icons are already hidden, so hiding writes and journals nothing. Showing again writes
    // desktop=0, the value found at the start, not desktop=1.
    void hidingWhileAlreadyHidden() {
        Fixture f;
        f.system.iconsVisible = false;
        awaited(f.manager.setHideDesktop(true));
        QVERIFY(f.manager.isHideDesktopActive());
        QVERIFY(f.system.writes.isEmpty());
        QVERIFY(!f.journal->hasPending());
        awaited(f.manager.setHideDesktop(false));
        QCOMPARE(f.system.writes, QStringList{QStringLiteral("desktop=0")});
    }

    // An earlier run hid the icons and was killed; its entry waits for the recovery prompt. Hiding
    // (nothing to do) and showing again must neither fail nor take that entry away.
    void alreadyHiddenByAnEarlierRunLeavesItsEntry() {
        // A second PersistentSettingRecovery on the same path stands for a later run that finds
        // the earlier run's entry.
        Fixture f;
        f.journal->recordDesktop(true, false);
        f.system.iconsVisible = false;
        auto later = std::make_shared<PersistentSettingRecovery>(f.journal->path());
        ReversibleSystemStateManager manager(std::make_unique<FakeDesktopBackend>(f.system),
                                             std::make_unique<FakeAppearanceBackend>(f.system), later);
        awaited(manager.setHideDesktop(true));
        awaited(manager.setHideDesktop(false));
        QVERIFY(!manager.isHideDesktopActive());
        QVERIFY(later->hasPending());
    }

    // The second hide writes again because the system shows icons, so desktop=0 appears twice.
    void hidingAgainRepairsAnExternalChange() {
        Fixture f;
        awaited(f.manager.setHideDesktop(true));
        f.system.iconsVisible = true;
        awaited(f.manager.setHideDesktop(true));
        QCOMPARE(f.system.writes, (QStringList{QStringLiteral("desktop=0"), QStringLiteral("desktop=0")}));
    }

    // The journal refuses an entry owned by an earlier run. The manager throws RecoveryFailure
    // before any write and does not count as hiding.
    void journalRefusalLeavesTheSystemAlone() {
        Fixture f;
        f.journal->recordDesktop(true, false);
        // The entry now belongs to an earlier run.
        auto later = std::make_shared<PersistentSettingRecovery>(f.journal->path());
        ReversibleSystemStateManager manager(std::make_unique<FakeDesktopBackend>(f.system),
                                             std::make_unique<FakeAppearanceBackend>(f.system), later);
        QVERIFY_THROWS_EXCEPTION(RecoveryFailure, awaited(manager.setHideDesktop(true)));
        QVERIFY(f.system.iconsVisible);
        QVERIFY(f.system.writes.isEmpty());
        QVERIFY(!manager.isHideDesktopActive());
    }

    // A hide whose write failed still counts as active and stays in the journal, so a later show
    // can undo it and clear the entry.
    void failedHideStaysRecordedForRestore() {
        Fixture f;
        f.system.failDesktopWrite = true;
        QVERIFY_THROWS_EXCEPTION(SystemStateFailure, awaited(f.manager.setHideDesktop(true)));
        QVERIFY(f.manager.isHideDesktopActive());
        QVERIFY(f.journal->record().desktop);
        f.system.failDesktopWrite = false;
        awaited(f.manager.setHideDesktop(false));
        QVERIFY(!f.journal->hasPending());
    }

    // restoreDesktop writes desktop=1 only when the icons are still hidden. If the user already
    // showed them, nothing is written.
    void restoreDesktopRespectingExternalChanges_data() {
        QTest::addColumn<bool>("userShowedIcons");
        QTest::addColumn<QStringList>("writesAfterHide");
        QTest::newRow("user showed them") << true << QStringList{};
        QTest::newRow("still hidden") << false << QStringList{QStringLiteral("desktop=1")};
    }

    void restoreDesktopRespectingExternalChanges() {
        QFETCH(bool, userShowedIcons);
        QFETCH(QStringList, writesAfterHide);
        Fixture f;
        awaited(f.manager.setHideDesktop(true));
        f.system.writes.clear();
        f.system.iconsVisible = userShowedIcons;
        awaited(f.manager.restoreDesktop(true));
        QCOMPARE(f.system.writes, writesAfterHide);
        QVERIFY(!f.manager.isHideDesktopActive());
        QVERIFY(!f.journal->hasPending());
    }

    // The original is recorded once. A second override updates only the applied choice, and
    // restoring goes back to light.
    void appearanceKeepsTheFirstOriginal() {
        Fixture f;
        awaited(f.manager.setAppearanceOverride(AppearanceChoice::light));
        awaited(f.manager.setAppearanceOverride(AppearanceChoice::dark));
        QCOMPARE(f.journal->record().appearance->original, AppearanceChoice::light);
        QCOMPARE(f.journal->record().appearance->applied, AppearanceChoice::dark);
        awaited(f.manager.restoreAppearance());
        QCOMPARE(f.system.appearance, AppearanceChoice::light);
        QVERIFY(!f.manager.activeAppearanceOverride());
        QVERIFY(!f.journal->hasPending());
    }

    // Three writes in all: dark, light, then light again after the failed dark write. The repeated
    // dark call at the start writes nothing, and the failed write does not appear in the list.
    void sameChoiceIsWrittenOnceUnlessTheWriteFailed() {
        Fixture f;
        awaited(f.manager.setAppearanceOverride(AppearanceChoice::dark));
        awaited(f.manager.setAppearanceOverride(AppearanceChoice::dark));
        QCOMPARE(f.system.writes, QStringList{QStringLiteral("appearance=dark")});

        awaited(f.manager.setAppearanceOverride(AppearanceChoice::light));
        f.system.failAppearanceWrite = true;
        QVERIFY_THROWS_EXCEPTION(SystemStateFailure,
                                 awaited(f.manager.setAppearanceOverride(AppearanceChoice::dark)));
        f.system.failAppearanceWrite = false;
        // The system may still show light, so the failed write must not look like a user change...
        awaited(f.manager.abandonAppearanceIfExternallyChanged());
        QVERIFY(f.manager.hasAppearanceSnapshot());
        // ...and the same choice is written again.
        awaited(f.manager.setAppearanceOverride(AppearanceChoice::light));
        QCOMPARE(f.system.writes.last(), QStringLiteral("appearance=light"));
        QCOMPARE(f.system.writes.size(), 3);
    }

    // The snapshot and the journal entry are dropped only when the system no longer shows the
    // applied choice. No write happens in either case.
    void abandonOnlyWhenTheUserChangedIt_data() {
        QTest::addColumn<bool>("userChanged");
        QTest::newRow("system still shows ours") << false;
        QTest::newRow("user switched") << true;
    }

    void abandonOnlyWhenTheUserChangedIt() {
        QFETCH(bool, userChanged);
        Fixture f;
        awaited(f.manager.setAppearanceOverride(AppearanceChoice::dark));
        f.system.writes.clear();
        if (userChanged)
            f.system.appearance = AppearanceChoice::light;
        awaited(f.manager.abandonAppearanceIfExternallyChanged());
        QVERIFY(f.system.writes.isEmpty());
        QCOMPARE(f.manager.hasAppearanceSnapshot(), !userChanged);
        QCOMPARE(f.journal->hasPending(), !userChanged);
    }

    // restoreAll() with nothing active returns no lines. With the desktop write failing, it
    // returns one prefixed line but still restores the appearance; the second call finishes the
    // desktop and clears the journal.
    void restoreAll() {
        Fixture f;
        QCOMPARE(awaited(f.manager.restoreAll()), QStringList{});
        QVERIFY(f.system.writes.isEmpty());

        awaited(f.manager.setHideDesktop(true));
        awaited(f.manager.setAppearanceOverride(AppearanceChoice::dark));
        f.system.failDesktopWrite = true;
        QCOMPARE(awaited(f.manager.restoreAll()),
                 QStringList{QStringLiteral("隱藏桌面圖示：Set desktop failed: broken")});
        QVERIFY(f.manager.isHideDesktopActive());
        QVERIFY(!f.manager.hasAppearanceSnapshot());
        QCOMPARE(f.system.appearance, AppearanceChoice::light);
        f.system.failDesktopWrite = false;
        QCOMPARE(awaited(f.manager.restoreAll()), QStringList{});
        QVERIFY(!f.journal->hasPending());
    }

    void worksWithoutAJournal() {
        FakeSystem system;
        // With a null journal the manager still applies and restores both settings; nothing is
        // recorded.
        ReversibleSystemStateManager manager(std::make_unique<FakeDesktopBackend>(system),
                                             std::make_unique<FakeAppearanceBackend>(system), nullptr);
        awaited(manager.setHideDesktop(true));
        awaited(manager.setAppearanceOverride(AppearanceChoice::dark));
        QCOMPARE(awaited(manager.restoreAll()), QStringList{});
        QVERIFY(system.iconsVisible);
        QCOMPARE(system.appearance, AppearanceChoice::light);
    }
};

// Runs the tests under a core application without a GUI.
QTEST_GUILESS_MAIN(TestReversibleSystemStateManager)
#include "tst_ReversibleSystemStateManager.moc"
