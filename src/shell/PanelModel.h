// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/AppDelegate.h"
#include "shell/PanelFeatures.h"
#include "shell/PanelFeedModel.h"
#include "shell/PanelRow.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace zorvik {

// The panel's rules: every text, on-state, enabling and action of every section, read afresh from
// the shell, the store and the shell's headphone, login-item and feed state whenever the shell
// bumps panelRevision. Rows, pickers and feed entries are objects that live as long as the model
// and change in place, so the QML that lays them out never rebuilds an item under the user's focus.
// The one state of its own is which row's details are open.
class PanelModel final : public QObject {
    Q_OBJECT
    // Section "工作模式"
    Q_PROPERTY(zorvik::PanelRow* cafeRow READ cafeRow CONSTANT)
    Q_PROPERTY(zorvik::PanelRow* privacyRow READ privacyRow CONSTANT)
    Q_PROPERTY(zorvik::PanelRow* presentRow READ presentRow CONSTANT)
    Q_PROPERTY(bool cafeRetryVisible READ cafeRetryVisible NOTIFY changed)
    Q_PROPERTY(QList<QObject*> cafeOptions READ cafeOptions CONSTANT)
    Q_PROPERTY(zorvik::PanelPickerItem* cafeMinutesPicker READ cafeMinutesPicker CONSTANT)
    Q_PROPERTY(zorvik::PanelPickerItem* cafeAppearancePicker READ cafeAppearancePicker CONSTANT)
    Q_PROPERTY(bool cafeDetailsEnabled READ cafeDetailsEnabled NOTIFY changed)
    Q_PROPERTY(
        zorvik::PanelPickerItem* presentationAppearancePicker READ presentationAppearancePicker CONSTANT)
    Q_PROPERTY(bool presentationDetailsEnabled READ presentationDetailsEnabled NOTIFY changed)
    // Section "快速切換"
    Q_PROPERTY(zorvik::PanelRow* screenRow READ screenRow CONSTANT)
    Q_PROPERTY(zorvik::PanelRow* workingRow READ workingRow CONSTANT)
    Q_PROPERTY(zorvik::PanelRow* desktopRow READ desktopRow CONSTANT)
    Q_PROPERTY(zorvik::PanelRow* appearanceRow READ appearanceRow CONSTANT)
    Q_PROPERTY(bool appearanceRestoreVisible READ appearanceRestoreVisible NOTIFY changed)
    Q_PROPERTY(zorvik::PanelRow* headphoneRow READ headphoneRow CONSTANT)
    Q_PROPERTY(QString headphoneBanner READ headphoneBanner NOTIFY changed)
    Q_PROPERTY(zorvik::PanelPickerItem* headphonePicker READ headphonePicker CONSTANT)
    Q_PROPERTY(QString headphoneCaption READ headphoneCaption NOTIFY changed)
    Q_PROPERTY(bool headphoneRefreshEnabled READ headphoneRefreshEnabled NOTIFY changed)
    // What an earlier run left to put back, with the one choice that settles it
    Q_PROPERTY(bool recoveryVisible READ recoveryVisible NOTIFY changed)
    Q_PROPERTY(QString recoveryTitle READ recoveryTitle NOTIFY changed)
    Q_PROPERTY(QString recoveryText READ recoveryText NOTIFY changed)
    Q_PROPERTY(QString recoveryButton READ recoveryButton NOTIFY changed)
    // The error banner
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool errorVisible READ errorVisible NOTIFY changed)
    // Section "偏好設定"
    Q_PROPERTY(QString loginLine READ loginLine NOTIFY changed)
    Q_PROPERTY(QString loginStatusText READ loginStatusText NOTIFY changed)
    Q_PROPERTY(zorvik::PanelRow* loginOption READ loginOption CONSTANT)
    Q_PROPERTY(bool loginRequestVisible READ loginRequestVisible NOTIFY changed)
    Q_PROPERTY(QString loginRequestTitle READ loginRequestTitle NOTIFY changed)
    Q_PROPERTY(bool loginRegistering READ loginRegistering NOTIFY changed)
    Q_PROPERTY(bool loginSettingsVisible READ loginSettingsVisible NOTIFY changed)
    Q_PROPERTY(QString loginCaption READ loginCaption NOTIFY changed)
    // The texts that name this system's menus and settings (see SystemWords).
    Q_PROPERTY(QString lockDetail READ lockDetail CONSTANT)
    Q_PROPERTY(QString loginRegisterHint READ loginRegisterHint CONSTANT)
    Q_PROPERTY(QString loginRegisteringLabel READ loginRegisteringLabel CONSTANT)
    // The feed
    Q_PROPERTY(zorvik::PanelFeedModel* feed READ feed CONSTANT)
    Q_PROPERTY(int expanded READ expanded NOTIFY expandedChanged)
    // The PanelAction values by name, for the QML, which only sees this object's properties.
    Q_PROPERTY(QVariantMap actions READ actions CONSTANT)

