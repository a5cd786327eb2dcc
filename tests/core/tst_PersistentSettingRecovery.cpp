// SPDX-License-Identifier: GPL-3.0-or-later
#include "AwaitTask.h"
#include "FakeSystemStateBackends.h"
#include "core/FileFailure.h"
#include "core/PersistentSettingRecovery.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace zorvik;
using namespace zorvik::testing;

namespace {

// A fixed owner UUID unlike any fresh journal's own, so entries stamped with it read as left by an
// earlier run.
const QString otherOwner = QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");

// Gives an empty object when the file is missing or unreadable, so a comparison against it fails
// instead of crashing.
QJsonObject readJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Writes raw bytes with no checks, which lets tests lay down malformed journals.
void writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// A journal left by an earlier run.
QByteArray earlierRun(const QByteArray& entries) {
    // The caller's entry text is spliced right after version 1, the one version the unreadable
    // rows do not refuse.
    return "{\"version\":1," + entries + "}";
}

// Each Fixture owns a fresh temporary directory, so the journal path starts absent; the three fake
// backends share one FakeSystem, whose settings and recorded writes the tests inspect.
struct Fixture {
    QTemporaryDir dir;
    // The subfolder does not exist yet; clearingTheLastEntryDeletesTheFile shows the journal
    // creates it when it writes.
    QString path = dir.filePath(QStringLiteral("com.zorvik.workmodes/setting-recovery-v1.json"));
    // Declared before the backends, which take it in their initializers; members are built in
    // declaration order.
    FakeSystem system;
    FakeDesktopBackend desktop{system};
    FakeAppearanceBackend appearance{system};
    FakeOutputMuteBackend mute{system};

    // Creates the folder and writes a journal as a crashed run would have left it.
    void leave(const QByteArray& entries) {
        QDir().mkpath(dir.filePath(QStringLiteral("com.zorvik.workmodes")));
        writeText(path, earlierRun(entries));
    }
};

} // namespace

