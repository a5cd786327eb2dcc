// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

// A flat text button: the label alone, dimmed while pressed, ringed while it has the keyboard focus.
Text {
    id: button

    property color focusColor: "black"

    signal clicked()

    font.pixelSize: 13
    opacity: !enabled ? 0.45 : area.pressed ? 0.6 : 1
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.onPressAction: button.clicked()
    Keys.onSpacePressed: button.clicked()
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()

    Rectangle {
        objectName: "focusRing"
        anchors.fill: parent
        anchors.margins: -4
        radius: 5
        color: "transparent"
        border.width: 2
        border.color: button.focusColor
        visible: button.activeFocus
    }

    MouseArea {
        id: area
        anchors.fill: parent
        anchors.margins: -4
        enabled: button.enabled
        onClicked: button.clicked()
    }
}
