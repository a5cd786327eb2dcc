// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

// The line between two rows: inset 35 on the left and 7 on the right.
Item {
    required property QtObject colors
    width: parent ? parent.width : 0
    height: 1

    Rectangle {
        x: 35
        width: parent.width - 35 - 7
        height: 1
        color: parent.colors.secondary
        opacity: 0.24
    }
}
