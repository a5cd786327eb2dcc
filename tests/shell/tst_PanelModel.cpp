// SPDX-License-Identifier: GPL-3.0-or-later
#include "AwaitTask.h"
#include "FakePanelFeatures.h"
#include "ShellFixture.h"
#include "shell/PanelModel.h"

#include <QSignalSpy>
#include <QTest>

using namespace zorvik;
using namespace zorvik::testing;

namespace {

// Test harness that adds fake panel features and a PanelModel to ShellFixture. Members are built
// in declaration order, so `features` exists before `model` receives its address.
struct Fixture : ShellFixture {
    // Tests fill the fake's fields (paired, selected, status, busy, login, items, error) and then
    // read the requests the model forwarded from `calls`.
    FakePanelFeatures features;
    // The model reads the fixture's shell and the fake features; tests must call reload() after
    // changing either so the model takes a fresh snapshot.
    PanelModel model{shell, &features};

    // Builds a situation from words: "manual", "cafe", "privacy", "pending", "completed", "present".
    void setUp(const QString& setup) {
        // Each word is matched as a substring, so one string such as "manual cafe privacy" applies
        // several steps, always in this order, and each step is awaited before the next.
        if (setup.contains(QLatin1String("manual"))) {
            // The manual step is the user's own claim on both power modes, kept apart from the
            // cafe claims below, so a row can tell its own switch from other holders.
            zorvik::testing::awaited(power->set(PowerMode::keepScreenOn, true));
            zorvik::testing::awaited(power->set(PowerMode::keepWorking, true));
        }
        if (setup.contains(QLatin1String("cafe"))) {
            // Cafe claims alone leave the quick switches off; only the row subtitles change (see
            // quickSwitchRows).
            zorvik::testing::awaited(power->setCafeClaim(PowerMode::keepScreenOn, true));
            zorvik::testing::awaited(power->setCafeClaim(PowerMode::keepWorking, true));
        }
        if (setup.contains(QLatin1String("privacy"))) {
            // A privacy break both claims and suspends the display, and those are the two facts
            // the screen row's subtitle reflects.
            zorvik::testing::awaited(power->setPrivacyBreakClaim(true));
            zorvik::testing::awaited(power->setDisplaySuspended(true));
        }
        if (setup.contains(QLatin1String("present")))
            zorvik::testing::awaited(shell.workModes().toggleQuickPresent());
        // A single reload after every change, so rows show the combined state rather than the
        // state at construction.
        model.reload();
    }
};

// Builds a feed entry with id, title, a fixed link and an empty fourth field, wrapped with its new
// flag. Titles are read as UTF-8 because the test titles are not Latin-1.
OddlarkDisplayItem feedItem(const char* id, const char* title, bool isNew) {
    return {{QString::fromLatin1(id),
             QString::fromUtf8(title),
             QUrl(QStringLiteral("https://example.org/a")),
             {}},
            isNew};
}

// Working-row subtitle when no other mode also holds the claim; the idle and manual rows both
// expect it.
const QString workingDefault = QStringLiteral("避免閒置系統睡眠，不保證任務完成");
// Subtitle that both quick-switch rows show while cafe mode holds a claim.
const QString cafeToo = QStringLiteral("咖啡廳模式也正在使用");

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in `_data` feeds its rows to the
// slot of the same name.
class TestPanelModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An earlier run's journal the user put off at start-up: the panel says what is still in place
    // and its one choice settles it without a restart; meanwhile the status item says so too.
    void pendingRecoveryIsSettledFromThePanel_data() {
        // The raw journal goes to the fixture at construction; `writes` lists the system writes
        // the resolve action must make, in order.
        QTest::addColumn<QByteArray>("journal");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("writes");
        // In this journal both desktop and appearance are marked applied, so resolving writes back
        // each recorded original: the desktop flag as 1 and appearance as light.
        QTest::newRow("pending")
            << QByteArray(
                   R"({"version":1,"desktop":{"original":true,"applied":false,)"
                   R"("owner":"6F1C2A7E-3B59-4C1D-9A0E-2D7B8C4F5A61"},"appearance":{"original":"light",)"
                   R"("applied":"dark","owner":"6F1C2A7E-3B59-4C1D-9A0E-2D7B8C4F5A61"}})")
            << "上次的設定尚未還原"
            << "桌面圖示仍隱藏、外觀仍為深色。只會還原仍維持在 Zorvik 所設狀態的項目"
            << "安全還原" << QStringList{QStringLiteral("desktop=1"), QStringLiteral("appearance=light")};
        // Malformed JSON cannot be restored, so the panel only offers to clear the record and no
        // system write is expected.
        QTest::newRow("unreadable") << QByteArray("{ not json") << "無法讀取上次的設定復原紀錄"
                                    << "請先自行檢查桌面圖示、深色／淺色模式與輸出靜音，確認後再清除紀錄"
                                    << "清除紀錄" << QStringList{};
    }

