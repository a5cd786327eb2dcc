import QtQuick
import Zorvik.Panel

// One switch of the quick-switch box: symbol, title (and subtitle), the switch, and a trailing space
// the size of a detail button so switches line up with rows that have one.
Item {
    id: row

    required property var row
    required property QtObject colors

    // The switch was used, in either direction. What it then shows is the model's word alone.
    signal activated()

    // Padding 7 left and right, 3 above and below; 6 between the parts.
    implicitHeight: Math.max(42, label.implicitHeight + 6)

    Symbol {
        x: 7
        anchors.verticalCenter: parent.verticalCenter
        width: 18
        height: 18
        name: row.row.symbol
        color: row.row.on ? row.colors.controlOrange : row.colors.secondary
    }

    Column {
        id: label
        x: 7 + 18 + 6
        width: toggle.x - 6 - x
        anchors.verticalCenter: parent.verticalCenter
        spacing: 1

        Text {
            width: parent.width
            text: row.row.title
            color: row.colors.primary
            font.pixelSize: 12
            font.weight: Font.Medium
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
            visible: text.length > 0
            text: row.row.subtitle
            color: row.colors.secondary
            font.pixelSize: 11
            wrapMode: Text.Wrap
        }
    }

    ToggleSwitch {
        id: toggle
        objectName: "switch-" + row.row.id
        // Then 6 of spacing and the 24-wide space for a detail button.
        x: row.width - 7 - 24 - 6 - width
        anchors.verticalCenter: parent.verticalCenter
        checked: row.row.on
        enabled: row.row.enabled
        tint: row.colors.controlOrange
        trackOff: row.colors.secondary
        focusColor: row.colors.primary
        Accessible.name: row.row.title
        Accessible.description: row.row.subtitle
        onToggled: row.activated()
    }
}