class TestPersistentSettingRecovery : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // No file means nothing pending and nothing corrupt; every construction draws a new non-null
    // owner, so two journals on one path differ.
    void startsCleanWithoutAFile() {
        Fixture f;
        PersistentSettingRecovery journal(f.path);
        QVERIFY(!journal.hasPending());
        QVERIFY(!journal.isCorrupt());
        QVERIFY(!journal.owner().isNull());
        QVERIFY(PersistentSettingRecovery(f.path).owner() != journal.owner());
    }

    // Pins the JSON layout: version 1 and one object per kind, each stamped with the owner as an
    // upper-case UUID without braces.
    void writesTheDocumentedShape() {
        Fixture f;
        PersistentSettingRecovery journal(f.path);
        journal.recordDesktop(true, false);
        journal.recordAppearance(AppearanceChoice::light, AppearanceChoice::dark);
        // The snapshot is the output before muting: its false becomes originalMuted, and the entry
        // records appliedMuted as true.
        journal.recordMute(OutputMuteSnapshot{73, false, 0.4f});
        // The owner is written without braces and in upper case, so the expected text is built the
        // same way.
        const QString owner = journal.owner().toString(QUuid::WithoutBraces).toUpper();
        QCOMPARE(
            readJson(f.path),
            QJsonObject(
                {{"version", 1},
                 {"desktop", QJsonObject{{"original", true}, {"applied", false}, {"owner", owner}}},
                 {"appearance", QJsonObject{{"original", "light"}, {"applied", "dark"}, {"owner", owner}}},
                 {"mute", QJsonObject{{"deviceID", 73},
                                      {"originalMuted", false},
                                      {"appliedMuted", true},
                                      {"volume", double(0.4f)},
                                      {"owner", owner}}}}));
        // A new run reads back exactly what was written.
        PersistentSettingRecovery next(f.path);
        // A new journal reads the file at construction, so its record and pending state must match
        // what was written.
        QCOMPARE(next.record(), journal.record());
        QVERIFY(next.hasPending());
    }

    // The desktop's own values found before go with the appearance and desktop entries, from the run's
    // first entry.
    void desktopValuesGoWithTheirEntry() {
        Fixture f;
        PersistentSettingRecovery journal(f.path);
        // The desktop values found before the first change are kept; the second call's snapshot is
        // dropped, for appearance and for desktop alike.
        const AppearanceSnapshot first{{"color-scheme", "prefer-light"}};
        journal.recordAppearance(AppearanceChoice::light, AppearanceChoice::dark, first);
        journal.recordAppearance(AppearanceChoice::dark, AppearanceChoice::light,
                                 {{"color-scheme", "default"}});
        // A null in the snapshot must survive the write and read back unchanged.
        const DesktopIconsSnapshot icons{{"style", QJsonValue::Null}};
        journal.recordDesktop(true, false, icons);
        journal.recordDesktop(true, false, {{"style", 0}});
        QCOMPARE(journal.record().appearance->originalSnapshot, first);
        QCOMPARE(journal.record().desktop->originalSnapshot, icons);
        // On disk each entry holds its snapshot under originalDesktopValues.
        QCOMPARE(readJson(f.path).value("appearance").toObject().value("originalDesktopValues").toObject(),
                 first);
        QCOMPARE(readJson(f.path).value("desktop").toObject().value("originalDesktopValues").toObject(),
                 icons);
        QCOMPARE(PersistentSettingRecovery(f.path).record(), journal.record());
    }

    // Recording a kind again keeps the first original but takes the latest applied value.
    void firstOriginalIsKept() {
        Fixture f;
        PersistentSettingRecovery journal(f.path);
        journal.recordDesktop(true, false);
        journal.recordDesktop(false, false);
        journal.recordAppearance(AppearanceChoice::light, AppearanceChoice::dark);
        journal.recordAppearance(AppearanceChoice::dark, AppearanceChoice::light);
        QCOMPARE(journal.record().desktop->original, true);
        QCOMPARE(journal.record().appearance->original, AppearanceChoice::light);
        QCOMPARE(journal.record().appearance->applied, AppearanceChoice::light);
    }

    void clearingTheLastEntryDeletesTheFile() {
        Fixture f;
        PersistentSettingRecovery journal(f.path);
        journal.recordDesktop(true, false);
        journal.clearAppearance(); // absent entry: rewrites, keeps the desktop entry
        QVERIFY(QFile::exists(f.path));
        journal.clearDesktop();
        // Once no entry remains the file is removed rather than left holding an empty journal.
        QVERIFY(!QFile::exists(f.path));
        QVERIFY(!journal.hasPending());
        // Removing the folder as well checks that the next record creates it again.
        QDir(f.dir.filePath(QStringLiteral("com.zorvik.workmodes"))).removeRecursively();
        journal.recordAppearance(AppearanceChoice::dark, AppearanceChoice::light);
        QVERIFY(QFile::exists(f.path));
    }

    // A mute entry needs a volume; it is refused before anything reaches disk, so no file appears.
    void muteWithoutVolumeIsRefused() {
        Fixture f;
        PersistentSettingRecovery journal(f.path);
        try {
            journal.recordMute(OutputMuteSnapshot{5, false, std::nullopt});
            QFAIL("expected a failure");
        } catch (const RecoveryFailure& failure) {
            // The failure's description is the localized text shown to the user.
            QCOMPARE(failure.description(), QStringLiteral("復原紀錄格式無效"));
        }
        QVERIFY(!QFile::exists(f.path));
    }

    // A failed write must leave memory as it was: the desktop entry is not kept and nothing reads
    // as pending.
    void failedWriteLeavesMemoryAsTheFile() {
        Fixture f;
        // A file where the folder should be: nothing can be written under it.
        writeText(f.dir.filePath(QStringLiteral("com.zorvik.workmodes")), "blocker");
        PersistentSettingRecovery journal(f.path);
        QVERIFY_THROWS_EXCEPTION(FileFailure, journal.recordDesktop(true, false));
        QVERIFY(!journal.record().desktop);
        QVERIFY(!journal.hasPending());
    }

    // Each row is a file the journal cannot trust: bad JSON, a wrong or missing version, an
    // unknown appearance value, snapshot values that are not an object, an owner that is not a
    // UUID, a negative device id.
    void unreadableJournal_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("not json") << QByteArray("{\"version\":1,");
        QTest::newRow("version 2") << QByteArray("{\"version\":2}");
        QTest::newRow("no version") << QByteArray("{}");
        QTest::newRow("unknown appearance")
            << earlierRun("\"appearance\":{\"original\":\"sepia\",\"applied\":\"dark\",\"owner\":\"" +
                          otherOwner.toLatin1() + "\"}");
        QTest::newRow("desktop values not an object")
            << earlierRun("\"appearance\":{\"original\":\"light\",\"applied\":\"dark\",\"owner\":\"" +
                          otherOwner.toLatin1() + "\",\"originalDesktopValues\":\"prefer-light\"}");
        QTest::newRow("owner not a uuid")
            << earlierRun("\"desktop\":{\"original\":true,\"applied\":false,\"owner\":\"me\"}");
        QTest::newRow("device id out of range") << earlierRun(
            "\"mute\":{\"deviceID\":-1,\"originalMuted\":false,\"appliedMuted\":true,\"volume\":0.5,"
            "\"owner\":\"" +
            otherOwner.toLatin1() + "\"}");
    }

    // A corrupt journal counts as pending; recover changes no setting and returns one fixed
    // localized line.
    void unreadableJournal() {
        QFETCH(QByteArray, contents);
        Fixture f;
        QDir().mkpath(f.dir.filePath(QStringLiteral("com.zorvik.workmodes")));
        writeText(f.path, contents);
        PersistentSettingRecovery journal(f.path);
        QVERIFY(journal.isCorrupt());
        QVERIFY(journal.hasPending());
        QCOMPARE(awaited(journal.recover(f.desktop, f.appearance, f.mute)),
                 QStringList{QStringLiteral("復原紀錄無法讀取；請先自行檢查桌面、外觀與靜音設定")});
        QVERIFY(f.system.writes.isEmpty());
        // While corrupt, record and clear both throw, and the file keeps its exact bytes, so
        // nothing is lost before discardCorruptRecord is called.
        QVERIFY_THROWS_EXCEPTION(RecoveryFailure, journal.recordDesktop(true, false));
        QVERIFY_THROWS_EXCEPTION(RecoveryFailure, journal.clearMute());
        QFile file(f.path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), contents);

        // Discarding deletes the file and clears the corrupt state, after which recording works
        // again.
        journal.discardCorruptRecord();
        QVERIFY(!journal.hasPending());
        QVERIFY(!QFile::exists(f.path));
        journal.recordDesktop(true, false);
    }

    // An earlier run's entry blocks record and clear for its own kind only, until recover has
    // dealt with it.
    void earlierRunsEntryBlocksUntilRecovered() {
        Fixture f;
        f.leave("\"appearance\":{\"original\":\"light\",\"applied\":\"dark\",\"owner\":\"" +
                otherOwner.toLatin1() + "\"}");
        // The system still shows the applied dark, so recover restores the recorded original,
        // light.
        f.system.appearance = AppearanceChoice::dark;
        PersistentSettingRecovery journal(f.path);
        try {
            journal.recordAppearance(AppearanceChoice::dark, AppearanceChoice::light);
            QFAIL("expected a failure");
        } catch (const RecoveryFailure& failure) {
            // The failure kind pendingPreviousSession tells the caller an earlier run's entry is
            // in the way.
            QCOMPARE(failure.kind, RecoveryFailure::pendingPreviousSession);
            QCOMPARE(failure.description(),
                     QStringLiteral("上次設定尚未完成復原，請先在 Zorvik 面板處理復原"));
        }
        QVERIFY_THROWS_EXCEPTION(RecoveryFailure, journal.clearAppearance());
        journal.recordDesktop(true, false); // another kind's entry is free
        QCOMPARE(awaited(journal.recover(f.desktop, f.appearance, f.mute)), QStringList{});
        QCOMPARE(f.system.appearance, AppearanceChoice::light);
        // After recovery the appearance entry is free again.
        journal.recordAppearance(AppearanceChoice::light, AppearanceChoice::dark);
    }

    // Rows pair a crashed run's entries with what the user changed since, the writes recover
    // should make, the lines it returns and whether anything stays pending.
    void recover_data() {
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<QString>("systemChange"); // what the user did since
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("pendingAfter");

        const QByteArray owner = "\"owner\":\"" + otherOwner.toLatin1() + "\"";
        const QByteArray desktop = "\"desktop\":{\"original\":true,\"applied\":false," + owner + "}";
        const QByteArray appearance =
            "\"appearance\":{\"original\":\"light\",\"applied\":\"dark\"," + owner + "}";
        const QByteArray mute =
            "\"mute\":{\"deviceID\":73,\"originalMuted\":false,\"appliedMuted\":true,\"volume\":0.5," +
            owner + "}";
        const QByteArray all = desktop + "," + appearance + "," + mute;

        // Nothing changed since the crash, so each kind is restored to its original: icons shown,
        // light, and unmuted on device 73.
        QTest::newRow("everything still ours")
            << all << "" << QStringList{"desktop=1", "appearance=light", "mute=0@73"} << QStringList{}
            << false;
        // When the current value is no longer what the run applied, the user changed it: recover
        // writes nothing and drops the entry.
        QTest::newRow("user showed the icons")
            << desktop << "icons" << QStringList{} << QStringList{} << false;
        QTest::newRow("user chose light") << appearance << "light" << QStringList{} << QStringList{} << false;
        // For mute, a different device, a volume of 0.6 instead of the recorded 0.5, an unmuted
        // output or a missing volume reading each count as a change by the user.
        QTest::newRow("another output now") << mute << "device" << QStringList{} << QStringList{} << false;
        QTest::newRow("volume moved") << mute << "volume" << QStringList{} << QStringList{} << false;
        QTest::newRow("user unmuted") << mute << "unmuted" << QStringList{} << QStringList{} << false;
        QTest::newRow("no volume control now")
            << mute << "novolume" << QStringList{} << QStringList{} << false;
        // A failed write gives one line, a per-setting prefix joined to the backend's message; the
        // other kinds still recover and the failed entry stays pending.
        QTest::newRow("desktop write fails, the rest goes on")
            << all << "desktopfails" << QStringList{"appearance=light", "mute=0@73"}
            << QStringList{"桌面圖示：Set desktop failed: broken"} << true;
        // A failed read is reported the same way; with no reading, nothing is written.
        QTest::newRow("appearance read fails")
            << appearance << "appearancefails" << QStringList{}
            << QStringList{"深色／淺色模式：Read appearance failed: broken"} << true;
        QTest::newRow("mute read fails")
            << mute << "mutefails" << QStringList{} << QStringList{"輸出靜音：no output"} << true;
    }

    // Sets the fake system to the state the crashed run applied, then applies the row's single
    // change before recovering.
    void recover() {
        QFETCH(QByteArray, entries);
        QFETCH(QString, systemChange);
        QFETCH(QStringList, writes);
        QFETCH(QStringList, lines);
        QFETCH(bool, pendingAfter);
        Fixture f;
        f.leave(entries);
        // The system as the crashed run left it.
        f.system.iconsVisible = false;
        f.system.appearance = AppearanceChoice::dark;
        // Matches the recorded mute entry: device 73, muted, volume 0.5.
        f.system.output = OutputMuteSnapshot{73, true, 0.5f};
        if (systemChange == QLatin1String("icons"))
            f.system.iconsVisible = true;
        else if (systemChange == QLatin1String("light"))
            f.system.appearance = AppearanceChoice::light;
        else if (systemChange == QLatin1String("device"))
            f.system.output.deviceID = 80;
        else if (systemChange == QLatin1String("volume"))
            f.system.output.volume = 0.6f;
        else if (systemChange == QLatin1String("unmuted"))
            f.system.output.muted = false;
        else if (systemChange == QLatin1String("novolume"))
            f.system.output.volume.reset();
        else if (systemChange == QLatin1String("desktopfails"))
            f.system.failDesktopWrite = true;
        else if (systemChange == QLatin1String("appearancefails"))
            f.system.failAppearanceRead = true;
        else if (systemChange == QLatin1String("mutefails"))
            f.system.failMuteRead = true;

        PersistentSettingRecovery journal(f.path);
        // Whatever recover did, the file must agree with memory, which the fresh journal below
        // checks.
        QCOMPARE(awaited(journal.recover(f.desktop, f.appearance, f.mute)), lines);
        QCOMPARE(f.system.writes, writes);
        QCOMPARE(journal.hasPending(), pendingAfter);
        // Disk agrees with memory: a fresh run sees the same.
        QCOMPARE(PersistentSettingRecovery(f.path).record(), journal.record());
    }
};

QTEST_GUILESS_MAIN(TestPersistentSettingRecovery)
#include "tst_PersistentSettingRecovery.moc"
