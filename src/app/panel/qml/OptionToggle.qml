// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

// An option line inside details: the title, then a small switch; at least 30 high, and the whole
// line can be clicked.
Item {
    id: option

    required property QtObject row
    required property QtObject colors
    required property QtObject panelModel
    property int fontWeight: Font.Normal
    // Where the same words name another control (the cafe options and the quick switches), the
    // section goes first in what a screen reader says: "咖啡廳模式：螢幕保持亮著".
    property string section

    width: parent ? parent.width : 0
    implicitHeight: Math.max(30, title.implicitHeight + 4)
    opacity: row.enabled ? 1 : 0.6

    Text {
        id: title
        anchors { left: parent.left; right: toggle.left; rightMargin: 4; verticalCenter: parent.verticalCenter }
        text: option.row.title
        color: option.colors.primary
        font.pixelSize: 12
        font.weight: option.fontWeight
        wrapMode: Text.Wrap
    }

    MouseArea {
        anchors.fill: parent
        enabled: option.row.enabled
        onClicked: option.panelModel.trigger(option.row.action)
    }

    ToggleSwitch {
        id: toggle
        objectName: "switch-" + option.row.objectName
        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
        checked: option.row.on
        enabled: option.row.enabled
        tint: option.colors.controlOrange
        trackOff: option.colors.secondary
        focusColor: option.colors.primary
        accessibleName: option.section ? qsTr("%1：%2").arg(option.section).arg(option.row.title) : option.row.title
        onToggled: option.panelModel.trigger(option.row.action)
    }
}
