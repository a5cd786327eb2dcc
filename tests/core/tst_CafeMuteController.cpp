// SPDX-License-Identifier: GPL-3.0-or-later
#include "AwaitTask.h"
#include "FakeOutputDevice.h"
#include "core/CafeMuteController.h"
#include "core/CafeMuteUnavailable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zorvik;
using namespace zorvik::testing;

namespace {

// Notice texts the tests match exactly when the output changed under the controller's mute: the
// first is for a change seen by a tick, the second for a change seen at the end.
const QString changedWhileRunning = QStringLiteral("音訊輸出或音量已變更，Zorvik 不會自動取消靜音");
const QString changedAtEnd = QStringLiteral("音訊狀態已變更，Zorvik 沒有取消靜音；請自行確認");

// Builds a controller over a fake output, with a journal file in a temporary folder or with no
// journal at all.
struct Fixture {
    explicit Fixture(bool journaled = true) {
        if (journaled)
            journal =
                std::make_shared<PersistentSettingRecovery>(dir.filePath(QStringLiteral("journal.json")));
        // mute is declared last, so it is built after dir, output and journal and destroyed before
        // them.
        mute =
            std::make_unique<CafeMuteController>(std::make_unique<FakeOutputDeviceBackend>(output), journal);
    }

    // The mute entry of the journal's current record, or nothing when the fixture has no journal.
    std::optional<MuteRecoveryValue> journaled() const {
        return journal ? journal->record().mute : std::nullopt;
    }

    // Every later write of the journal fails, as on a full or read-only disk: a folder stands where
    // the file goes.
    void blockJournal() const {
        QFile::remove(journal->path());
        QVERIFY(QDir().mkpath(journal->path()));
    }
    // Removes the folder that blockJournal put in place, so writes to the path can succeed again.
    void unblockJournal() const { QVERIFY(QDir(journal->path()).removeRecursively()); }

    QTemporaryDir dir;
    FakeOutput output;
    std::shared_ptr<PersistentSettingRecovery> journal;
    std::unique_ptr<CafeMuteController> mute;
};

} // namespace

