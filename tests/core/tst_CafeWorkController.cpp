// SPDX-License-Identifier: GPL-3.0-or-later
#include "AwaitTask.h"
#include "FakeOutputDevice.h"
#include "StoreFixture.h"
#include "core/CafeWorkController.h"

#include <QFile>
#include <QTest>

using namespace zorvik;
using namespace zorvik::testing;

namespace {
using Pref = PresentationAppearancePreference;

// Every option is on and the run is 60 minutes, so a successful start puts the deadline at now +
// 3600 seconds and the fixture reaches the running state below.
const CafePreset everything{true, true, true, Pref::dark, 60, true};
// Every option is off, the appearance is kept and the run is 30 minutes, so start only sets a
// deadline (1800 seconds) and writes nothing to the system, the output or the power backend.
const CafePreset nothing{false, false, false, Pref::keepCurrent, 30, false};

// Cafe mode on the mode parts, journaled, with a fake output device to mute.
struct Fixture : ModeParts {
    // The ModeParts base is built first, so its journal already exists when the mute member below
    // is initialised with it; the controller is made in the body, after mute exists.
    explicit Fixture(Visuals visuals = Visuals::standalone) : ModeParts(Journal::temporary) {
        cafe = cafeWork(visuals, mute);
    }

    // What the user sees and what cafe mode holds.
    QString state() const {
        // Prints the visuals, then the muted flag, the cafe requests for keepScreenOn and
        // keepWorking in that order, and the backend's live hold count; a fully running mode reads
        // "... muted=1 cafe=11 holds=2".
        return visuals() + QStringLiteral(" muted=%1 cafe=%2%3 holds=%4")
                               .arg(int(output.state.muted))
                               .arg(int(power->isCafeRequested(PowerMode::keepScreenOn)))
                               .arg(int(power->isCafeRequested(PowerMode::keepWorking)))
                               .arg(backend.live());
    }

    // Declared before mute because members initialise in declaration order, and the mute
    // controller's fake backend is built on this object.
    FakeOutput output;
    // Held as a shared pointer so that a test can replace it and hand the new one to a rebuilt
    // controller along with the journal.
    std::shared_ptr<CafeMuteController> mute =
        std::make_shared<CafeMuteController>(std::make_unique<FakeOutputDeviceBackend>(output), journal);
    // A test may reset this while a step is still waiting, which destroys the controller mid-task.
    std::unique_ptr<CafeWorkController> cafe;
};

// Nothing held: icons shown, light appearance, unmuted, no cafe requests and no live backend
// holds.
const QString idle = QStringLiteral("icons=1 light muted=0 cafe=00 holds=0");
// The state after start with the everything preset: icons hidden, dark appearance, muted, both
// cafe requests set and two backend holds live.
const QString running = QStringLiteral("icons=0 dark muted=1 cafe=11 holds=2");

// Selects the failure that failedStartRollsBack injects before calling start; none injects
// nothing.
enum class Fault { none, appearanceRead, appearanceWrite, screenClaim, journalRefusesMute, muteUnconfirmed };
} // namespace

