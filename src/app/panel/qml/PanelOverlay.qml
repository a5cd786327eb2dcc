// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Zorvik.Panel

// The popup on Wayland, where a window cannot choose its place: a transparent window over the
// screen's available area, the panel drawn at panelFrame (the tray's corner). QuickPanel limits the
// window's input to that frame, so the rest of the screen stays the desktop's.
Item {
    id: overlay

    required property QtObject panelModel
    property rect panelFrame
    readonly property Item panel: panel

    Panel {
        id: panel
        panelModel: overlay.panelModel
        x: overlay.panelFrame.x
        y: overlay.panelFrame.y
        width: overlay.panelFrame.width
        height: overlay.panelFrame.height
    }
}
