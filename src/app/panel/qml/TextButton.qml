import QtQuick

// A flat text button: the label alone, dimmed while pressed.
Text {
    id: button

    signal clicked()

    font.pixelSize: 13
    opacity: area.pressed ? 0.6 : 1
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.onPressAction: button.clicked()
    Keys.onSpacePressed: button.clicked()
    Keys.onReturnPressed: button.clicked()

    MouseArea {
        id: area
        anchors.fill: parent
        anchors.margins: -4
        onClicked: button.clicked()
    }
}