    void pendingRecoveryIsSettledFromThePanel() {
        QFETCH(QByteArray, journal);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, button);
        QFETCH(QStringList, writes);
        // Built from the journal instead of Fixture, because the recovery record must already
        // exist when launch runs.
        ShellFixture f(journal);
        // The system is set to the journal's applied values, so the restore finds both items still
        // in the state the app set and puts them back.
        f.parts.system.iconsVisible = false; // as the earlier run left them
        f.parts.system.appearance = AppearanceChoice::dark;
        // The launch alert is answered with choice 1, which leaves recovery pending instead of
        // running it at start-up.
        f.platform.answer = 1; // 稍後處理
        // Built before launch and without features, so the recovery block is read purely from the
        // shell.
        PanelModel model(f.shell);
        // Launch shows the alert. processEvents runs any queued launch work, and the count of one
        // shows the alert was raised once.
        f.shell.applicationDidFinishLaunching();
        QCoreApplication::processEvents();
        QCOMPARE(f.platform.alerts.size(), 1);
        // Reload after launch so the model sees the pending recovery.
        model.reload();

        QVERIFY(model.recoveryVisible());
        QCOMPARE(model.recoveryTitle(), title);
        QCOMPARE(model.recoveryText(), text);
        QCOMPARE(model.recoveryButton(), button);
        // While recovery is pending, the tool tip gains a second line with the recovery title.
        QVERIFY(f.platform.toolTip.endsWith(QStringLiteral("\n上次的設定尚未還原")));

