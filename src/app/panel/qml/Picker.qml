// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Zorvik.Panel

// A pop-up menu button: shows the current choice; activating it asks the panel to open the menu of
// `picker` (a PanelPickerItem) under it.
Rectangle {
    id: button

    required property QtObject picker
    required property QtObject colors
    signal openRequested()

    implicitWidth: 120
    implicitHeight: 24
    radius: 6
    color: Qt.rgba(colors.primary.r, colors.primary.g, colors.primary.b, area.pressed ? 0.16 : 0.08)
    border.width: 1
    border.color: Qt.rgba(colors.secondary.r, colors.secondary.g, colors.secondary.b, 0.45)
    enabled: picker.enabled
    opacity: enabled ? 1 : 0.45
    activeFocusOnTab: true

    Accessible.role: Accessible.ComboBox
    Accessible.name: picker.label
    Accessible.description: picker.title
    Accessible.onPressAction: if (button.enabled) button.openRequested()
    Keys.onSpacePressed: button.openRequested()
    Keys.onReturnPressed: button.openRequested()
    Keys.onEnterPressed: button.openRequested()
    Keys.onDownPressed: button.openRequested()

    Text {
        anchors { left: parent.left; leftMargin: 8; right: arrow.left; rightMargin: 4; verticalCenter: parent.verticalCenter }
        text: button.picker.title
        color: button.colors.primary
        font.pixelSize: 12
        elide: Text.ElideRight
    }
    Symbol {
        id: arrow
        anchors { right: parent.right; rightMargin: 6; verticalCenter: parent.verticalCenter }
        width: 12
        height: 12
        name: "chevron.down"
        color: button.colors.secondary
    }
    Rectangle {
        objectName: "focusRing"
        anchors.fill: parent
        anchors.margins: -3
        radius: button.radius + 3
        color: "transparent"
        border.width: 2
        border.color: button.colors.primary
        visible: button.activeFocus
    }
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: button.enabled
        onClicked: button.openRequested()
    }
}