class TestCafeMuteController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mutesAfterJournalingAndUnmutesAtTheEnd_data() {
        QTest::addColumn<bool>("journaled");
        QTest::newRow("with a journal") << true;
        QTest::newRow("without a journal") << false;
    }

    // The fake output starts on device 73, unmuted, at volume 0.5. The journal entry records that
    // state with this run as owner. Restore writes exactly one unmute to the same device, clears
    // the entry and leaves nothing pending.
    void mutesAfterJournalingAndUnmutesAtTheEnd() {
        QFETCH(bool, journaled);
        Fixture f(journaled);
        awaited(f.mute->start(true));
        QVERIFY(f.output.state.muted);
        QVERIFY(f.mute->needsCleanup());
        QVERIFY(!f.mute->lastError());
        if (journaled) {
            QCOMPARE(f.journaled(), (MuteRecoveryValue{73, false, true, 0.5f, f.journal->owner()}));
        }
        // Ticks while nothing changed leave everything as it is.
        awaited(f.mute->observe());
        awaited(f.mute->observe());
        QVERIFY(f.mute->needsCleanup());
        QVERIFY(!f.mute->lastError());

        // An empty list means the restore reported no failures.
        QCOMPARE(awaited(f.mute->restore()), QStringList{});
        QCOMPARE(f.output.writes, (QStringList{QStringLiteral("mute=1@73"), QStringLiteral("mute=0@73")}));
        QVERIFY(!f.output.state.muted);
        QVERIFY(!f.mute->needsCleanup());
        QVERIFY(!f.journaled());
        QVERIFY(!f.journal || !f.journal->hasPending());
        // Nothing left to do: a second restore touches nothing.
        QCOMPARE(awaited(f.mute->restore()), QStringList{});
        QCOMPARE(f.output.writes.size(), 2);
    }

    void startsWithoutOwningAnything_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("alreadyMuted");
        QTest::newRow("muting off") << false << false;
        QTest::newRow("output already muted") << true << true;
    }

    // Covers both muting being off and the output already being muted. Either way start takes on
    // nothing: no write, no journal entry. Restore then leaves an existing mute in place.
    void startsWithoutOwningAnything() {
        QFETCH(bool, enabled);
        QFETCH(bool, alreadyMuted);
        Fixture f;
        // A notice of an earlier session that nobody collected; a start clears it.
        awaited(f.mute->start(true));
        // A volume change seen by a tick leaves a notice. The output is then replaced by a fresh
        // one for the real start.
        f.output.state.volume = 0.9f;
        awaited(f.mute->observe());
        QVERIFY(f.mute->notice());
        f.output = FakeOutput{};
        f.output.state.muted = alreadyMuted;

        // This start clears the old notice, whatever enabled is.
        awaited(f.mute->start(enabled));
        QVERIFY(!f.mute->needsCleanup());
        QVERIFY(!f.mute->lastError());
        QVERIFY(!f.mute->notice());
        QVERIFY(f.output.writes.isEmpty());
        QVERIFY(!f.journaled());
        QCOMPARE(awaited(f.mute->restore()), QStringList{});
        QVERIFY(f.output.writes.isEmpty());
        QCOMPARE(f.output.state.muted, alreadyMuted);
    }

    // Two reasons to refuse an output: its volume cannot be read, or the backend reports it
    // unavailable. In the second case the backend's own text is the reason.
    void unsafeOutputIsNeverMuted_data() {
        QTest::addColumn<bool>("hasVolume");
        QTest::addColumn<std::optional<QString>>("unavailable");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no volume control") << false << std::optional<QString>()
                                           << QStringLiteral("目前音訊輸出無法讀取音量，Zorvik 不會自動靜音");
        QTest::newRow("no settable mute control")
            << true << std::optional(QStringLiteral("目前音訊輸出不支援可控制的靜音"))
            << QStringLiteral("目前音訊輸出不支援可控制的靜音");
    }

    // The refusal is a CafeMuteUnavailable thrown before any write or journal entry.
    void unsafeOutputIsNeverMuted() {
        QFETCH(bool, hasVolume);
        QFETCH(std::optional<QString>, unavailable);
        QFETCH(QString, reason);
        Fixture f;
        if (!hasVolume)
            f.output.state.volume.reset();
        f.output.unavailable = unavailable;
        try {
            awaited(f.mute->start(true));
            QFAIL("start should refuse this output");
        } catch (const CafeMuteUnavailable& failure) {
            QCOMPARE(failure.description(), reason);
        }
        QVERIFY(f.output.writes.isEmpty());
        QVERIFY(!f.journal->hasPending());
        QVERIFY(!f.mute->needsCleanup());
    }

    // The journal entry here is owned by an earlier run. A controller in a new run throws
    // RecoveryFailure instead of muting or overwriting it, and the earlier entry, volume 0.3, is
    // still there afterwards.
    void refusedJournalMutesNothing() {
        Fixture earlier;
        earlier.journal->recordMute(OutputMuteSnapshot{73, false, 0.3f});
        // The entry now belongs to an earlier run that never restored it.
        FakeOutput output;
        // A second PersistentSettingRecovery on the same file stands for the new run and reads the
        // entry the earlier one left.
        auto journal = std::make_shared<PersistentSettingRecovery>(earlier.journal->path());
        CafeMuteController mute(std::make_unique<FakeOutputDeviceBackend>(output), journal);
        QVERIFY_THROWS_EXCEPTION(RecoveryFailure, awaited(mute.start(true)));
        QVERIFY(output.writes.isEmpty());
        QVERIFY(!output.state.muted);
        QVERIFY(!mute.needsCleanup());
        QCOMPARE(journal->record().mute->volume, 0.3f);
    }

    void failedMuteLeavesTheControllerResponsible_data() {
        QTest::addColumn<bool>("writeFails");
        QTest::addColumn<QString>("failure");
        QTest::newRow("write refused") << true << QStringLiteral("mute refused");
        QTest::newRow("write ignored by the device")
            << false << QStringLiteral("無法確認咖啡廳靜音狀態；請檢查目前輸出裝置");
    }

    // Whether the device refused the write or ignored it, start throws OutputMuteFailure. The
    // message is the backend's text when refused, and the controller's own text when a read-back
    // shows the mute did not take.
    void failedMuteLeavesTheControllerResponsible() {
        QFETCH(bool, writeFails);
        QFETCH(QString, failure);
        Fixture f;
        if (writeFails)
            f.output.failWrite = QStringLiteral("mute refused");
        else
            f.output.ignoreWrites = true;
        try {
            awaited(f.mute->start(true));
            QFAIL("start should fail");
        } catch (const OutputMuteFailure& thrown) {
            QCOMPARE(thrown.description(), failure);
        }
        // The journal entry was written first and stays with the responsibility.
        QVERIFY(f.mute->needsCleanup());
        QVERIFY(f.journaled());
        // The output is audible, not as the controller meant to leave it: nothing to unmute, and
        // nothing failed.
        QCOMPARE(awaited(f.mute->restore()), QStringList{});
        // Restore finds the output audible and drops the claim with the end-of-run notice rather
        // than reporting an error.
        QCOMPARE(f.mute->notice(), std::optional(changedAtEnd));
        QVERIFY(!f.mute->needsCleanup());
        QVERIFY(!f.journal->hasPending());
        QVERIFY(!f.output.state.muted);
        // Said once.
        QCOMPARE(f.mute->takeNotice(), std::optional(changedAtEnd));
        QCOMPARE(awaited(f.mute->restore()), QStringList{});
        QCOMPARE(f.mute->takeNotice(), std::nullopt);
    }

    // A start while a claim is still open throws OutputMuteFailure. The first journal entry,
    // originalMuted false, stays in place and only the first mute is written.
    void secondStartKeepsTheFirstRecord() {
        Fixture f;
        awaited(f.mute->start(true));
        // The output is muted now; journaling it again would record "muted" as the state to go back to.
        try {
            awaited(f.mute->start(true));
            QFAIL("a second start should be refused");
        } catch (const OutputMuteFailure& failure) {
            QCOMPARE(failure.description(), QStringLiteral("咖啡廳靜音尚未還原"));
        }
        QCOMPARE(f.journaled()->originalMuted, false);
        QCOMPARE(f.output.writes, QStringList{QStringLiteral("mute=1@73")});
        QCOMPARE(awaited(f.mute->restore()), QStringList{});
        QVERIFY(!f.output.state.muted);
    }

    // Each change runs twice: once seen by an observe tick and once seen only at restore. Any
    // difference counts as the user's change, whether in device, muted state or volume, even a
    // rise of 0.0001 or the same volume on another device.
    void userChangeDropsTheClaim_data() {
        QTest::addColumn<OutputMuteSnapshot>("changed");
        QTest::addColumn<bool>("tickedFirst");
        const QList<std::pair<const char*, OutputMuteSnapshot>> changes{
            {"volume raised a little", {73, true, 0.5001f}},
            {"volume lowered", {73, true, 0.2f}},
            {"unmuted by the user", {73, false, 0.5f}},
            {"headphones unplugged", {12, false, 0.8f}},
            {"other output, same muted state and volume", {12, true, 0.5f}},
            {"volume control gone", {73, true, std::nullopt}},
        };
        for (const auto& [name, snapshot] : changes) {
            QTest::addRow("%s, seen by a tick", name) << snapshot << true;
            QTest::addRow("%s, seen at the end", name) << snapshot << false;
        }
    }

    // Once it sees the change, the controller writes nothing more and clears its journal entry. On
    // the tick path, restore keeps the notice from the tick instead of replacing it with the
    // end-of-run notice.
    void userChangeDropsTheClaim() {
        QFETCH(OutputMuteSnapshot, changed);
        QFETCH(bool, tickedFirst);
        Fixture f;
        awaited(f.mute->start(true));
        f.output.state = changed;
        // The user's change is a notice, never a failure: the end has nothing to report as failed.
        if (tickedFirst) {
            awaited(f.mute->observe());
            QVERIFY(!f.mute->needsCleanup());
            QVERIFY(!f.journal->hasPending());
            QCOMPARE(f.mute->lastError(), std::nullopt);
            QCOMPARE(f.mute->notice(), std::optional(changedWhileRunning));
            QCOMPARE(awaited(f.mute->restore()), QStringList{});
            QCOMPARE(f.mute->takeNotice(), std::optional(changedWhileRunning));
        } else {
            QCOMPARE(awaited(f.mute->restore()), QStringList{});
            QCOMPARE(f.mute->takeNotice(), std::optional(changedAtEnd));
        }
        QCOMPARE(f.mute->lastError(), std::nullopt);
        QCOMPARE(awaited(f.mute->restore()), QStringList{});
        QCOMPARE(f.mute->takeNotice(), std::nullopt);
        QVERIFY(!f.mute->needsCleanup());
        QVERIFY(!f.journal->hasPending());
        // Neither device was touched after the mute.
        QCOMPARE(f.output.writes, QStringList{QStringLiteral("mute=1@73")});
        // The output is left exactly as the user set it.
        QCOMPARE(f.output.state, changed);
    }

    void failedObserveKeepsTheClaim_data() {
        QTest::addColumn<bool>("readFails");
        QTest::newRow("output cannot be read") << true;
        QTest::newRow("journal cannot be cleared") << false;
    }

    // An observe tick keeps both its claim and the journal entry, and sets lastError, in two
    // cases: it cannot read the output, or it sees a change (volume 0.7) but cannot clear the
    // journal.
    void failedObserveKeepsTheClaim() {
        QFETCH(bool, readFails);
        Fixture f;
        awaited(f.mute->start(true));
        if (readFails) {
            f.output.failRead = QStringLiteral("no output");
        } else {
            f.output.state.volume = 0.7f;
            f.blockJournal();
        }
        awaited(f.mute->observe());
        QVERIFY(f.mute->needsCleanup());
        QVERIFY(
            f.mute->lastError()->startsWith(QStringLiteral("無法確認音訊輸出，Zorvik 會保留靜音復原紀錄：")));
        // Only a read failure adds the backend's message after the fixed prefix.
        if (readFails)
            QVERIFY(f.mute->lastError()->endsWith(QStringLiteral("：no output")));
        QVERIFY(f.journaled());

        // The next tick that can see the output tries again.
        f.output.failRead.reset();
        if (!readFails)
            f.unblockJournal();
        // With the read restored, the output is found unchanged, so the claim stays for restore to
        // unmute. With the journal restored, the earlier change is acted on now: the claim is
        // dropped with a notice.
        awaited(f.mute->observe());
        if (readFails) {
            QVERIFY(f.mute->needsCleanup());
            QCOMPARE(awaited(f.mute->restore()), QStringList{});
            QVERIFY(!f.output.state.muted);
        } else {
            QVERIFY(!f.mute->needsCleanup());
            QCOMPARE(f.mute->lastError(), std::nullopt);
            QCOMPARE(f.mute->notice(), std::optional(changedWhileRunning));
        }
        QVERIFY(!f.journal->hasPending());
    }

    void failedUnmuteIsRetried_data() {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("line");
        QTest::newRow("device stays muted") << 0 << QStringLiteral("咖啡廳靜音還原失敗：無法確認已取消靜音");
        QTest::newRow("write refused") << 1 << QStringLiteral("咖啡廳靜音還原失敗：mute refused");
        QTest::newRow("output cannot be read") << 2 << QStringLiteral("咖啡廳靜音還原失敗：no output");
        QTest::newRow("journal cannot be cleared") << 3 << QString();
    }

    // Faults: 0 means the device ignores the unmute, 1 means the write is refused, 2 means the
    // read fails, 3 means the journal cannot be cleared.
    void failedUnmuteIsRetried() {
        QFETCH(int, fault);
        QFETCH(QString, line);
        Fixture f;
        awaited(f.mute->start(true));
        switch (fault) {
        case 0:
            f.output.ignoreWrites = true;
            break;
        case 1:
            f.output.failWrite = QStringLiteral("mute refused");
            break;
        case 2:
            f.output.failRead = QStringLiteral("no output");
            break;
        default:
            f.blockJournal();
        }
        // Restore reports one line for the failure, repeats it as lastError, and keeps the claim
        // and journal entry so the next restore can try again.
        const QStringList lines = awaited(f.mute->restore());
        QCOMPARE(lines.size(), 1);
        // The journal failure's text includes the journal path, so only the prefix and path are
        // checked.
        if (line.isEmpty())
            QVERIFY(lines.first().startsWith(QStringLiteral("咖啡廳靜音還原失敗：") + f.journal->path()));
        else
            QCOMPARE(lines.first(), line);
        QCOMPARE(f.mute->lastError(), std::optional(lines.first()));
        QVERIFY(f.mute->needsCleanup());
        QVERIFY(f.journaled());

        // Clears every fault before the retry.
        f.output.ignoreWrites = false;
        f.output.failWrite.reset();
        f.output.failRead.reset();
        if (fault == 3)
            f.unblockJournal();
        // A retry starts over from reading the output. Where the unmute went through before the
        // journal failed, the audible output cannot be told from the user's own unmute: the claim
        // is dropped without a write and with the changed-state notice.
        QCOMPARE(awaited(f.mute->restore()), QStringList{});
        QCOMPARE(f.mute->takeNotice(), fault == 3 ? std::optional(changedAtEnd) : std::nullopt);
        QVERIFY(!f.mute->needsCleanup());
        QVERIFY(!f.journal->hasPending());
        // Under fault 0 the first unmute was written but did not take, so the retry writes again.
        // Under fault 3 the first unmute took, so the retry writes nothing.
        QVERIFY(!f.output.state.muted);
        // Written again only where the first unmute did not take.
        QCOMPARE(f.output.writes.count(QStringLiteral("mute=0@73")), fault == 0 ? 2 : 1);
    }

    // The controller goes (Zorvik quits) while a tick or an end waits for the sound server: the
    // operation ends later without touching it, and the journal keeps the mute for the next start.
    void destroyedWhileWaiting_data() {
        QTest::addColumn<bool>("ending");
        QTest::newRow("tick") << false;
        QTest::newRow("end") << true;
    }

    // hold makes the fake output suspend the pending call until release(). The controller is
    // destroyed while suspended, and afterwards only the original mute write exists and the
    // journal entry is left in place.
    void destroyedWhileWaiting() {
        QFETCH(bool, ending);
        Fixture f;
        awaited(f.mute->start(true));
        f.output.hold = true;
        f.output.state.volume = 0.9f; // a change the tick would act on
        if (ending) {
            QCoro::Task<QStringList> restoring = f.mute->restore();
            // Confirms the task is suspended on the output before the controller goes.
            QVERIFY(f.output.held);
            f.mute.reset();
            f.output.release();
            // The restore finishes with no failures reported even though its controller is gone.
            QCOMPARE(awaited(std::move(restoring)), QStringList{});
        } else {
            QCoro::Task<> observing = f.mute->observe();
            QVERIFY(f.output.held);
            f.mute.reset();
            f.output.release();
            awaited(std::move(observing));
        }
        QCOMPARE(f.output.writes, QStringList{QStringLiteral("mute=1@73")});
        QVERIFY(f.journaled());
    }
};

QTEST_GUILESS_MAIN(TestCafeMuteController)
#include "tst_CafeMuteController.moc"
