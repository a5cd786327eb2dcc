// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Zorvik.Panel

// One row: symbol, title and subtitle, then the row's control (a switch, a button, or an empty
// place for a disclosure row) and its chevron, or an empty place the size of one so controls line
// up. `row` is a PanelRow that lives as long as the panel and changes in place.
Item {
    id: rowItem

    required property QtObject row
    required property QtObject colors
    required property QtObject panelModel

    readonly property string key: row.objectName

    // Padding 7 left and right, 3 above and below; 6 between the parts.
    implicitHeight: Math.max(42, label.implicitHeight + 6)

    Symbol {
        x: 7
        anchors.verticalCenter: parent.verticalCenter
        width: 18
        height: 18
        name: rowItem.row.symbol
        color: rowItem.row.symbolLit ? rowItem.colors.controlOrange : rowItem.colors.secondary
    }

    Column {
        id: label
        x: 7 + 18 + 8
        width: control.x - 6 - x
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            width: parent.width
            text: rowItem.row.title
            color: rowItem.colors.primary
            font.pixelSize: 12
            font.weight: Font.Medium
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
            visible: text.length > 0
            text: rowItem.row.subtitle
            color: rowItem.colors.secondary
            font.pixelSize: 11
            wrapMode: Text.Wrap
        }
    }

    Item {
        id: control
        x: rowItem.width - 7 - 24 - 6 - width
        anchors.verticalCenter: parent.verticalCenter
        // A button as wide as its title, so that a longer title (English) never covers the label.
        width: rowItem.row.kind === "button" ? Math.max(52, button.width) : 52
        height: 30

        ToggleSwitch {
            objectName: "switch-" + rowItem.key
            visible: rowItem.row.kind === "switch"
            anchors.fill: parent
            checked: rowItem.row.on
            enabled: rowItem.row.enabled
            tint: rowItem.colors.controlOrange
            trackOff: rowItem.colors.secondary
            focusColor: rowItem.colors.primary
            accessibleName: rowItem.row.title
            accessibleHint: rowItem.row.subtitle
            onToggled: rowItem.panelModel.trigger(rowItem.row.action)
        }

        BorderedButton {
            id: button
            objectName: "button-" + rowItem.key
            visible: rowItem.row.kind === "button"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            small: true
            prominent: true
            text: rowItem.row.buttonTitle
            tint: Qt.rgba(199 / 255, 73 / 255, 24 / 255, 1)
            focusColor: rowItem.colors.primary
            enabled: rowItem.row.enabled
            accessibleName: rowItem.row.buttonAccessibleName
            accessibleHint: rowItem.row.subtitle
            onClicked: rowItem.panelModel.trigger(rowItem.row.action)
        }
    }

    // The chevron: opens this row's details and closes any other.
    Item {
        objectName: "chevron-" + rowItem.key
        visible: rowItem.row.detail !== 0
        x: rowItem.width - 7 - width
        anchors.verticalCenter: parent.verticalCenter
        width: 24
        height: 28
        activeFocusOnTab: visible

        Accessible.role: Accessible.Button
        Accessible.name: rowItem.row.chevronAccessibleName
        Accessible.onPressAction: rowItem.panelModel.toggleDetail(rowItem.row.detail)
        Keys.onSpacePressed: rowItem.panelModel.toggleDetail(rowItem.row.detail)
        Keys.onReturnPressed: rowItem.panelModel.toggleDetail(rowItem.row.detail)
        Keys.onEnterPressed: rowItem.panelModel.toggleDetail(rowItem.row.detail)

        Symbol {
            anchors.centerIn: parent
            width: 14
            height: 14
            name: rowItem.row.chevronSymbol
            color: rowItem.colors.primary
        }
        Rectangle {
            objectName: "focusRing"
            anchors.fill: parent
            radius: 5
            color: "transparent"
            border.width: 2
            border.color: rowItem.colors.primary
            visible: parent.activeFocus
        }
        MouseArea {
            anchors.fill: parent
            onClicked: rowItem.panelModel.toggleDetail(rowItem.row.detail)
        }
    }
}