        // The spy is armed after reload, so it counts only the change caused by resolving.
        QSignalSpy changed(&model, &PanelModel::changed);
        // One action covers both rows: it restores a readable journal and clears an unreadable
        // one.
        model.trigger(PanelAction::resolvePendingRecovery);
        QCOMPARE(f.parts.system.writes, writes);
        // Settling deletes the journal file, so the next launch has nothing to recover.
        QVERIFY(!QFile::exists(f.recovery->path()));
        QVERIFY(!f.shell.hasPendingRecovery());
        QVERIFY(!model.recoveryVisible());
        QVERIFY(!changed.isEmpty());
        // Once settled, the tool tip goes back to the bare title.
        QCOMPARE(f.platform.toolTip, AppDelegate::title);
    }

    // Setup words go to Fixture::setUp, and each row gives the expected switch state and subtitle
    // for the screen and working rows.
    void quickSwitchRows_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("screenOn");
        QTest::addColumn<QString>("screenSubtitle");
        QTest::addColumn<bool>("workingOn");
        QTest::addColumn<QString>("workingSubtitle");

        // Idle: the screen subtitle is empty, but the working row still carries its default note.
        QTest::newRow("idle") << "" << false << "" << false << workingDefault;
        QTest::newRow("manual both") << "manual" << true << "" << true << workingDefault;
        // The switch shows only the user's own claim, the subtitle tells who else holds one.
        QTest::newRow("cafe holds both") << "cafe" << false << cafeToo << false << cafeToo;
        // A privacy break alone leaves both switches off and names the break in both subtitles.
        QTest::newRow("privacy break")
            << "privacy" << false << "暫時離開期間已暫停" << false << "暫時離開也正在使用";
        // Manual claims still turn the switches on, but the privacy-break subtitles take
        // precedence over the cafe ones.
        QTest::newRow("privacy break over cafe and manual")
            << "manual cafe privacy" << true << "暫時離開期間已暫停" << true << "暫時離開也正在使用";
    }

    void quickSwitchRows() {
        QFETCH(QString, setup);
        QFETCH(bool, screenOn);
        QFETCH(QString, screenSubtitle);
        QFETCH(bool, workingOn);
        QFETCH(QString, workingSubtitle);
        Fixture f;
        f.setUp(setup);
        const PanelRow* screen = f.model.screenRow();
        QCOMPARE(screen->title(), QStringLiteral("螢幕保持亮著"));
        QCOMPARE(screen->symbol(), QStringLiteral("display"));
        QCOMPARE(screen->on(), screenOn);
        // The accessible value mirrors `on`, so assistive tools read the same state the switch
        // shows.
        QCOMPARE(screen->accessibleValue(), screenOn ? QStringLiteral("開啟") : QStringLiteral("關閉"));
        QCOMPARE(screen->subtitle(), screenSubtitle);
        // The screen row stays enabled in every setup, including during a privacy break.
        QVERIFY(screen->enabled());
        QCOMPARE(f.model.workingRow()->on(), workingOn);
        QCOMPARE(f.model.workingRow()->subtitle(), workingSubtitle);
        // None of the setups touch the desktop and appearance rows: the desktop subtitle stays
        // empty and appearance shows the follow-current label.
        QCOMPARE(f.model.desktopRow()->subtitle(), QString());
        QCOMPARE(f.model.appearanceRow()->subtitle(), QStringLiteral("跟隨目前設定"));
    }

    // The work-mode rows over the panel state's rules.
    void workModeRows_data() {
        // Expected state of the cafe, presentation and privacy rows for each setup word.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("cafeEnabled");
        QTest::addColumn<bool>("presentOn");
        QTest::addColumn<QString>("privacyButton");
        QTest::addColumn<QString>("privacyAccessible");
        QTest::addColumn<QString>("privacyCaption");
        QTest::addColumn<bool>("presentDetailsEnabled");

        // Idle: cafe can start, presentation is off, and the privacy button offers to lock with
        // its longer caption.
        QTest::newRow("idle") << "" << true << false << "鎖定 Mac"
                              << "鎖定 Mac"
                              << "鎖定 Mac，避免閒置睡眠" << true;
        // During a privacy break cafe cannot start, and the privacy button turns into the return
        // action with its own accessible name and caption.
        QTest::newRow("privacy break: cafe cannot start") << "privacy" << false << false << "我回來了"
                                                          << "我回來了，結束暫時離開"
                                                          << "需要還原暫時狀態" << true;
        // While presentation runs, its details and appearance picker are disabled, though the row
        // itself stays enabled.
        QTest::newRow("presentation on: its appearance is locked") << "present" << true << true << "鎖定 Mac"
                                                                   << "鎖定 Mac"
                                                                   << "鎖定 Mac，避免閒置睡眠" << false;
    }

    void workModeRows() {
        QFETCH(QString, setup);
        QFETCH(bool, cafeEnabled);
        QFETCH(bool, presentOn);
        QFETCH(QString, privacyButton);
        QFETCH(QString, privacyAccessible);
        QFETCH(QString, privacyCaption);
        QFETCH(bool, presentDetailsEnabled);
        Fixture f;
        f.setUp(setup);
        QCOMPARE(f.model.cafeRow()->enabled(), cafeEnabled);
        // The cafe retry control stays hidden in all three setups.
        QVERIFY(!f.model.cafeRetryVisible());
        QCOMPARE(f.model.presentRow()->on(), presentOn);
        QVERIFY(f.model.presentRow()->enabled());
        QCOMPARE(f.model.presentRow()->subtitle(), QStringLiteral("隱藏桌面圖示並保持螢幕亮著"));
        QCOMPARE(f.model.privacyRow()->buttonTitle(), privacyButton);
        QCOMPARE(f.model.privacyRow()->buttonAccessibleName(), privacyAccessible);
        QCOMPARE(f.model.privacyRow()->subtitle(), privacyCaption);
        QVERIFY(f.model.privacyRow()->enabled());
        // The presentation details flag and its appearance picker are expected to agree in every
        // row.
        QCOMPARE(f.model.presentationDetailsEnabled(), presentDetailsEnabled);
        QCOMPARE(f.model.presentationAppearancePicker()->enabled(), presentDetailsEnabled);
    }

    void cafeModeRunsWithItsCountdownAndLocksItsSettings() {
        Fixture f;
        // From the default fixture, one toggle starts cafe mode.
        f.model.trigger(PanelAction::toggleCafeWork);
        QVERIFY(f.model.cafeRow()->on());
        QVERIFY(f.model.cafeRow()->symbolLit());
        // The subtitle is taken from the store's cafe status, so the row shows whatever text the
        // store reports while the mode runs.
        QCOMPARE(f.model.cafeRow()->subtitle(), f.shell.store().cafeStatus());
        // The details and minutes picker lock while the mode runs.
        QVERIFY(!f.model.cafeDetailsEnabled());
        QVERIFY(!f.model.cafeMinutesPicker()->enabled());
        // A cafe option flipped while the mode runs changes nothing.
        const bool before = f.shell.store().cafePresets().preset().automaticMute;
        // The preset is read before and after the flip to show that running mode ignores option
        // changes.
        f.model.trigger(PanelAction::flipCafeAutomaticMute);
        QCOMPARE(f.shell.store().cafePresets().preset().automaticMute, before);
        // A second toggle stops the mode, and its details unlock again.
        f.model.trigger(PanelAction::toggleCafeWork);
        QVERIFY(!f.model.cafeRow()->on());
        QVERIFY(f.model.cafeDetailsEnabled());
    }

    void cafeSettingsAndPickers() {
        Fixture f;
        // Four duration options, and the default title is the 60-minute one at index 1.
        QCOMPARE(f.model.cafeMinutesPicker()->options(),
                 (QStringList{"30 分鐘", "60 分鐘", "120 分鐘", "240 分鐘"}));
        QCOMPARE(f.model.cafeMinutesPicker()->title(), QStringLiteral("60 分鐘"));
        QCOMPARE(f.model.cafeAppearancePicker()->options(), (QStringList{"維持目前設定", "淺色", "深色"}));
        // Index 3 is 240 minutes; appearance index 2 is dark, following the option order
        // keep-current, light, dark.
        f.model.choose(PanelPicker::cafeMinutes, 3);
        f.model.choose(PanelPicker::cafeAppearance, 2);
        // A single flip leaves hideDesktop false, so its default in the preset is true.
        f.model.trigger(PanelAction::flipCafeHideDesktop);
        const CafePreset& preset = f.shell.store().cafePresets().preset();
        QCOMPARE(preset.minutes, 240);
        QCOMPARE(preset.appearance, PresentationAppearancePreference::dark);
        QVERIFY(!preset.hideDesktop);
        QCOMPARE(f.model.cafeMinutesPicker()->title(), QStringLiteral("240 分鐘"));
        QCOMPARE(f.model.cafeMinutesPicker()->currentIndex(), 3);
        QCOMPARE(f.model.cafeAppearancePicker()->title(), QStringLiteral("深色"));
        // The fourth cafe option row reads off after the flip, matching the preset.
        QVERIFY(!static_cast<PanelRow*>(f.model.cafeOptions()[3])->on());
        // Out of range chooses nothing.
        f.model.choose(PanelPicker::cafeMinutes, 4);
        QCOMPARE(f.shell.store().cafePresets().preset().minutes, 240);
        // The presentation picker uses the same option order, so index 1 is light. It is stored on
        // work modes, not on the cafe preset.
        f.model.choose(PanelPicker::presentationAppearance, 1);
        QCOMPARE(f.shell.workModes().presentationAppearancePreference(),
                 PresentationAppearancePreference::light);
        QCOMPARE(f.model.presentationAppearancePicker()->title(), QStringLiteral("淺色"));
    }

    void appearanceRowAndRestore() {
        Fixture f;
        QVERIFY(!f.model.appearanceRestoreVisible());
        // Requesting dark sets the subtitle and shows the restore control, which stays visible
        // while an override is in place.
        f.model.trigger(PanelAction::requestDarkAppearance);
        QCOMPARE(f.model.appearanceRow()->subtitle(), QStringLiteral("深色"));
        QVERIFY(f.model.appearanceRestoreVisible());
        f.model.trigger(PanelAction::requestLightAppearance);
        QCOMPARE(f.model.appearanceRow()->subtitle(), QStringLiteral("淺色"));
        // Restore returns to the follow-current label and hides the restore control again.
        f.model.trigger(PanelAction::restoreAppearance);
        QCOMPARE(f.model.appearanceRow()->subtitle(), QStringLiteral("跟隨目前設定"));
        QVERIFY(!f.model.appearanceRestoreVisible());
    }

    // At most one row's details are open; the chevron's name follows.
    void detailsOpenOneAtATime() {
        Fixture f;
        // expanded() returns an int, so the enum is cast for the comparison.
        QCOMPARE(f.model.expanded(), int(PanelDetail::none));
        QCOMPARE(f.model.appearanceRow()->chevronAccessibleName(), QStringLiteral("展開外觀設定"));
        f.model.toggleDetail(PanelDetail::appearance);
        QVERIFY(f.model.appearanceRow()->expanded());
        QCOMPARE(f.model.appearanceRow()->chevronAccessibleName(), QStringLiteral("收合外觀設定"));
        QCOMPARE(f.model.appearanceRow()->chevronSymbol(), QStringLiteral("chevron.up"));
        // Opening cafe closes appearance, because only one detail can be open.
        f.model.toggleDetail(PanelDetail::cafe);
        QVERIFY(!f.model.appearanceRow()->expanded());
        QVERIFY(f.model.cafeRow()->expanded());
        // Toggling the detail that is already open closes it, leaving none open.
        f.model.toggleDetail(PanelDetail::cafe);
        QCOMPARE(f.model.expanded(), int(PanelDetail::none));
        QVERIFY(!f.model.cafeRow()->expanded());
    }

    // Status travels as an int because the column type is int; `busy` marks a request still in
    // flight.
    void headphoneRow_data() {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("pickerIndex");
        // The enum values are cast once here so the rows below stay short.
        const int none = int(HeadphoneStatus::noSelection), gone = int(HeadphoneStatus::unavailable),
                  on = int(HeadphoneStatus::connected), off = int(HeadphoneStatus::disconnected);

        // With nothing selected, the generic title is shown and the switch is disabled.
        QTest::newRow("nothing selected") << "" << none << false << "藍牙耳機"
                                          << "請先選擇已配對耳機" << false << false << 0;
        // The id "gone" is not among the paired devices, so the title falls back and the picker
        // stays on the placeholder at 0.
        QTest::newRow("selected id no longer paired") << "gone" << gone << false << "藍牙耳機"
                                                      << "所選耳機目前不可用" << false << false << 0;
        // "b" is the second paired device; the picker index is 2 because index 0 is the
        // placeholder.
        QTest::newRow("connected") << "b" << on << false << "Studio"
                                   << "已連線" << true << true << 2;
        // "a" is the first paired device, so its picker index is 1, and the switch is usable but
        // off.
        QTest::newRow("disconnected") << "a" << off << false << "Buds"
                                      << "未連線" << false << true << 1;
        // While a request runs, the switch, the picker and refresh are all disabled and the
        // subtitle reports the check in progress.
        QTest::newRow("request running") << "a" << off << true << "Buds"
                                         << "正在確認連線狀態…" << false << false << 1;
    }

    void headphoneRow() {
        QFETCH(QString, selected);
        QFETCH(int, status);
        QFETCH(bool, busy);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(bool, on);
        QFETCH(bool, enabled);
        QFETCH(int, pickerIndex);
        Fixture f;
        // Paired devices are added only for rows that select something. Both checks test the same
        // non-empty condition.
        if (selected != QLatin1String(""))
            f.features.paired = {{"a", "Buds", false}, {"b", "Studio", true}};
        if (!selected.isEmpty())
            f.features.selected = selected;
        // The int column is cast back to the status enum.
        f.features.status = HeadphoneStatus(status);
        f.features.busy = busy;
        // Reload so the model reads the fake's new state.
        f.model.reload();
        const PanelRow* row = f.model.headphoneRow();
        QCOMPARE(row->title(), title);
        QCOMPARE(row->symbol(), QStringLiteral("headphones"));
        QCOMPARE(row->subtitle(), subtitle);
        QCOMPARE(row->on(), on);
        QCOMPARE(row->enabled(), enabled);
        // The caption is always the subtitle followed by the fixed paired-only note.
        QCOMPARE(f.model.headphoneCaption(), subtitle + QStringLiteral("；只支援已配對的藍牙耳機"));
        QCOMPARE(f.model.headphonePicker()->currentIndex(), pickerIndex);
        // The picker and refresh depend only on `busy`, not on the selection or status.
        QCOMPARE(f.model.headphonePicker()->enabled(), !busy);
        QCOMPARE(f.model.headphoneRefreshEnabled(), !busy);

        // Flipping asks for the other state, and only while the switch can be used.
        f.model.trigger(PanelAction::toggleHeadphoneConnection);
        // A usable switch forwards one request for the opposite of `on`; a disabled one forwards
        // nothing.
        QCOMPARE(f.features.calls,
                 enabled ? QStringList{QStringLiteral("connected:%1").arg(!on)} : QStringList{});
    }

    void headphonePickerAndBanner() {
        Fixture f;
        // With no paired devices, only the placeholder option appears.
        QCOMPARE(f.model.headphonePicker()->options(), QStringList{"選擇已配對耳機"});
        f.features.paired = {{"a", "Buds", false}, {"b", "Studio", true}};
        f.features.error = QStringLiteral("無法確認耳機已連線，請到 macOS 藍牙設定檢查");
        f.model.reload();
        // After the placeholder comes one option per paired device, showing its name and
        // connection state.
        QCOMPARE(f.model.headphonePicker()->options(),
                 (QStringList{"選擇已配對耳機", "Buds · 未連線", "Studio · 已連線"}));
        // The banner shows the fake's error text verbatim.
        QCOMPARE(f.model.headphoneBanner(), *f.features.error);
        f.model.choose(PanelPicker::headphone, 0); // "no choice" chooses nothing
        // Index 2 maps to device "b". The recorded calls show that index 0 produced no select.
        f.model.choose(PanelPicker::headphone, 2);
        f.model.trigger(PanelAction::refreshExternal);
        QCOMPARE(f.features.calls, (QStringList{"select:b", "refreshExternal"}));
    }

    // `line` is the model's short state key and `text` is the full status string; `settings` says
    // whether the system-settings link shows.
    void loginItemBlock_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("canRequest");
        QTest::addColumn<bool>("hasError");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("requestTitle");
        QTest::addColumn<bool>("settings");

        // Not registered: the request is offered with its normal title and there is no settings
        // link.
        QTest::newRow("off") << int(LaunchAtLoginStatus::notRegistered) << true << false << "off"
                             << "登入 Mac 時自動開啟  OFF"
                             << "開啟登入 Mac 時自動開啟" << false;
        // A failure with an error switches the request title to a retry.
        QTest::newRow("failed, retry") << int(LaunchAtLoginStatus::failed) << true << true << "off"
                                       << "登入 Mac 時自動開啟  OFF"
                                       << "再試一次" << false;
        // Enabled: the line is "toggle", no request is offered, and the status text has no suffix.
        QTest::newRow("enabled") << int(LaunchAtLoginStatus::enabled) << false << false << "toggle"
                                 << "登入 Mac 時自動開啟"
                                 << "開啟登入 Mac 時自動開啟" << false;
        // Awaiting approval is the only row that shows the settings link.
        QTest::newRow("waiting for approval")
            << int(LaunchAtLoginStatus::requiresApproval) << true << false << "approval"
            << "登入 Mac 時自動開啟  待核准"
            << "開啟登入 Mac 時自動開啟" << true;
    }

    void loginItemBlock() {
        QFETCH(int, status);
        QFETCH(bool, canRequest);
        QFETCH(bool, hasError);
        QFETCH(QString, line);
        QFETCH(QString, text);
        QFETCH(QString, requestTitle);
        QFETCH(bool, settings);
        Fixture f;
        // Positional login state: status, then the flags in the struct's order, then the caption
        // the model must pass through.
        f.features.login = {LaunchAtLoginStatus(status), true, canRequest, false, hasError,
                            QStringLiteral("說明")};
        f.model.reload();
        QCOMPARE(f.model.loginLine(), line);
        QCOMPARE(f.model.loginStatusText(), text);
        QCOMPARE(f.model.loginRequestVisible(), canRequest);
        QCOMPARE(f.model.loginRequestTitle(), requestTitle);
        QCOMPARE(f.model.loginSettingsVisible(), settings);
        QCOMPARE(f.model.loginCaption(), QStringLiteral("說明"));
        // The login option reads on in every row, whatever the status.
        QVERIFY(f.model.loginOption()->on());
        // Each trigger is forwarded once, in order, regardless of the login status shown.
        f.model.trigger(PanelAction::disableLaunchAtLogin);
        f.model.trigger(PanelAction::requestLaunchAtLogin);
        f.model.trigger(PanelAction::openLoginItemSettings);
        QCOMPARE(f.features.calls, (QStringList{"disableLogin", "requestLogin", "loginSettings"}));
    }

    // Entries keep their rows while their marks change; one entry has no divider after it.
    void feedKeepsItsRows() {
        Fixture f;
        QCOMPARE(f.model.feed()->count(), 0);
        // Two entries; only the first is new.
        f.features.items = {feedItem("1", "新的一篇", true), feedItem("2", "舊的一篇", false)};
        f.model.reload();
        PanelFeedModel* feed = f.model.feed();
        QCOMPARE(feed->count(), 2);
        const QModelIndex first = feed->index(0);
        // A new entry's accessible name gains the new-content marker.
        QCOMPARE(first.data(PanelFeedModel::AccessibleNameRole).toString(),
                 QStringLiteral("新的一篇，新內容"));
        QVERIFY(first.data(PanelFeedModel::IsNewRole).toBool());
        // Only the last row reports IsLast, which is how the view drops the divider after it.
        QVERIFY(!first.data(PanelFeedModel::IsLastRole).toBool());
        QVERIFY(feed->index(1).data(PanelFeedModel::IsLastRole).toBool());

        // The spies prove that a mark change updates rows in place instead of resetting the model.
        QSignalSpy reset(feed, &QAbstractItemModel::modelReset);
        QSignalSpy changed(feed, &QAbstractItemModel::dataChanged);
        // Opening forwards the id to the features as an "open:" call.
        f.model.openFeedItem(QStringLiteral("1"));
        QCOMPARE(f.features.calls, QStringList{"open:1"});
        // Only the new flag changes, so reload emits one dataChanged and no reset, and the saved
        // `first` index still reads the updated name.
        f.features.items[0].isNew = false;
        f.model.reload();
        QCOMPARE(reset.size(), 0);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(first.data(PanelFeedModel::AccessibleNameRole).toString(), QStringLiteral("新的一篇"));

        // Replacing the list with a single entry leaves one row, and that row is the last.
        f.features.items = {feedItem("3", "唯一一篇", false)};
        f.model.reload();
        QCOMPARE(feed->count(), 1);
        QVERIFY(feed->index(0).data(PanelFeedModel::IsLastRole).toBool());
    }

    // A refresh that changes nothing says nothing, so no binding in the QML is touched.
    void refreshOnlySignalsChanges() {
        Fixture f;
        QSignalSpy modelChanged(&f.model, &PanelModel::changed);
        QSignalSpy rowChanged(f.model.screenRow(), &PanelRow::changed);
        // Reloading unchanged state emits no signal from the model or from any row.
        f.model.reload();
        QCOMPARE(modelChanged.size(), 0);
        QCOMPARE(rowChanged.size(), 0);
        // Toggling keep-working changes only the working row, so the screen row's spy stays at
        // zero.
        f.model.trigger(PanelAction::toggleKeepWorking);
        QCOMPARE(rowChanged.size(), 0);
        QVERIFY(f.model.workingRow()->on());
    }

    void errorBannerFollowsLastError() {
        Fixture f;
        QVERIFY(!f.model.errorVisible());
        // Setting failAcquire makes the backend fail with code 3; reset() below clears it.
        f.backend.failAcquire = 3;
        f.model.trigger(PanelAction::toggleKeepScreenOn);
        QVERIFY(f.model.errorVisible());
        // The banner speaks to the user; the service's code is in the log.
        QCOMPARE(f.model.errorText(), QStringLiteral("Keep Screen On: 啟用電源狀態失敗（詳見系統記錄）"));
        QCOMPARE(f.platform.systemLog.lines,
                 QStringList{
                     QStringLiteral("Zorvik operation error: Keep Screen On: 啟用電源狀態失敗（IOKit 3）")});
        // With the failure cleared, the next toggle succeeds and the banner hides, since it
        // follows the last operation's outcome.
        f.backend.failAcquire.reset();
        f.model.trigger(PanelAction::toggleKeepScreenOn);
        QVERIFY(!f.model.errorVisible());
    }

    void actionsByNameForTheQml() {
        // The QML reads actions by name, each mapped to its enum value.
        const QVariantMap actions = PanelModel::actions();
        QCOMPARE(actions.value(QStringLiteral("retryCafeRecovery")).toInt(),
                 int(PanelAction::retryCafeRecovery));
        // The map has as many entries as the enum has keys, so every action can be named from QML.
        QCOMPARE(actions.size(), QMetaEnum::fromType<PanelAction::Value>().keyCount());
    }

    void quitGoesThroughTheShell() {
        Fixture f;
        // Quitting goes through the shell, and the platform records a single terminate event.
        f.model.quit();
        QCOMPARE(f.platform.events, QStringList{QStringLiteral("terminate")});
    }
};

// Runs the tests on a QCoreApplication without a GUI. The moc include is needed because the
// Q_OBJECT class lives in this .cpp file.
QTEST_GUILESS_MAIN(TestPanelModel)
#include "tst_PanelModel.moc"
