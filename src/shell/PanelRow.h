// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace zorvik {

// What the panel offers: every control calls one of these, never a name made up in QML.
class PanelAction {
    Q_GADGET

public:
    enum Value {
        none,
        quit,
        toggleCafeWork,
        retryCafeRecovery,
        togglePrivacyBreak,
        toggleQuickPresent,
        toggleKeepScreenOn,
        toggleKeepWorking,
        toggleHideDesktop,
        requestLightAppearance,
        requestDarkAppearance,
        restoreAppearance,
        flipCafeAutomaticMute,
        flipCafeKeepScreenOn,
        flipCafeKeepWorking,
        flipCafeHideDesktop,
        toggleHeadphoneConnection,
        refreshExternal,
        requestLaunchAtLogin,
        disableLaunchAtLogin,
        openLoginItemSettings,
        resolvePendingRecovery,
    };
    Q_ENUM(Value)
};

// The rows whose details can be opened; at most one is open at a time.
class PanelDetail {
    Q_GADGET

public:
    enum Value { none, cafe, present, privacy, appearance, headphones };
    Q_ENUM(Value)
};

// The pop-up menus of the details.
class PanelPicker {
    Q_GADGET

public:
    enum Value { cafeMinutes, cafeAppearance, presentationAppearance, headphone };
    Q_ENUM(Value)
};

// One row as the rules word it at one moment.
struct PanelRowState {
    enum class Kind { switchRow, buttonRow, disclosureRow, option };

    Kind kind = Kind::switchRow;
    QString title;
    QString symbol; // system symbol name
    bool on = false;
    QString subtitle; // empty when there is none
    bool enabled = true;
    PanelDetail::Value detail = PanelDetail::none;
    PanelAction::Value action = PanelAction::none;
    QString buttonTitle;          // button rows only
    QString buttonAccessibleName; // button rows only

    bool operator==(const PanelRowState&) const = default;
};

// A row of the panel that lives as long as the panel: a refresh changes its properties in place,
// so the QML item showing it, its keyboard focus and an open menu stay.
class PanelRow final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString kind READ kindName CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString symbol READ symbol NOTIFY changed)
    Q_PROPERTY(bool on READ on NOTIFY changed)
    Q_PROPERTY(bool symbolLit READ symbolLit NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(QString accessibleValue READ accessibleValue NOTIFY changed)
    Q_PROPERTY(int detail READ detail CONSTANT)
    Q_PROPERTY(int action READ action NOTIFY changed)
    Q_PROPERTY(bool expanded READ expanded NOTIFY changed)
    Q_PROPERTY(QString chevronSymbol READ chevronSymbol NOTIFY changed)
    Q_PROPERTY(QString chevronAccessibleName READ chevronAccessibleName NOTIFY changed)
    Q_PROPERTY(QString buttonTitle READ buttonTitle NOTIFY changed)
    Q_PROPERTY(QString buttonAccessibleName READ buttonAccessibleName NOTIFY changed)

public:
    PanelRow(const QString& key, PanelRowState state, QObject* parent = nullptr);

    const PanelRowState& state() const { return state_; }
    // Changes what differs and says so once; an equal state changes nothing.
    void setState(const PanelRowState& state);
    void setExpanded(bool expanded);

    QString kindName() const;
    const QString& title() const { return state_.title; }
    const QString& symbol() const { return state_.symbol; }
    bool on() const { return state_.on; }
    bool symbolLit() const { return state_.on && state_.kind == PanelRowState::Kind::switchRow; }
    const QString& subtitle() const { return state_.subtitle; }
    bool enabled() const { return state_.enabled; }
    // A switch's state as a screen reader says it.
    QString accessibleValue() const;
    int detail() const { return state_.detail; }
    int action() const { return state_.action; }
    bool expanded() const { return expanded_; }
    QString chevronSymbol() const;
    QString chevronAccessibleName() const;
    const QString& buttonTitle() const { return state_.buttonTitle; }
    const QString& buttonAccessibleName() const { return state_.buttonAccessibleName; }

Q_SIGNALS:
    void changed();

private:
    PanelRowState state_;
    bool expanded_ = false;
};

// A pop-up menu: its current title, its items and which one is chosen.
struct PanelPickerState {
    QString title;
    QStringList options;
    int currentIndex = -1;
    bool enabled = true;

    bool operator==(const PanelPickerState&) const = default;
};

class PanelPickerItem final : public QObject {
    Q_OBJECT
    Q_PROPERTY(int picker READ picker CONSTANT)
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QStringList options READ options NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)

public:
    PanelPickerItem(PanelPicker::Value picker, QString label, QObject* parent = nullptr);

    const PanelPickerState& state() const { return state_; }
    void setState(const PanelPickerState& state);

    int picker() const { return picker_; }
    const QString& label() const { return label_; }
    const QString& title() const { return state_.title; }
    const QStringList& options() const { return state_.options; }
    int count() const { return int(state_.options.size()); }
    int currentIndex() const { return state_.currentIndex; }
    bool enabled() const { return state_.enabled; }

Q_SIGNALS:
    void changed();

private:
    PanelPicker::Value picker_;
    QString label_;
    PanelPickerState state_;
};

} // namespace zorvik
