import QtQuick
import Zorvik.Panel

// The panel under the tray icon. It only lays out what panelModel says and calls it back; every rule
// (texts, on-states, enabling) lives in the model.
//
// Sizes are design points and one point is one logical pixel, hence pixelSize rather than
// pointSize, which on X11 would grow every text by a third.
Rectangle {
    id: root

    required property QtObject panelModel
    property bool dark: false

    readonly property QtObject colors: QtObject {
        readonly property color background: root.dark ? Qt.rgba(32 / 255, 43 / 255, 48 / 255, 1)
                                                      : Qt.rgba(245 / 255, 241 / 255, 232 / 255, 1)
        readonly property color surface: root.dark ? Qt.rgba(48 / 255, 65 / 255, 57 / 255, 1)
                                                   : Qt.rgba(231 / 255, 237 / 255, 228 / 255, 1)
        readonly property color primary: root.dark ? Qt.rgba(243 / 255, 239 / 255, 232 / 255, 1)
                                                   : Qt.rgba(53 / 255, 67 / 255, 75 / 255, 1)
        readonly property color secondary: root.dark ? Qt.rgba(171 / 255, 184 / 255, 180 / 255, 1)
                                                     : Qt.rgba(82 / 255, 99 / 255, 93 / 255, 1)
        readonly property color controlOrange: root.dark ? Qt.rgba(241 / 255, 104 / 255, 50 / 255, 1)
                                                         : Qt.rgba(217 / 255, 79 / 255, 28 / 255, 1)
        readonly property color orangeSurface: root.dark ? Qt.rgba(73 / 255, 56 / 255, 47 / 255, 1)
                                                         : Qt.rgba(252 / 255, 228 / 255, 212 / 255, 1)
    }

    // Read once per change and shared by the rows.
    readonly property var quickSwitchRows: panelModel.quickSwitchRows

    // The height the panel wants; the window caps it and the content scrolls beyond the cap.
    readonly property real naturalHeight: header.height + separator.height + content.implicitHeight

    implicitWidth: 356
    implicitHeight: naturalHeight
    color: colors.background

    Rectangle {
        id: separator
        anchors { left: parent.left; right: parent.right; top: header.bottom }
        height: 1
        color: root.colors.secondary
        opacity: 0.25
    }

    Flickable {
        id: scroller
        objectName: "scroller"
        anchors { left: parent.left; right: parent.right; top: separator.bottom; bottom: parent.bottom }
        contentWidth: width
        contentHeight: content.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: content
            width: scroller.width
            padding: 12
            spacing: 12

            readonly property real innerWidth: width - leftPadding - rightPadding

            Column {
                id: quickSwitchSection
                width: content.innerWidth
                spacing: 5

                Text {
                    text: "快速切換"
                    color: root.colors.secondary
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    leftPadding: 3
                    // Fixed, like the header, so the rows' positions do not depend on the font.
                    height: 15
                    verticalAlignment: Text.AlignVCenter
                    Accessible.role: Accessible.Heading
                }

                Rectangle {
                    width: parent.width
                    height: rows.implicitHeight + 10
                    radius: 10
                    color: root.colors.surface

                    Column {
                        id: rows
                        x: 5
                        y: 5
                        width: parent.width - 10

                        Repeater {
                            // A count rather than the list: every change of state hands over a new
                            // list, and a Repeater given a new list rebuilds its rows, taking the
                            // keyboard focus away from the switch that was just used. With a count
                            // the rows stay and only their bindings read the new values.
                            model: root.quickSwitchRows.length

                            delegate: Column {
                                id: rowSlot
                                required property int index
                                readonly property var rowData: root.quickSwitchRows[index]
                                width: rows.width

                                Rectangle {
                                    visible: rowSlot.index > 0
                                    x: 35
                                    width: parent.width - 35 - 7
                                    height: 1
                                    color: root.colors.secondary
                                    opacity: 0.24
                                }
                                SwitchRow {
                                    width: parent.width
                                    row: rowSlot.rowData
                                    colors: root.colors
                                    onActivated: root.panelModel.activate(rowSlot.rowData.id)
                                }
                            }
                        }
                    }
                }
            }

            Rectangle {
                id: errorBanner
                objectName: "errorBanner"
                visible: root.panelModel.errorVisible
                width: content.innerWidth
                height: errorText.implicitHeight + 20
                radius: 8
                color: root.colors.orangeSurface

                Text {
                    id: errorText
                    x: 10
                    y: 10
                    width: parent.width - 20
                    text: root.panelModel.errorText
                    color: root.colors.primary
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                }
            }
        }
    }

    // A thin indicator while the content is taller than the panel.
    Rectangle {
        visible: scroller.contentHeight > scroller.height
        anchors.right: parent.right
        anchors.rightMargin: 2
        y: scroller.y + scroller.visibleArea.yPosition * scroller.height
        width: 3
        height: scroller.visibleArea.heightRatio * scroller.height
        radius: 1.5
        color: root.colors.secondary
        opacity: 0.5
    }

    // Declared after the content although it sits on top: the keyboard's Tab order follows the
    // order of declaration, and 結束 must come after the switches, not before them.
    Item {
        id: header
        objectName: "header"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        // 11 above and below a 22-high line, fixed so the rows below sit at known positions.
        height: 44

        Symbol {
            id: cup
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            name: "cup.and.saucer"
            color: root.colors.secondary
        }
        Text {
            anchors { left: cup.right; leftMargin: 8; right: quitButton.left; rightMargin: 8 }
            anchors.verticalCenter: parent.verticalCenter
            text: "Zorvik Work Modes"
            color: root.colors.primary
            font.pixelSize: 14
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        TextButton {
            id: quitButton
            objectName: "quitButton"
            anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
            text: "結束"
            color: root.colors.secondary
            focusColor: root.colors.primary
            Accessible.name: "結束 Zorvik"
            onClicked: root.panelModel.quit()
        }
    }
}
