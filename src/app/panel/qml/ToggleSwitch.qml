// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

// A small switch that only ever shows `checked` as given: using it emits toggled() and changes
// nothing itself, so the owner's binding stays intact and the owner decides what it shows next.
// Screen readers get `accessibleName`, `accessibleHint` and the spoken state `accessibleValue`
// through the panel's accessibility factory (PanelAccessibility.cpp).
Item {
    id: control

    property bool checked: false
    property color tint: "orange"
    property color trackOff: "gray"
    property color focusColor: "black"
    property string accessibleName
    property string accessibleHint
    property string accessibleValue: checked ? qsTr("開啟") : qsTr("關閉")

    signal toggled()

    implicitWidth: 52
    implicitHeight: 30
    activeFocusOnTab: true
    opacity: enabled ? 1 : 0.45

    Accessible.role: Accessible.CheckBox
    Accessible.name: accessibleName
    Accessible.description: accessibleHint
    Accessible.checkable: true
    Accessible.checked: control.checked

    Keys.onSpacePressed: control.toggled()
    Keys.onReturnPressed: control.toggled()
    Keys.onEnterPressed: control.toggled()

    Rectangle {
        id: track
        anchors.verticalCenter: parent.verticalCenter
        width: 38
        height: 22
        x: (parent.width - width) / 2
        radius: height / 2
        color: control.checked ? control.tint : Qt.rgba(control.trackOff.r, control.trackOff.g, control.trackOff.b, 0.35)

        Rectangle {
            width: 18
            height: 18
            radius: 9
            anchors.verticalCenter: parent.verticalCenter
            x: control.checked ? parent.width - width - 2 : 2
            color: "white"
            border.width: 0.5
            border.color: Qt.rgba(0, 0, 0, 0.15)
        }
    }

    // The keyboard focus: a ring around the track, a gap away so it reads on and off alike.
    Rectangle {
        objectName: "focusRing"
        anchors.centerIn: track
        width: track.width + 8
        height: track.height + 8
        radius: height / 2
        color: "transparent"
        border.width: 2
        border.color: control.focusColor
        visible: control.activeFocus
    }

    MouseArea {
        anchors.fill: parent
        enabled: control.enabled
        onClicked: control.toggled()
    }
}
