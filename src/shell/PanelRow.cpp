// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/PanelRow.h"

#include <QCoreApplication>

#include <utility>

namespace zorvik {

PanelRow::PanelRow(const QString& key, PanelRowState state, QObject* parent)
    : QObject(parent), state_(std::move(state)) {
    setObjectName(key);
}

void PanelRow::setState(const PanelRowState& state) {
    // Comparing the whole state with its defaulted operator== means a refresh that changes nothing
    // emits no changed signal, so the QML bound to this row is not re-read.
    if (state == state_)
        return;
    state_ = state;
    Q_EMIT changed();
}

void PanelRow::setExpanded(bool expanded) {
    // Like setState, setting the value the row already has emits nothing; a real change emits the
    // same single changed signal.
    if (expanded == expanded_)
        return;
    expanded_ = expanded;
    Q_EMIT changed();
}

QString PanelRow::kindName() const {
    switch (state_.kind) {
    case PanelRowState::Kind::switchRow:
        return QStringLiteral("switch");
    case PanelRowState::Kind::buttonRow:
        return QStringLiteral("button");
    case PanelRowState::Kind::disclosureRow:
        return QStringLiteral("disclosure");
    case PanelRowState::Kind::option:
        return QStringLiteral("option");
    }
    // This is reached only for a value outside the four kinds, and gives the QML an empty kind.
    return {};
}

QString PanelRow::accessibleValue() const {
    return state_.on ? QCoreApplication::translate("PanelRow", "開啟")
                     : QCoreApplication::translate("PanelRow", "關閉");
}

QString PanelRow::chevronSymbol() const {
    return expanded_ ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down");
}

QString PanelRow::chevronAccessibleName() const {
    // The row's title fills %1: a row titled "咖啡" reads "展開咖啡設定" while closed and "收合咖啡設定" while
    // open.
    return (expanded_ ? QCoreApplication::translate("PanelRow", "收合%1設定")
                      : QCoreApplication::translate("PanelRow", "展開%1設定"))
        .arg(state_.title);
}

PanelPickerItem::PanelPickerItem(PanelPicker::Value picker, QString label, QObject* parent)
    : QObject(parent), picker_(picker), label_(std::move(label)) {}

void PanelPickerItem::setState(const PanelPickerState& state) {
    // An equal state is dropped here too, so one refresh emits changed once at most.
    if (state == state_)
        return;
    state_ = state;
    Q_EMIT changed();
}

} // namespace zorvik
