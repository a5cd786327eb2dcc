// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

// A row's details: a faint line, then the content 6 apart; padded 12 left, 32 right, 7 above and
// below. The content is made the first time the block shows and then kept (so an item with the
// keyboard focus or an open menu is never made anew): most rows stay closed, and making every
// row's details with the panel cost each first open time and memory for items nobody sees.
Column {
    id: block

    required property QtObject colors
    default property Component content
    // Whether the content was made: from the first time the block showed on.
    property bool made: false

    onVisibleChanged: if (visible) made = true
    Component.onCompleted: if (visible) made = true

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
        Loader {
            width: parent.width
            active: block.made
            sourceComponent: block.content
        }
    }
}