// Each slot builds a fresh Fixture, so no state carries from one test row to the next.
class TestCafeWorkController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs the same round trip once with standalone visuals and once with shared visual ownership.
    void startAppliesThePresetAndEndPutsEverythingBack_data() {
        QTest::addColumn<Visuals>("visuals");
        QTest::newRow("standalone") << Visuals::standalone;
        QTest::newRow("shared visual ownership") << Visuals::shared;
    }

    // A full start and end must journal every change while running and, once end succeeds, leave
    // no journal file and nothing that would block the next start.
    void startAppliesThePresetAndEndPutsEverythingBack() {
        QFETCH(Visuals, visuals);
        Fixture f(visuals);
        QVERIFY(zorvik::testing::awaited(f.cafe->start(everything, f.clock())));
        QCOMPARE(f.state(), running);
        QVERIFY(f.cafe->isActive());
        QVERIFY(f.cafe->needsCleanup());
        // 60 minutes × 60 = 3600 seconds after the fixture's current time.
        QCOMPARE(f.cafe->deadline(), std::optional(f.now + 3600));
        QVERIFY(!f.cafe->lastError());
        // Everything changed is journaled until it is back.
        const RecoveryRecord& record = f.journal->record();
        QVERIFY(record.desktop && record.appearance && record.mute);

        // end yields its failure lines, so an empty list means every restore succeeded.
        QCOMPARE(zorvik::testing::awaited(f.cafe->end()), QStringList{});
        QCOMPARE(f.state(), idle);
        QVERIFY(!f.cafe->isActive());
        QVERIFY(!f.cafe->needsCleanup());
        QVERIFY(!f.cafe->needsRecovery());
        QVERIFY(!f.cafe->lastError());
        // The journal file is gone once nothing is left to recover.
        QVERIFY(!QFile::exists(f.journal->path()));
        // The mode can run again.
        QVERIFY(zorvik::testing::awaited(f.cafe->start(everything, f.clock())));
    }

    // With no options on, the mode is only a countdown: 30 minutes gives 1800 seconds at the
    // start, and neither start nor end touches anything.
    void emptyPresetOnlyCountsDown() {
        Fixture f;
        QVERIFY(zorvik::testing::awaited(f.cafe->start(nothing, f.clock())));
        QCOMPARE(f.cafe->remainingSeconds(f.clock()), 1800);
        QVERIFY(f.system.writes.isEmpty());
        QVERIFY(f.output.writes.isEmpty());
        QVERIFY(f.backend.calls.isEmpty());
        // Nothing was changed, so nothing is journaled.
        QVERIFY(!f.journal->hasPending());
        QCOMPARE(zorvik::testing::awaited(f.cafe->end()), QStringList{});
        QVERIFY(f.backend.calls.isEmpty());
    }

    // The situation column picks a case in the switch below; only an unsupported duration has its
    // own message, and every busy case shares busyMessage.
    void refusedStartsChangeNothing_data() {
        QTest::addColumn<int>("situation");
        QTest::addColumn<QString>("message");
        QTest::newRow("45 minutes") << 0 << QStringLiteral("不支援的咖啡廳模式時間");
        QTest::newRow("already running") << 1 << CafeWorkController::busyMessage;
        QTest::newRow("recovery pending") << 2 << CafeWorkController::busyMessage;
        QTest::newRow("a cafe claim still held") << 3 << CafeWorkController::busyMessage;
    }

    // Snapshots backend calls, writes, the journal record and the deadline just before the refused
    // start, then requires all four to be exactly as they were afterwards.
    void refusedStartsChangeNothing() {
        QFETCH(int, situation);
        QFETCH(QString, message);
        Fixture f;
        CafePreset preset = everything;
        switch (situation) {
        case 0:
            // 45 minutes is not an accepted duration, so start fails on the preset itself.
            preset.minutes = 45;
            break;
        case 1:
            // A session is already running; the refused start must also keep its deadline.
            QVERIFY(zorvik::testing::awaited(f.cafe->start(nothing, f.clock())));
            break;
        case 2:
            QVERIFY(zorvik::testing::awaited(f.cafe->start(everything, f.clock())));
            // The desktop cannot be written back, so end leaves recovery pending and start must
            // wait for it.
            f.system.failDesktopWrite = true;
            zorvik::testing::awaited(f.cafe->end());
            QVERIFY(f.cafe->needsRecovery());
            break;
        default:
            // The claim is taken on the power parts directly, not through the controller, and
            // still blocks start.
            zorvik::testing::awaited(f.power->setCafeClaim(PowerMode::keepWorking, true));
        }
        const auto calls = f.backend.calls;
        const auto writes = f.system.writes + f.output.writes;
        const auto journal = f.journal->record();
        // Is the running deadline in the already-running case; the refused start must not change
        // it.
        const std::optional<double> deadline = f.cafe->deadline();
        QVERIFY(!zorvik::testing::awaited(f.cafe->start(preset, f.clock())));
        QCOMPARE(f.cafe->lastError(), std::optional(message));
        QCOMPARE(f.backend.calls, calls);
        QCOMPARE(f.system.writes + f.output.writes, writes);
        QVERIFY(f.journal->record() == journal);
        QCOMPARE(f.cafe->deadline(), deadline);
    }

    // The deadline is 3600 seconds away; 3599.8 does not end the mode, so the check uses exact
    // elapsed time, not whole seconds, and exactly 3600 does end it.
    void deadlineEndsTheModeAtTheFirstTickOnOrAfterIt_data() {
        QTest::addColumn<double>("elapsed");
        QTest::addColumn<bool>("ends");
        QTest::newRow("a second before") << 3599.0 << false;
        QTest::newRow("a fifth of a second before") << 3599.8 << false;
        QTest::newRow("exactly reached") << 3600.0 << true;
        QTest::newRow("just after") << 3600.5 << true;
    }

    // One update after the time has moved either ends and fully restores the mode or leaves it
    // running as it was, with no error either way.
    void deadlineEndsTheModeAtTheFirstTickOnOrAfterIt() {
        QFETCH(double, elapsed);
        QFETCH(bool, ends);
        Fixture f;
        QVERIFY(zorvik::testing::awaited(f.cafe->start(everything, f.clock())));
        f.now += elapsed;
        zorvik::testing::awaited(f.cafe->update(f.clock()));
        QCOMPARE(f.cafe->isActive(), !ends);
        QCOMPARE(f.state(), ends ? idle : running);
        QCOMPARE(f.cafe->needsCleanup(), !ends);
        QVERIFY(!f.cafe->lastError());
    }

    // Time that passes with no tick still counts toward the deadline, but only an update ends the
    // mode.
    void deadlinePassedDuringSleepEndsAtTheFirstTickAfterWaking() {
        Fixture f;
        QVERIFY(zorvik::testing::awaited(f.cafe->start(everything, f.clock())));
        for (int tick = 0; tick < 5; ++tick) {
            f.now += 1;
            zorvik::testing::awaited(f.cafe->update(f.clock()));
        }
        // Five one-second ticks: 3600 − 5 = 3595.
        QCOMPARE(f.cafe->remainingSeconds(f.clock()), 3595);
        // The lid closes for three hours; continuous time counts them, and no tick runs meanwhile.
        f.now += 3 * 3600;
        // The remaining time stops at 0 rather than going negative, yet the mode stays active
        // until the next update.
        QCOMPARE(f.cafe->remainingSeconds(f.clock()), 0);
        QVERIFY(f.cafe->isActive());
        zorvik::testing::awaited(f.cafe->update(f.clock()));
        QVERIFY(!f.cafe->isActive());
        QCOMPARE(f.state(), idle);
        QVERIFY(!f.cafe->needsCleanup());
        QVERIFY(!f.journal->hasPending());
    }

    // Partial seconds round up: 0.3 seconds gone leaves 3600 and 3599.8 gone leaves 1; at or past
    // the deadline the value is 0, and it is 0 when the mode is not running.
    void remainingSeconds_data() {
        QTest::addColumn<bool>("started");
        QTest::addColumn<double>("elapsed");
        QTest::addColumn<qint64>("remaining");
        QTest::newRow("not running") << false << 0.0 << qint64(0);
        QTest::newRow("at the start") << true << 0.0 << qint64(3600);
        QTest::newRow("part of a second gone") << true << 0.3 << qint64(3600);
        QTest::newRow("0.2 seconds before the deadline") << true << 3599.8 << qint64(1);
        QTest::newRow("at the deadline") << true << 3600.0 << qint64(0);
        QTest::newRow("past the deadline") << true << 4000.0 << qint64(0);
    }

    // Starts only in the started rows, then moves the clock by the row's elapsed time before
    // reading the remaining seconds.
    void remainingSeconds() {
        QFETCH(bool, started);
        QFETCH(double, elapsed);
        QFETCH(qint64, remaining);
        Fixture f;
        if (started)
            QVERIFY(zorvik::testing::awaited(f.cafe->start(everything, f.clock())));
        f.now += elapsed;
        QCOMPARE(qint64(f.cafe->remainingSeconds(f.clock())), remaining);
    }

    // A failed start undoes what it had applied, in the order of end, and says why first.
    void failedStartRollsBack_data() {
        // The expected error is the cause followed by any rollback lines, one per line; afterwards
        // is the state once a later end has succeeded.
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QStringList>("rollbackLines");
        QTest::addColumn<QString>("afterwards");
        QTest::newRow("appearance cannot be read")
            << Fault::appearanceRead << QStringLiteral("Read appearance failed: broken") << QStringList{}
            << idle;
        // The snapshot cannot be written back either: the rollback says so and recovery is pending.
        QTest::newRow("appearance cannot be written")
            << Fault::appearanceWrite
            << QStringLiteral(
                   "Set appearance failed: broken failed: 深色／淺色模式：Set appearance failed: broken")
            << QStringList{QStringLiteral("深色／淺色模式：Set appearance failed: broken")} << idle;
        // The backend grants one hold and refuses the second; the keepWorking hold already taken
        // must be released.
        QTest::newRow("screen claim refused")
            << Fault::screenClaim << QStringLiteral("啟用電源狀態失敗（IOKit 5）") << QStringList{} << idle;
        // A mute entry left by an earlier run makes the journal refuse a new one, so start fails
        // before muting.
        QTest::newRow("journal refuses the mute")
            << Fault::journalRefusesMute << QStringLiteral("上次設定尚未完成復原，請先在 Zorvik 面板處理復原")
            << QStringList{} << idle;
        // Left audible by a device that ignored the write: nothing to unmute, and the user is told.
        QTest::newRow("mute not confirmed")
            << Fault::muteUnconfirmed << QStringLiteral("無法確認咖啡廳靜音狀態；請檢查目前輸出裝置")
            << QStringList{QStringLiteral("音訊狀態已變更，Zorvik 沒有取消靜音；請自行確認")} << idle;
    }

    // Injects the row's fault, expects start to fail with the composed message, and requires every
    // claim and the mute to be undone; only an appearance that could not be written back leaves
    // recovery pending.
    void failedStartRollsBack() {
        QFETCH(Fault, fault);
        QFETCH(QString, cause);
        QFETCH(QStringList, rollbackLines);
        QFETCH(QString, afterwards);
        Fixture f;
        switch (fault) {
        case Fault::appearanceRead:
            f.system.failAppearanceRead = true;
            break;
        case Fault::appearanceWrite:
            f.system.failAppearanceWrite = true;
            break;
        case Fault::screenClaim:
            f.backend.acquiresLeft = 1; // keepWorking is taken, keepScreenOn refused
            break;
        case Fault::journalRefusesMute: {
            // A mute entry of an earlier run that was never recovered.
            PersistentSettingRecovery(f.journal->path()).recordMute(OutputMuteSnapshot{73, false, 0.3f});
            // The journal, mute controller and cafe controller are rebuilt in that order so that
            // all of them start from the file that now holds the earlier entry.
            f.journal = std::make_shared<PersistentSettingRecovery>(f.journal->path());
            f.mute = std::make_shared<CafeMuteController>(std::make_unique<FakeOutputDeviceBackend>(f.output),
                                                          f.journal);
            // Built with its constructor instead of the fixture's helper, from the same power and
            // system-state parts.
            f.cafe = std::make_unique<CafeWorkController>(f.power, f.systemState, f.mute);
            break;
        }
        case Fault::muteUnconfirmed:
            f.output.ignoreWrites = true;
            break;
        case Fault::none:
            break;
        }
        QVERIFY(!zorvik::testing::awaited(f.cafe->start(everything, f.clock())));
        // lastError is the cause and then each rollback line, joined with newlines.
        QCOMPARE(f.cafe->lastError(),
                 std::optional((QStringList{cause} + rollbackLines).join(QLatin1Char('\n'))));
        QVERIFY(!f.cafe->isActive());
        // Claims taken before the failure never outlive it.
        QVERIFY(!f.power->isCafeRequested(PowerMode::keepScreenOn));
        QVERIFY(!f.power->isCafeRequested(PowerMode::keepWorking));
        // No backend hold stays live after a failed start, whatever the fault.
        QCOMPARE(f.backend.live(), 0);
        QVERIFY(!f.output.state.muted);

        // Only a failed appearance write leaves something to restore, so only that row needs
        // recovery and cleanup.
        const bool pending = fault == Fault::appearanceWrite;
        QCOMPARE(f.cafe->needsRecovery(), pending);
        QCOMPARE(f.cafe->needsCleanup(), pending);
        // Retrying is ending again; once the system cooperates, nothing is left.
        f.system.failAppearanceRead = false;
        f.system.failAppearanceWrite = false;
        // Retrying is another end; it must now report no failure lines.
        QCOMPARE(zorvik::testing::awaited(f.cafe->end()), QStringList{});
        QVERIFY(!f.cafe->needsCleanup());
        QCOMPARE(f.state(), afterwards);
    }

    // An output with no volume is one that cannot be muted; one with a volume but a set
    // unavailable reason lacks a settable mute, and the warning quotes that reason.
    void unmutableOutputStartsWithAWarning_data() {
        QTest::addColumn<bool>("hasVolume");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no volume control")
            << false << QStringLiteral("目前音訊輸出無法讀取音量，Zorvik 不會自動靜音");
        QTest::newRow("no settable mute control") << true << QStringLiteral("目前音訊輸出不支援可控制的靜音");
    }

    // A start that cannot mute still succeeds: lastError carries the warning, both claims and the
    // visuals are applied, nothing needs mute cleanup, and end writes nothing to the output.
    void unmutableOutputStartsWithAWarning() {
        QFETCH(bool, hasVolume);
        QFETCH(QString, reason);
        Fixture f;
        if (hasVolume)
            f.output.unavailable = reason;
        else
            f.output.state.volume.reset();
        QVERIFY(zorvik::testing::awaited(f.cafe->start(everything, f.clock())));
        QVERIFY(f.cafe->isActive());
        QCOMPARE(f.cafe->lastError(),
                 std::optional(QStringLiteral("咖啡廳模式已啟動，但沒有自動靜音：") + reason));
        // Matches the running state except that the output stays unmuted.
        QCOMPARE(f.state(), QStringLiteral("icons=0 dark muted=0 cafe=11 holds=2"));
        QVERIFY(!f.mute->needsCleanup());
        QCOMPARE(zorvik::testing::awaited(f.cafe->end()), QStringList{});
        QVERIFY(!f.cafe->lastError());
        QVERIFY(f.output.writes.isEmpty());
    }

    // The desktop cannot be restored at the end: the mode waits for a retry, and the retry ends it.
    void failedDesktopRestoreThenRetry_data() {
        // The failure line's prefix depends on the visual ownership, so each mode has its own
        // expected line.
        QTest::addColumn<Visuals>("visuals");
        QTest::addColumn<QString>("line");
        QTest::newRow("standalone") << Visuals::standalone
                                    << QStringLiteral("隱藏桌面圖示：Set desktop failed: broken");
        QTest::newRow("shared visual ownership")
            << Visuals::shared << QStringLiteral("工作模式外觀還原：Set desktop failed: broken");
    }

    // A desktop restore that fails at end leaves the mode inactive but with recovery pending,
    // which refuses a new start until a retried end succeeds.
    void failedDesktopRestoreThenRetry() {
        QFETCH(Visuals, visuals);
        QFETCH(QString, line);
        Fixture f(visuals);
        QVERIFY(zorvik::testing::awaited(f.cafe->start(everything, f.clock())));
        // Set after start so that only the restore during end fails.
        f.system.failDesktopWrite = true;
        const QStringList lines = zorvik::testing::awaited(f.cafe->end());
        QCOMPARE(lines, QStringList{line});
        QCOMPARE(f.cafe->lastError(), std::optional(line));
        QVERIFY(!f.cafe->isActive());
        QVERIFY(f.cafe->needsRecovery());
        QVERIFY(f.cafe->needsCleanup());
        // Power and mute do not wait for the desktop.
        QCOMPARE(f.backend.live(), 0);
        QVERIFY(!f.output.state.muted);
        // The desktop entry stays in the journal until it is actually restored.
        QVERIFY(f.journal->record().desktop);
        // Recovery pending blocks start with busyMessage, like a running session.
        QVERIFY(!zorvik::testing::awaited(f.cafe->start(everything, f.clock())));
        QCOMPARE(f.cafe->lastError(), std::optional(CafeWorkController::busyMessage));

        f.system.failDesktopWrite = false;
        // With the desktop writable again, the retried end completes and clears every flag and the
        // journal.
        QCOMPARE(zorvik::testing::awaited(f.cafe->end()), QStringList{});
        QVERIFY(!f.cafe->needsRecovery());
        QVERIFY(!f.cafe->needsCleanup());
        QVERIFY(!f.cafe->lastError());
        QCOMPARE(f.state(), idle);
        QVERIFY(!f.journal->hasPending());
    }

    void failedClaimReleaseIsRetried_data() {
        // Each row makes the release of one claim fail; the line names the claim that stayed held.
        QTest::addColumn<PowerMode>("mode");
        QTest::addColumn<QString>("line");
        QTest::newRow("keepScreenOn")
            << PowerMode::keepScreenOn
            << QStringLiteral("咖啡廳模式「螢幕保持亮著」：釋放電源狀態失敗（IOKit -536870199）");
        QTest::newRow("keepWorking")
            << PowerMode::keepWorking
            << QStringLiteral("咖啡廳模式「背景工作不中斷」：釋放電源狀態失敗（IOKit -536870199）");
    }

    // A claim whose release fails stays held and requested, and end reports a line for it while
    // restoring everything else; a retried end then releases it.
    void failedClaimReleaseIsRetried() {
        QFETCH(PowerMode, mode);
        QFETCH(QString, line);
        Fixture f;
        QVERIFY(zorvik::testing::awaited(f.cafe->start(everything, f.clock())));
        // keepWorking is taken first, keepScreenOn second.
        const AssertionId id = mode == PowerMode::keepWorking ? 1 : 2;
        // The fake backend refuses to release the hold with this id.
        f.backend.failRelease.insert(id);
        QCOMPARE(zorvik::testing::awaited(f.cafe->end()), QStringList{line});
        QVERIFY(f.cafe->needsRecovery());
        // Only the hold whose release failed is still live.
        QCOMPARE(f.backend.live(), 1);
        QVERIFY(f.power->isCafeRequested(mode));
        // Everything else is back already.
        QVERIFY(f.system.iconsVisible);
        QVERIFY(!f.output.state.muted);

        f.backend.failRelease.clear();
        // The retry releases the remaining hold and leaves the idle state.
        QCOMPARE(zorvik::testing::awaited(f.cafe->end()), QStringList{});
        QVERIFY(!f.cafe->needsCleanup());
        QCOMPARE(f.state(), idle);
    }

    // Ending while nothing runs touches nothing: no backend calls, no writes and not even a read
    // of the output.
    void endWhileIdleDoesNothing() {
        Fixture f;
        QCOMPARE(zorvik::testing::awaited(f.cafe->end()), QStringList{});
        QVERIFY(!f.cafe->lastError());
        QVERIFY(!f.cafe->needsRecovery());
        QVERIFY(f.backend.calls.isEmpty());
        QVERIFY(f.system.writes.isEmpty());
        QCOMPARE(f.output.reads, 0);
    }

    // A change made by the user while muted is reported as a notice, not an error, and end then
    // leaves the output as the user set it.
    void userChangingTheOutputIsToldAndLeftAlone() {
        Fixture f;
        QVERIFY(zorvik::testing::awaited(f.cafe->start(everything, f.clock())));
        f.output.state.volume = 0.8f; // the user turns it up while muted
        f.now += 1;
        zorvik::testing::awaited(f.cafe->update(f.clock()));
        const QString warning = QStringLiteral("音訊輸出或音量已變更，Zorvik 不會自動取消靜音");
        // The notice stays readable and the mode stays active; the change is not treated as a
        // failure.
        QCOMPARE(f.cafe->notice(), std::optional(warning));
        QCOMPARE(f.cafe->lastError(), std::nullopt);
        QVERIFY(f.cafe->isActive());
        // The mode ends without a failure; the output stays as the user left it.
        QCOMPARE(zorvik::testing::awaited(f.cafe->end()), QStringList{});
        QCOMPARE(f.cafe->lastError(), std::nullopt);
        QCOMPARE(f.cafe->takeNotice(), std::optional(warning));
        QVERIFY(!f.cafe->needsRecovery());
        QVERIFY(!f.cafe->needsCleanup());
        QVERIFY(f.output.state.muted);
        // The only write ever made is the mute at start; no unmute follows.
        QCOMPARE(f.output.writes, QStringList{QStringLiteral("mute=1@73")});
        // A session that ended this way does not block the next start.
        QVERIFY(zorvik::testing::awaited(f.cafe->start(everything, f.clock())));
    }

    // The audio notice is never a failure line, and is said once: not by a retried end, nor in
    // the next session.
    void audioWarningIsReportedOnce() {
        // Each step below checks that the audio notice is taken once and never shows up as a
        // failure line or a lastError.
        Fixture f;
        QVERIFY(zorvik::testing::awaited(f.cafe->start(everything, f.clock())));
        // The volume changes with no tick in between, so end is the first to find it.
        f.output.state.volume = 0.8f;
        f.system.failDesktopWrite = true;
        const QString audio = QStringLiteral("音訊狀態已變更，Zorvik 沒有取消靜音；請自行確認");
        // The failure lines name only the desktop; the audio change goes to the notice.
        QCOMPARE(zorvik::testing::awaited(f.cafe->end()),
                 QStringList{QStringLiteral("隱藏桌面圖示：Set desktop failed: broken")});
        QCOMPARE(f.cafe->takeNotice(), std::optional(audio));
        QVERIFY(f.cafe->needsRecovery());
        f.system.failDesktopWrite = false;
        QCOMPARE(zorvik::testing::awaited(f.cafe->end()), QStringList{});
        // The retried end finds the notice already taken and does not repeat it.
        QCOMPARE(f.cafe->takeNotice(), std::nullopt);
        QVERIFY(!f.cafe->lastError());
        QVERIFY(!f.cafe->needsCleanup());

        // Nor does the warning of an ended session come back in the next one, which cannot mute
        // this output.
        f.output.state = OutputMuteSnapshot{73, false, 0.5f};
        QVERIFY(zorvik::testing::awaited(f.cafe->start(everything, f.clock())));
        f.output.state.volume = 0.3f;
        QCOMPARE(zorvik::testing::awaited(f.cafe->end()), QStringList{});
        QCOMPARE(f.cafe->takeNotice(), std::optional(audio));
        // This output has no volume, so the next session cannot mute it.
        f.output.state = OutputMuteSnapshot{74, false, std::nullopt};
        QVERIFY(zorvik::testing::awaited(f.cafe->start(everything, f.clock())));
        f.now += 1;
        zorvik::testing::awaited(f.cafe->update(f.clock()));
        // lastError is only the cannot-mute warning; the earlier session's audio notice is not
        // carried into it.
        QCOMPARE(f.cafe->lastError(),
                 std::optional(QStringLiteral("咖啡廳模式已啟動，但沒有自動靜音：") +
                               QStringLiteral("目前音訊輸出無法讀取音量，Zorvik 不會自動靜音")));
        QCOMPARE(zorvik::testing::awaited(f.cafe->end()), QStringList{});
    }

    void manualToggleFlipsWhatTheUserSees_data() {
        // For each claim: whether the cafe preset takes it, whether the user had it on by hand
        // before, and whether it is on by hand after the toggle.
        QTest::addColumn<PowerMode>("mode");
        QTest::addColumn<bool>("cafeTakesIt");
        QTest::addColumn<bool>("manualBefore");
        QTest::addColumn<bool>("manualAfter");
        QTest::newRow("screen held by cafe") << PowerMode::keepScreenOn << true << false << false;
        QTest::newRow("work held by cafe") << PowerMode::keepWorking << true << false << false;
        QTest::newRow("screen not requested") << PowerMode::keepScreenOn << false << false << true;
        QTest::newRow("work not requested") << PowerMode::keepWorking << false << false << true;
        QTest::newRow("screen on by hand and by cafe") << PowerMode::keepScreenOn << true << true << false;
        QTest::newRow("work on by hand and by cafe") << PowerMode::keepWorking << true << true << false;
    }

    // While the cafe holds a claim, the toggle only drops the cafe's request and leaves the manual
    // switch off, even if it was on before; when the cafe holds nothing, the toggle turns the
    // manual switch on.
    void manualToggleFlipsWhatTheUserSees() {
        QFETCH(PowerMode, mode);
        QFETCH(bool, cafeTakesIt);
        QFETCH(bool, manualBefore);
        QFETCH(bool, manualAfter);
        Fixture f;
        if (manualBefore)
            zorvik::testing::awaited(f.power->set(mode, true));
        // Starts from the empty preset so that at most the mode under test is claimed.
        CafePreset preset = nothing;
        preset.keepScreenOn = cafeTakesIt && mode == PowerMode::keepScreenOn;
        preset.keepWorking = cafeTakesIt && mode == PowerMode::keepWorking;
        QVERIFY(zorvik::testing::awaited(f.cafe->start(preset, f.clock())));
        zorvik::testing::awaited(f.cafe->manualToggle(mode));
        // In every row the toggle leaves no cafe request for this mode.
        QVERIFY(!f.power->isCafeRequested(mode));
        // Whether the mode is active now depends on the manual switch alone.
        QCOMPARE(f.power->isManualActive(mode), manualAfter);
        QCOMPARE(f.power->isActive(mode), manualAfter);
        // The user's switch is not cafe mode's to undo.
        QCOMPARE(zorvik::testing::awaited(f.cafe->end()), QStringList{});
        QCOMPARE(f.power->isManualActive(mode), manualAfter);
    }

    // Zorvik quits while a start, a tick or an end waits for the output: once the output answers,
    // the step ends without touching the controller that is gone, and the journal keeps what was
    // changed for the next start.
    void destroyedWhileTheOutputIsAwaited_data() {
        QTest::addColumn<int>("step"); // 0 start, 1 tick, 2 end
        QTest::newRow("start") << 0;
        QTest::newRow("tick") << 1;
        QTest::newRow("end") << 2;
    }

    // Starts the step with the output holding its answer, destroys the controller, and then lets
    // the output answer, so the step finishes against a controller that no longer exists.
    void destroyedWhileTheOutputIsAwaited() {
        QFETCH(int, step);
        Fixture f;
        if (step != 0)
            QVERIFY(zorvik::testing::awaited(f.cafe->start(everything, f.clock())));
        // From here the fake output keeps the next call waiting until release.
        f.output.hold = true;
        QCoro::Task<bool> starting;
        QCoro::Task<> ticking;
        QCoro::Task<QStringList> ending;
        if (step == 0)
            starting = f.cafe->start(everything, f.clock());
        else if (step == 1)
            ticking = f.cafe->update(f.now + 60);
        else
            ending = f.cafe->end();
        // Confirms that the step is actually waiting on the output before the controller is
        // destroyed.
        QVERIFY(f.output.held);

        // Destroys the controller while its task is still waiting.
        f.cafe.reset();
        f.output.release();
        // A start cut short this way reports failure; an end cut short reports no lines.
        if (step == 0)
            QVERIFY(!zorvik::testing::awaited(std::move(starting)));
        else if (step == 1)
            zorvik::testing::awaited(std::move(ticking));
        else
            QCOMPARE(zorvik::testing::awaited(std::move(ending)), QStringList{});
        const RecoveryRecord& record = f.journal->record();
        QVERIFY(record.desktop && record.appearance);
        // The mute entry is gone only after an end; after a start or a tick it stays for the next
        // run.
        QCOMPARE(record.mute.has_value(), step != 2);
    }
};

// Runs the slots with a core application only, with no GUI.
QTEST_GUILESS_MAIN(TestCafeWorkController)
#include "tst_CafeWorkController.moc"
