// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/PanelModel.h"

#include "core/CafePreset.h"
#include "core/WorkModesPanelState.h"

#include <QCoreApplication>
#include <QMetaEnum>

#include <utility>

namespace zorvik {

namespace {

using Kind = PanelRowState::Kind;

// Gives each preference its translated label; an enum value outside the three cases gets an empty
// string.
QString appearanceTitle(PresentationAppearancePreference preference) {
    switch (preference) {
    case PresentationAppearancePreference::keepCurrent:
        return QCoreApplication::translate("PanelModel", "維持目前設定");
    case PresentationAppearancePreference::light:
        return QCoreApplication::translate("PanelModel", "淺色");
    case PresentationAppearancePreference::dark:
        return QCoreApplication::translate("PanelModel", "深色");
    }
    return {};
}

// Options follow the order of allPresentationAppearancePreferences, which choose() relies on when
// it maps a picked index back; currentIndex stays -1 if current is not in that list.
PanelPickerState appearancePicker(PresentationAppearancePreference current, bool enabled) {
    PanelPickerState state{appearanceTitle(current), {}, -1, enabled};
    for (PresentationAppearancePreference preference : allPresentationAppearancePreferences) {
        if (preference == current)
            state.currentIndex = int(state.options.size());
        state.options << appearanceTitle(preference);
    }
    return state;
}

QString minutesTitle(std::int64_t minutes) {
    return QCoreApplication::translate("PanelModel", "%1 分鐘").arg(minutes);
}

// busy wins over the status: while a request runs, the last known state is not shown.
QString headphoneStateText(bool busy, HeadphoneStatus status) {
    if (busy)
        return QCoreApplication::translate("PanelModel", "正在確認連線狀態…");
    switch (status) {
    case HeadphoneStatus::connected:
        return QCoreApplication::translate("PanelModel", "已連線");
    case HeadphoneStatus::disconnected:
        return QCoreApplication::translate("PanelModel", "未連線");
    case HeadphoneStatus::unavailable:
        return QCoreApplication::translate("PanelModel", "所選耳機目前不可用");
    case HeadphoneStatus::noSelection:
        return QCoreApplication::translate("PanelModel", "請先選擇已配對耳機");
    }
    return {};
}

// Arguments are passed in the order the braced PanelRowState list expects; the button texts
// default to empty for rows without a button.
PanelRowState rowState(Kind kind, QString title, QString symbol, bool on, QString subtitle, bool enabled,
                       PanelDetail::Value detail, PanelAction::Value action, QString buttonTitle = {},
                       QString buttonAccessibleName = {}) {
    return {kind,
            std::move(title),
            std::move(symbol),
            on,
            std::move(subtitle),
            enabled,
            detail,
            action,
            std::move(buttonTitle),
            std::move(buttonAccessibleName)};
}

// Serves both as the picker's title with nothing chosen and as its first option at index 0, which
// choose() skips.
QString noHeadphoneChoice() {
    return QCoreApplication::translate("PanelModel", "選擇已配對耳機");
}

} // namespace

PanelModel::PanelModel(AppDelegate& owner, PanelFeatures* features, QObject* parent)
    : QObject(parent), owner_(owner), features_(features) {
    // Each row is parented to the model, which owns it; only its kind and detail are set here, and
    // the rest comes from the first reload() below.
    auto row = [this](const char* key, Kind kind, PanelDetail::Value detail) {
        PanelRowState state;
        state.kind = kind;
        state.detail = detail;
        return new PanelRow(QString::fromLatin1(key), state, this);
    };
    cafeRow_ = row("cafe", Kind::switchRow, PanelDetail::cafe);
    privacyRow_ = row("privacy", Kind::buttonRow, PanelDetail::privacy);
    presentRow_ = row("present", Kind::switchRow, PanelDetail::present);
    // Four option rows, in the same order as the option texts in reloadWorkModes(), which fills
    // row i from entry i.
    for (const char* key : {"cafeAutomaticMute", "cafeKeepScreenOn", "cafeKeepWorking", "cafeHideDesktop"})
        cafeOptions_ << row(key, Kind::option, PanelDetail::none);
    cafeMinutesPicker_ = new PanelPickerItem(PanelPicker::cafeMinutes,
                                             QCoreApplication::translate("PanelModel", "時間"), this);
    cafeAppearancePicker_ = new PanelPickerItem(PanelPicker::cafeAppearance,
                                                QCoreApplication::translate("PanelModel", "外觀"), this);
    presentationAppearancePicker_ = new PanelPickerItem(
        PanelPicker::presentationAppearance, QCoreApplication::translate("PanelModel", "簡報外觀"), this);
    screenRow_ = row("keepScreenOn", Kind::switchRow, PanelDetail::none);
    workingRow_ = row("keepWorking", Kind::switchRow, PanelDetail::none);
    desktopRow_ = row("hideDesktop", Kind::switchRow, PanelDetail::none);
    appearanceRow_ = row("appearance", Kind::disclosureRow, PanelDetail::appearance);
    headphoneRow_ = row("headphones", Kind::switchRow, PanelDetail::headphones);
    headphonePicker_ = new PanelPickerItem(PanelPicker::headphone, noHeadphoneChoice(), this);
    loginOption_ = row("launchAtLogin", Kind::option, PanelDetail::none);
    feed_ = new PanelFeedModel(this);

    // Filled once now, then again whenever the owner bumps panelRevision.
    reload();
    connect(&owner_, &AppDelegate::panelRevisionChanged, this, &PanelModel::reload);
}

// Exposes every PanelAction key by name with its numeric value, so the interface can pass, for
// example, the value named toggleCafeWork to trigger().
QVariantMap PanelModel::actions() {
    QVariantMap names;
    const QMetaEnum values = QMetaEnum::fromType<PanelAction::Value>();
    for (int i = 0; i < values.keyCount(); ++i)
        names.insert(QString::fromLatin1(values.key(i)), values.value(i));
    return names;
}

// Every PanelRow in panel order; pickers and the feed are not rows and are left out, so
// toggleDetail() does not reach them.
QList<PanelRow*> PanelModel::rows() const {
    QList<PanelRow*> all{cafeRow_, privacyRow_, presentRow_};
    // cafeOptions_ holds QObject pointers; each was made by row() as a PanelRow, which is what
    // makes this cast hold.
    for (QObject* option : cafeOptions_)
        all << static_cast<PanelRow*>(option);
    all << screenRow_ << workingRow_ << desktopRow_ << appearanceRow_ << headphoneRow_ << loginOption_;
    return all;
}

// Marks the model dirty only on a real change, so reload() emits changed() only when a field the
// panel reads has moved.
template <typename T> void PanelModel::assign(T& field, const T& value) {
    if (field == value)
        return;
    field = value;
    dirty_ = true;
}

// Three exclusive states, checked in this order: nothing pending clears all three texts; an
// unreadable record is checked before a corrupt one; otherwise the pending items are listed.
void PanelModel::reloadRecovery() {
    if (!owner_.hasPendingRecovery()) {
        assign(recoveryTitle_, QString());
        assign(recoveryText_, QString());
        assign(recoveryButton_, QString());
        return;
    }
    if (owner_.recovery().readFailure()) {
        // Never deleted: it may hold what the earlier run changed, only Zorvik could not read it.
        assign(recoveryTitle_, QCoreApplication::translate("PanelModel", "無法讀取上次的設定復原紀錄"));
        assign(recoveryText_,
               QCoreApplication::translate(
                   "PanelModel", "Zorvik 不會刪除它。請先自行檢查桌面圖示、深色／淺色模式與輸出靜音，"
                                 "之後可把紀錄移到一旁"));
        assign(recoveryButton_, QCoreApplication::translate("PanelModel", "移到一旁"));
        return;
    }
    if (owner_.recovery().isCorrupt()) {
        assign(recoveryTitle_, QCoreApplication::translate("PanelModel", "無法讀取上次的設定復原紀錄"));
        assign(recoveryText_,
               QCoreApplication::translate(
                   "PanelModel", "請先自行檢查桌面圖示、深色／淺色模式與輸出靜音，確認後再清除紀錄"));
        assign(recoveryButton_, QCoreApplication::translate("PanelModel", "清除紀錄"));
        return;
    }
    assign(recoveryTitle_, QCoreApplication::translate("PanelModel", "上次的設定尚未還原"));
    // Items are joined with the translated separator, so two pending items appear as one run of
    // text before the closing sentence.
    assign(recoveryText_,
           QCoreApplication::translate("PanelModel", "%1。只會還原仍維持在 Zorvik 所設狀態的項目")
               .arg(owner_.pendingRecoveryItems().join(QCoreApplication::translate("PanelModel", "、"))));
    assign(recoveryButton_, QCoreApplication::translate("PanelModel", "安全還原"));
}

void PanelModel::reload() {
    // Cleared first so that only changes made during this pass decide whether changed() fires;
    // rows, pickers and the feed take their state through their own setters and do not set dirty_.
    dirty_ = false;
    reloadWorkModes();
    reloadQuickSwitches();
    reloadHeadphones();
    reloadRecovery();
    // With no stored error, forUser() is given an empty string.
    assign(errorText_, owner_.alerts().forUser(owner_.store().lastError().value_or(QString())));
    reloadLoginItem();
    // Without features_ the feed is emptied rather than left holding earlier entries.
    feed_->setItems(features_ ? features_->feedItems() : QList<OddlarkDisplayItem>{});
    if (dirty_)
        Q_EMIT changed();
}

void PanelModel::reloadWorkModes() {
    const StateStore& store = owner_.store();
    // The six store readings are gathered once; WorkModesPanelState turns them into the enabled
    // flags, captions and button titles used below.
    const WorkModesPanelState panelState{
        store.cafeWork().deadline().has_value(),    store.cafeWork().needsRecovery(),
        store.isPresentationModeActive(),           store.privacyBreak().needsCleanup(),
        store.privacyBreak().isRequestInProgress(), store.privacyBreak().lockRequestCompleted()};

    // The cafe row's subtitle is the store's live status text.
    cafeRow_->setState(rowState(Kind::switchRow, QCoreApplication::translate("PanelModel", "咖啡廳模式"),
                                QStringLiteral("cup.and.saucer"), panelState.cafeActive, store.cafeStatus(),
                                panelState.cafeSwitchEnabled(), PanelDetail::cafe,
                                PanelAction::toggleCafeWork));
    assign(cafeRetryVisible_, panelState.cafeRetryVisible());

    // The button's accessible name says what pressing it does: ending the break while something
    // remains to clean up, locking otherwise.
    privacyRow_->setState(rowState(
        Kind::buttonRow, QCoreApplication::translate("PanelModel", "暫時離開"), QStringLiteral("lock"), false,
        panelState.privacyCaption(store.words()), panelState.privacyButtonEnabled(), PanelDetail::privacy,
        PanelAction::togglePrivacyBreak, panelState.privacyButtonTitle(store.words()),
        panelState.privacyNeedsCleanup ? QCoreApplication::translate("PanelModel", "我回來了，結束暫時離開")
                                       : store.words().lockTitle));

    presentRow_->setState(rowState(Kind::switchRow, QCoreApplication::translate("PanelModel", "簡報模式"),
                                   QStringLiteral("rectangle.on.rectangle"), panelState.presentationActive,
                                   QCoreApplication::translate("PanelModel", "隱藏桌面圖示並保持螢幕亮著"),
                                   panelState.presentationSwitchEnabled(), PanelDetail::present,
                                   PanelAction::toggleQuickPresent));

    // The saved preset, offered for the next start; locked while cafe mode has something to undo.
    const bool cafeEditable = !store.cafeWork().needsCleanup();
    assign(cafeDetailsEnabled_, cafeEditable);
    const CafePreset& preset = store.cafePresets().preset();
    const struct {
        const char* title;
        bool value;
        PanelAction::Value action;
    } options[] = {
        {QT_TRANSLATE_NOOP("PanelModel", "自動靜音（僅適用支援的輸出裝置）"), preset.automaticMute,
         PanelAction::flipCafeAutomaticMute},
        {QT_TRANSLATE_NOOP("PanelModel", "螢幕保持亮著"), preset.keepScreenOn,
         PanelAction::flipCafeKeepScreenOn},
        {QT_TRANSLATE_NOOP("PanelModel", "背景工作不中斷"), preset.keepWorking,
         PanelAction::flipCafeKeepWorking},
        {QT_TRANSLATE_NOOP("PanelModel", "隱藏桌面圖示"), preset.hideDesktop,
         PanelAction::flipCafeHideDesktop},
    };
    // Row i gets options[i]; the loop is bounded by cafeOptions_, so the table and the rows must
    // keep the same length and order.
    for (qsizetype i = 0; i < cafeOptions_.size(); ++i) {
        static_cast<PanelRow*>(cafeOptions_[i])
            ->setState(rowState(Kind::option, QCoreApplication::translate("PanelModel", options[i].title), {},
                                options[i].value, {}, cafeEditable, PanelDetail::none, options[i].action));
    }
    // currentIndex stays -1 when the saved minutes are not one of CafePreset::durations; the title
    // still shows the saved value.
    PanelPickerState minutes{minutesTitle(preset.minutes), {}, -1, cafeEditable};
    // Options follow CafePreset::durations in order, which choose() uses to map an index back to
    // minutes.
    for (std::int64_t choice : CafePreset::durations) {
        if (choice == preset.minutes)
            minutes.currentIndex = int(minutes.options.size());
        minutes.options << minutesTitle(choice);
    }
    cafeMinutesPicker_->setState(minutes);
    cafeAppearancePicker_->setState(appearancePicker(preset.appearance, cafeEditable));

    // The presentation appearance can be changed only while presentation mode is off.
    const bool presentationEditable = !store.isPresentationModeActive();
    assign(presentationDetailsEnabled_, presentationEditable);
    presentationAppearancePicker_->setState(
        appearancePicker(owner_.workModes().presentationAppearancePreference(), presentationEditable));
}

void PanelModel::reloadQuickSwitches() {
    const StateStore& store = owner_.store();
    const PrivacyBreakController& privacy = store.privacyBreak();

    // Empty unless one of the two reasons applies; a display suspended during a privacy break is
    // named before a cafe claim.
    QString screenSubtitle;
    if (privacy.isDisplaySuspended())
        screenSubtitle = QCoreApplication::translate("PanelModel", "暫時離開期間已暫停");
    else if (store.hasCafePowerClaim(PowerMode::keepScreenOn))
        screenSubtitle = QCoreApplication::translate("PanelModel", "咖啡廳模式也正在使用");

    // The default explains the switch; a privacy-break claim takes precedence over a cafe claim
    // when both hold.
    QString workingSubtitle = QCoreApplication::translate("PanelModel", "避免閒置系統睡眠，不保證任務完成");
    if (privacy.hasKeepWorkingClaim())
        workingSubtitle = QCoreApplication::translate("PanelModel", "暫時離開也正在使用");
    else if (store.hasCafePowerClaim(PowerMode::keepWorking))
        workingSubtitle = QCoreApplication::translate("PanelModel", "咖啡廳模式也正在使用");

    // The quick switches are always enabled; their on state is the manual setting only, not the
    // claims named in the subtitle.
    screenRow_->setState(rowState(Kind::switchRow, label(PowerMode::keepScreenOn), QStringLiteral("display"),
                                  store.isManualPowerEnabled(PowerMode::keepScreenOn), screenSubtitle, true,
                                  PanelDetail::none, PanelAction::toggleKeepScreenOn));
    workingRow_->setState(rowState(Kind::switchRow, label(PowerMode::keepWorking), QStringLiteral("bolt"),
                                   store.isManualPowerEnabled(PowerMode::keepWorking), workingSubtitle, true,
                                   PanelDetail::none, PanelAction::toggleKeepWorking));
    desktopRow_->setState(rowState(Kind::switchRow, QCoreApplication::translate("PanelModel", "隱藏桌面圖示"),
                                   QStringLiteral("square.dashed"), store.isHideDesktopActive(), {}, true,
                                   PanelDetail::none, PanelAction::toggleHideDesktop));

    const std::optional<AppearanceChoice>& forced = store.activeAppearanceOverride();
    QString appearance = QCoreApplication::translate("PanelModel", "跟隨目前設定");
    // Any override other than dark is shown as light.
    if (forced)
        appearance = *forced == AppearanceChoice::dark ? QCoreApplication::translate("PanelModel", "深色")
                                                       : QCoreApplication::translate("PanelModel", "淺色");
    appearanceRow_->setState(rowState(Kind::disclosureRow, QCoreApplication::translate("PanelModel", "外觀"),
                                      QStringLiteral("circle.lefthalf.filled"), false, appearance, true,
                                      PanelDetail::appearance, PanelAction::none));
    // The restore control appears only while an appearance override is active.
    assign(appearanceRestoreVisible_, forced.has_value());
}

void PanelModel::reloadHeadphones() {
    // Without features_, the block shows no headphones, no selection and no request running.
    const QList<PairedHeadphone> headphones = features_ ? features_->headphones() : QList<PairedHeadphone>{};
    const HeadphoneStatus status = features_ ? features_->headphoneStatus() : HeadphoneStatus::noSelection;
    const bool busy = features_ && features_->headphoneBusy();
    const QString selected = features_ ? features_->selectedHeadphoneId().value_or(QString()) : QString();

    QString title = QCoreApplication::translate("PanelModel", "藍牙耳機");
    // Option 0 is the no-choice entry and stays current unless the stored id matches; option i + 1
    // is headphones[i]. With [X, Y] and Y chosen, currentIndex becomes 2 and the title reads Y's
    // name and connection.
    PanelPickerState picker{noHeadphoneChoice(), {noHeadphoneChoice()}, 0, !busy};
    for (const PairedHeadphone& headphone : headphones) {
        // An unset choice becomes an empty id, which never matches, not even a headphone whose id
        // is empty.
        if (!selected.isEmpty() && headphone.id == selected) {
            title = headphone.name;
            picker.currentIndex = int(picker.options.size());
            picker.title = headphone.name + QStringLiteral(" · ") +
                           (headphone.connected ? QCoreApplication::translate("PanelModel", "已連線")
                                                : QCoreApplication::translate("PanelModel", "未連線"));
        }
        picker.options << headphone.name + QStringLiteral(" · ") +
                              (headphone.connected ? QCoreApplication::translate("PanelModel", "已連線")
                                                   : QCoreApplication::translate("PanelModel", "未連線"));
    }
    const QString stateText = headphoneStateText(busy, status);
    const bool connected = status == HeadphoneStatus::connected;
    // The switch shows on only for a connected status and is usable only when not busy and the
    // state is known, connected or disconnected, which setConnected() requires.
    headphoneRow_->setState(rowState(Kind::switchRow, title, QStringLiteral("headphones"), connected,
                                     stateText,
                                     !busy && (connected || status == HeadphoneStatus::disconnected),
                                     PanelDetail::headphones, PanelAction::toggleHeadphoneConnection));
    headphonePicker_->setState(picker);
    // No error shows as an empty banner.
    assign(headphoneBanner_, features_ ? features_->headphoneError().value_or(QString()) : QString());
    assign(headphoneCaption_,
           QCoreApplication::translate("PanelModel", "%1；只支援已配對的藍牙耳機").arg(stateText));
    // Refresh is withheld while a headphone request runs.
    assign(headphoneRefreshEnabled_, !busy);
}

void PanelModel::reloadLoginItem() {
    const SystemWords& words = owner_.store().words();
    const QString& loginTitle = words.loginItemTitle;
    const PanelLoginItemState login = features_ ? features_->loginItem() : PanelLoginItemState{};
    // Any status other than requiresApproval or enabled, including notRegistered, falls to the off
    // line.
    switch (login.status) {
    case LaunchAtLoginStatus::requiresApproval:
        assign(loginLine_, QStringLiteral("approval"));
        assign(loginStatusText_, QCoreApplication::translate("PanelModel", "%1  待核准").arg(loginTitle));
        break;
    case LaunchAtLoginStatus::enabled:
        assign(loginLine_, QStringLiteral("toggle"));
        assign(loginStatusText_, loginTitle);
        break;
    default:
        assign(loginLine_, QStringLiteral("off"));
        assign(loginStatusText_, loginTitle + QStringLiteral("  ") + words.off);
        break;
    }
    // The option always shows on, as it only offers to turn starting at login off; whether it can
    // be pressed follows isToggleAvailable.
    loginOption_->setState(rowState(Kind::option, loginTitle, {}, true, {}, login.isToggleAvailable,
                                    PanelDetail::none, PanelAction::disableLaunchAtLogin));
    assign(loginRequestVisible_, login.canRequestRegistration);
    // After a failed attempt the request button offers a retry instead of naming the item.
    assign(loginRequestTitle_, login.hasError
                                   ? QCoreApplication::translate("PanelModel", "再試一次")
                                   : QCoreApplication::translate("PanelModel", "開啟%1").arg(loginTitle));
    assign(loginRegistering_, login.isRegistering);
    // The settings shortcut appears only while the item waits for approval.
    assign(loginSettingsVisible_, login.status == LaunchAtLoginStatus::requiresApproval);
    assign(loginCaption_, login.caption);
}

void PanelModel::trigger(int action) {
    // The int comes from the interface; every case returns, so only a value matching no case
    // reaches the warning below.
    switch (PanelAction::Value(action)) {
    case PanelAction::none:
        return;
    case PanelAction::quit:
        owner_.quitApp();
        return;
    case PanelAction::resolvePendingRecovery:
        owner_.resolvePendingRecovery();
        return;
    case PanelAction::toggleCafeWork:
    case PanelAction::retryCafeRecovery:
        // With something left to undo, the shell's toggle ends the mode and retries the restoration.
        owner_.workModes().toggleCafeWork();
        return;
    case PanelAction::togglePrivacyBreak:
        owner_.workModes().togglePrivacyBreak();
        return;
    case PanelAction::toggleQuickPresent:
        owner_.workModes().toggleQuickPresent();
        return;
    case PanelAction::toggleKeepScreenOn:
        owner_.workModes().togglePower(PowerMode::keepScreenOn);
        return;
    case PanelAction::toggleKeepWorking:
        owner_.workModes().togglePower(PowerMode::keepWorking);
        return;
    case PanelAction::toggleHideDesktop:
        owner_.workModes().toggleHideDesktop();
        return;
    case PanelAction::requestLightAppearance:
        owner_.workModes().requestAppearance(AppearanceChoice::light);
        return;
    case PanelAction::requestDarkAppearance:
        owner_.workModes().requestAppearance(AppearanceChoice::dark);
        return;
    case PanelAction::restoreAppearance:
        owner_.workModes().restoreAppearance();
        return;
    case PanelAction::flipCafeAutomaticMute:
        owner_.workModes().saveCafeSetting(CafeSettingChange::flip(CafeSettingChange::Kind::automaticMute));
        return;
    case PanelAction::flipCafeKeepScreenOn:
        owner_.workModes().saveCafeSetting(CafeSettingChange::flip(CafeSettingChange::Kind::keepScreenOn));
        return;
    case PanelAction::flipCafeKeepWorking:
        owner_.workModes().saveCafeSetting(CafeSettingChange::flip(CafeSettingChange::Kind::keepWorking));
        return;
    case PanelAction::flipCafeHideDesktop:
        owner_.workModes().saveCafeSetting(CafeSettingChange::flip(CafeSettingChange::Kind::hideDesktop));
        return;
    case PanelAction::toggleHeadphoneConnection:
        // Asks for the opposite of what the row shows, so an on row disconnects; the enabled check
        // repeats the rule reloadHeadphones() set, so a stale tap while busy or with an unknown
        // state does nothing.
        if (features_ && headphoneRow_->enabled())
            features_->uiSetHeadphoneConnected(!headphoneRow_->on());
        return;
    // This action and the login actions below do nothing without features_.
    case PanelAction::refreshExternal:
        if (features_)
            features_->refreshExternal();
        return;
    case PanelAction::requestLaunchAtLogin:
        if (features_)
            features_->uiRequestLaunchAtLogin();
        return;
    case PanelAction::disableLaunchAtLogin:
        if (features_)
            features_->disableLaunchAtLogin();
        return;
    case PanelAction::openLoginItemSettings:
        if (features_)
            features_->openLoginItemSettings();
        return;
    }
    qWarning("Zorvik panel: no action %d", action);
}

void PanelModel::choose(int picker, int index) {
    switch (PanelPicker::Value(picker)) {
    case PanelPicker::cafeMinutes:
        // Index i is CafePreset::durations[i], the order reloadWorkModes() built the options in;
        // an index out of range saves nothing.
        if (index >= 0 && index < int(CafePreset::durations.size()))
            owner_.workModes().saveCafeSetting(
                CafeSettingChange::setMinutes(CafePreset::durations[std::size_t(index)]));
        return;
    case PanelPicker::cafeAppearance:
        // Both appearance pickers map index i to allPresentationAppearancePreferences[i], as
        // appearancePicker() built them.
        if (index >= 0 && index < int(allPresentationAppearancePreferences.size()))
            owner_.workModes().saveCafeSetting(
                CafeSettingChange::setAppearance(allPresentationAppearancePreferences[std::size_t(index)]));
        return;
    case PanelPicker::presentationAppearance:
        if (index >= 0 && index < int(allPresentationAppearancePreferences.size()))
            owner_.workModes().setPresentationAppearance(
                allPresentationAppearancePreferences[std::size_t(index)]);
        return;
    case PanelPicker::headphone: {
        // The first item stands for no choice and chooses nothing.
        if (!features_ || index < 1)
            return;
        // The list is read again now; if it shrank since the picker was drawn, an index past its
        // end chooses nothing. Index 2 picks headphones[1].
        const QList<PairedHeadphone> headphones = features_->headphones();
        if (index - 1 < headphones.size())
            features_->uiSelectHeadphone(headphones[index - 1].id);
        return;
    }
    }
}

void PanelModel::toggleDetail(int detail) {
    // Choosing the expanded detail again collapses it; choosing another moves the expansion there,
    // so at most one row is expanded.
    const int next = expanded_ == detail ? int(PanelDetail::none) : detail;
    // Reached only when nothing is expanded and none is asked for.
    if (next == expanded_)
        return;
    expanded_ = next;
    for (PanelRow* row : rows())
        row->setExpanded(row->detail() != PanelDetail::none && row->detail() == expanded_);
    Q_EMIT expandedChanged();
}

void PanelModel::openFeedItem(const QString& entryId) {
    if (!features_)
        return;
    // Looks the id up in the entries currently shown; an id no longer in the feed opens nothing.
    for (const OddlarkDisplayItem& item : feed_->items()) {
        if (item.id() == entryId) {
            features_->uiOpenOddlarkItem(item);
            return;
        }
    }
}

// Read from the store's words on every call, not cached.
QString PanelModel::lockDetail() const {
    return owner_.store().words().lockDetail;
}

QString PanelModel::loginRegisterHint() const {
    return owner_.store().words().loginRegisterHint;
}

QString PanelModel::loginRegisteringLabel() const {
    return QCoreApplication::translate("PanelModel", "正在啟用%1").arg(owner_.store().words().loginItemTitle);
}

} // namespace zorvik