public:
    // Without `features` (a shell that keeps no headphones, login item or feed) the headphone row
    // shows no selection, the login item shows off and there is no feed.
    explicit PanelModel(AppDelegate& owner, PanelFeatures* features = nullptr, QObject* parent = nullptr);

    PanelRow* cafeRow() const { return cafeRow_; }
    PanelRow* privacyRow() const { return privacyRow_; }
    PanelRow* presentRow() const { return presentRow_; }
    bool cafeRetryVisible() const { return cafeRetryVisible_; }
    QList<QObject*> cafeOptions() const { return cafeOptions_; }
    PanelPickerItem* cafeMinutesPicker() const { return cafeMinutesPicker_; }
    PanelPickerItem* cafeAppearancePicker() const { return cafeAppearancePicker_; }
    bool cafeDetailsEnabled() const { return cafeDetailsEnabled_; }
    PanelPickerItem* presentationAppearancePicker() const { return presentationAppearancePicker_; }
    bool presentationDetailsEnabled() const { return presentationDetailsEnabled_; }
    PanelRow* screenRow() const { return screenRow_; }
    PanelRow* workingRow() const { return workingRow_; }
    PanelRow* desktopRow() const { return desktopRow_; }
    PanelRow* appearanceRow() const { return appearanceRow_; }
    bool appearanceRestoreVisible() const { return appearanceRestoreVisible_; }
    PanelRow* headphoneRow() const { return headphoneRow_; }
    const QString& headphoneBanner() const { return headphoneBanner_; }
    PanelPickerItem* headphonePicker() const { return headphonePicker_; }
    const QString& headphoneCaption() const { return headphoneCaption_; }
    bool headphoneRefreshEnabled() const { return headphoneRefreshEnabled_; }
    bool recoveryVisible() const { return !recoveryTitle_.isEmpty(); }
    const QString& recoveryTitle() const { return recoveryTitle_; }
    const QString& recoveryText() const { return recoveryText_; }
    // "安全還原", or "清除紀錄" for a journal that cannot be read.
    const QString& recoveryButton() const { return recoveryButton_; }
    const QString& errorText() const { return errorText_; }
    bool errorVisible() const { return !errorText_.isEmpty(); }
    // "toggle" (the switch shown on), "approval" (waiting, with 取消) or "off".
    const QString& loginLine() const { return loginLine_; }
    const QString& loginStatusText() const { return loginStatusText_; }
    PanelRow* loginOption() const { return loginOption_; }
    bool loginRequestVisible() const { return loginRequestVisible_; }
    const QString& loginRequestTitle() const { return loginRequestTitle_; }
    bool loginRegistering() const { return loginRegistering_; }
    bool loginSettingsVisible() const { return loginSettingsVisible_; }
    const QString& loginCaption() const { return loginCaption_; }
    QString lockDetail() const;
    QString loginRegisterHint() const;
    QString loginRegisteringLabel() const;
    PanelFeedModel* feed() const { return feed_; }
    int expanded() const { return expanded_; }
    static QVariantMap actions();

    // Every row and option of the panel, in reading order, for lookups by action or name.
    QList<PanelRow*> rows() const;

    // A control was used: a switch flipped in either direction, a button pressed.
    Q_INVOKABLE void trigger(int action);
    // An item of a pop-up menu was chosen.
    Q_INVOKABLE void choose(int picker, int index);
    // A chevron was pressed: opens that row's details and closes any other, or closes them.
    Q_INVOKABLE void toggleDetail(int detail);
    Q_INVOKABLE void openFeedItem(const QString& entryId);
    Q_INVOKABLE void quit() { trigger(PanelAction::quit); }

    // Reads everything afresh; the shell's panelRevision calls it.
    void reload();

Q_SIGNALS:
    void changed();
    void expandedChanged();

private:
    template <typename T> void assign(T& field, const T& value);
    void reloadWorkModes();
    void reloadQuickSwitches();
    void reloadHeadphones();
    void reloadLoginItem();
    void reloadRecovery();

    AppDelegate& owner_;
    PanelFeatures* features_;
    bool dirty_ = false;
    int expanded_ = PanelDetail::none;

    PanelRow* cafeRow_;
    PanelRow* privacyRow_;
    PanelRow* presentRow_;
    bool cafeRetryVisible_ = false;
    QList<QObject*> cafeOptions_;
    PanelPickerItem* cafeMinutesPicker_;
    PanelPickerItem* cafeAppearancePicker_;
    bool cafeDetailsEnabled_ = true;
    PanelPickerItem* presentationAppearancePicker_;
    bool presentationDetailsEnabled_ = true;
    PanelRow* screenRow_;
    PanelRow* workingRow_;
    PanelRow* desktopRow_;
    PanelRow* appearanceRow_;
    bool appearanceRestoreVisible_ = false;
    PanelRow* headphoneRow_;
    QString headphoneBanner_;
    PanelPickerItem* headphonePicker_;
    QString headphoneCaption_;
    bool headphoneRefreshEnabled_ = true;
    QString recoveryTitle_;
    QString recoveryText_;
    QString recoveryButton_;
    QString errorText_;
    QString loginLine_;
    QString loginStatusText_;
    PanelRow* loginOption_;
    bool loginRequestVisible_ = false;
    QString loginRequestTitle_;
    bool loginRegistering_ = false;
    bool loginSettingsVisible_ = false;
    QString loginCaption_;
    PanelFeedModel* feed_;
};

} // namespace zorvik
