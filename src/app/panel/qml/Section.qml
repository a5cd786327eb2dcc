// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

// A titled section: the title, and 5 below it a rounded box holding the rows with no spacing.
Column {
    id: section

    property string title
    required property QtObject colors
    default property alias content: rows.data

    spacing: 5

    Text {
        text: section.title
        color: section.colors.secondary
        font.pixelSize: 11
        font.weight: Font.DemiBold
        leftPadding: 3
        // Fixed, like the header, so the rows' positions do not depend on the font.
        height: 15
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.Heading
        Accessible.name: section.title
    }

    Rectangle {
        width: section.width
        height: rows.implicitHeight + 10
        radius: 10
        color: section.colors.surface

        Column {
            id: rows
            x: 5
            y: 5
            width: parent.width - 10
        }
    }
}
