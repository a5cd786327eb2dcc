// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

// An error banner: text on the orange surface, announced as it changes.
Rectangle {
    id: banner

    property alias text: label.text
    required property QtObject colors
    property real horizontalPadding: 10
    property real verticalPadding: 10

    height: label.implicitHeight + 2 * verticalPadding
    color: colors.orangeSurface

    Accessible.role: Accessible.AlertMessage
    Accessible.name: label.text

    Text {
        id: label
        x: banner.horizontalPadding
        y: banner.verticalPadding
        width: banner.width - 2 * banner.horizontalPadding
        color: banner.colors.primary
        font.pixelSize: 11
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
    }
}
