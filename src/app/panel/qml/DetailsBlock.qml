// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

// A row's details: a faint line, then the content 6 apart; padded 12 left, 32 right, 7 above and
// below.
Column {
    id: block

    required property QtObject colors
    default property alias content: inner.data

    width: parent ? parent.width : 0
    topPadding: 7
    bottomPadding: 7
    leftPadding: 12
    rightPadding: 32

    Column {
        id: inner
        width: block.width - block.leftPadding - block.rightPadding
        spacing: 6

        Rectangle {
            width: parent.width
            height: 1
            color: block.colors.secondary
            opacity: 0.24
        }
    }
}
