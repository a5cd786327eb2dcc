// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

// A bordered push button; `prominent` fills it with the tint and writes the title in white.
Rectangle {
    id: button

    property string text
    property bool prominent: false
    property color tint: "gray"
    property color textColor: "black"
    property color focusColor: "black"
    property bool small: false
    property string accessibleName: text
    property string accessibleHint

    signal clicked()

    implicitWidth: label.implicitWidth + (small ? 16 : 20)
    implicitHeight: small ? 22 : 24
    radius: 6
    color: prominent ? tint : Qt.rgba(tint.r, tint.g, tint.b, area.pressed ? 0.22 : 0.12)
    border.width: prominent ? 0 : 1
    border.color: Qt.rgba(tint.r, tint.g, tint.b, 0.45)
    opacity: !enabled ? 0.45 : area.pressed && prominent ? 0.75 : 1
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.description: accessibleHint
    Accessible.onPressAction: if (button.enabled) button.clicked()
    Keys.onSpacePressed: button.clicked()
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()

    Text {
        id: label
        anchors.centerIn: parent
        text: button.text
        color: button.prominent ? "white" : button.textColor
        font.pixelSize: button.small ? 11 : 12
        font.weight: button.prominent ? Font.DemiBold : Font.Normal
    }

    Rectangle {
        objectName: "focusRing"
        anchors.fill: parent
        anchors.margins: -3
        radius: button.radius + 3
        color: "transparent"
        border.width: 2
        border.color: button.focusColor
        visible: button.activeFocus
    }

    MouseArea {
        id: area
        anchors.fill: parent
        enabled: button.enabled
        onClicked: button.clicked()
    }
}
