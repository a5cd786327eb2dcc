// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Zorvik.Panel

// The panel under the tray icon. It only lays out what panelModel says and calls it back; every rule
// (texts, on-states, enabling, which details are open) lives in the model. Rows are objects that
// live as long as the panel, so a refresh never rebuilds an item under the keyboard focus or an open
// menu.
//
// Sizes are design points and one point is one logical pixel, hence pixelSize rather than
// pointSize, which on X11 would grow every text by a third.
Rectangle {
    id: root

    required property QtObject panelModel
    property bool dark: false
    // The picker whose menu is open, else null. QuickPanel lets Escape through to close it.
    property QtObject openPicker: null
    property Item openPickerButton: null
    readonly property bool menuOpen: openPicker !== null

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

    // The height the panel wants; the window caps it and the scrolling area gives way, the feed
    // keeps its height.
    readonly property real naturalHeight: header.height + separator.height + content.implicitHeight
                                          + feedArea.height

    function openMenu(picker, button) {
        openPickerButton = button
        openPicker = picker
        menu.current = Math.max(0, picker.currentIndex)
        menu.forceActiveFocus()
    }
    function closeMenu() {
        const button = openPickerButton
        openPicker = null
        openPickerButton = null
        if (button)
            button.forceActiveFocus()
    }
    function chooseInMenu(index) {
        const picker = openPicker
        closeMenu()
        panelModel.choose(picker.picker, index)
    }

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
        anchors { left: parent.left; right: parent.right; top: separator.bottom; bottom: feedArea.top }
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

            // What an earlier run left in place, until the user puts it back or clears the record.
            Rectangle {
                id: recoveryBlock
                objectName: "recoveryBlock"
                visible: root.panelModel.recoveryVisible
                width: content.innerWidth
                height: recoveryColumn.implicitHeight + 20
                radius: 8
                color: root.colors.orangeSurface

                Accessible.role: Accessible.AlertMessage
                Accessible.name: root.panelModel.recoveryTitle + "\n" + root.panelModel.recoveryText

                Column {
                    id: recoveryColumn
                    x: 10; y: 10
                    width: parent.width - 20
                    spacing: 6
                    Text {
                        objectName: "recoveryTitle"
                        width: parent.width
                        text: root.panelModel.recoveryTitle
                        color: root.colors.primary
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        wrapMode: Text.Wrap
                    }
                    Text {
                        objectName: "recoveryText"
                        width: parent.width
                        text: root.panelModel.recoveryText
                        color: root.colors.primary
                        font.pixelSize: 11
                        wrapMode: Text.Wrap
                    }
                    BorderedButton {
                        objectName: "recoveryButton"
                        text: root.panelModel.recoveryButton
                        tint: root.colors.secondary
                        textColor: root.colors.primary
                        focusColor: root.colors.primary
                        onClicked: root.panelModel.trigger(root.panelModel.actions.resolvePendingRecovery)
                    }
                }
            }

            Section {
                objectName: "workModes"
                width: content.innerWidth
                title: qsTr("工作模式")
                colors: root.colors

                SwitchRow {
                    width: parent.width
                    row: root.panelModel.cafeRow
                    colors: root.colors
                    panelModel: root.panelModel
                }
                Item {
                    width: parent.width
                    visible: root.panelModel.cafeRetryVisible
                    height: retry.height + 7
                    BorderedButton {
                        id: retry
                        objectName: "cafeRetry"
                        x: 35
                        text: qsTr("重試還原咖啡廳模式")
                        tint: root.colors.secondary
                        textColor: root.colors.primary
                        focusColor: root.colors.primary
                        onClicked: root.panelModel.trigger(root.panelModel.actions.retryCafeRecovery)
                    }
                }
                DetailsBlock {
                    objectName: "details-cafe"
                    visible: root.panelModel.cafeRow.expanded
                    colors: root.colors
                    Column {
                        width: parent.width
                        enabled: root.panelModel.cafeDetailsEnabled
                        opacity: enabled ? 1 : 0.6
                        spacing: 0
                        Text { text: qsTr("下次啟動時使用"); color: root.colors.secondary; font.pixelSize: 11 }
                        Repeater {
                            // A constant list of row objects: never rebuilt.
                            model: root.panelModel.cafeOptions
                            delegate: OptionToggle {
                                required property QtObject modelData
                                row: modelData
                                colors: root.colors
                                panelModel: root.panelModel
                                section: qsTr("咖啡廳模式")
                            }
                        }
                        PickerLine {
                            title: qsTr("時間")
                            picker: root.panelModel.cafeMinutesPicker
                        }
                        PickerLine {
                            title: qsTr("外觀")
                            picker: root.panelModel.cafeAppearancePicker
                        }
                    }
                }
                Caption {
                    visible: root.panelModel.cafeRow.expanded && !root.panelModel.cafeDetailsEnabled
                    text: qsTr("請先結束並還原咖啡廳模式，再修改設定")
                }
                RowDivider { colors: root.colors }
                SwitchRow {
                    width: parent.width
                    row: root.panelModel.privacyRow
                    colors: root.colors
                    panelModel: root.panelModel
                }
                DetailsBlock {
                    objectName: "details-privacy"
                    visible: root.panelModel.privacyRow.expanded
                    colors: root.colors
                    Column {
                        width: parent.width
                        spacing: 6
                        Text {
                            width: parent.width; wrapMode: Text.Wrap
                            text: root.panelModel.lockDetail
                            color: root.colors.secondary; font.pixelSize: 11
                        }
                        Text {
                            width: parent.width; wrapMode: Text.Wrap
                            text: qsTr("回來解鎖後，按「我回來了」即可恢復原本設定")
                            color: root.colors.secondary; font.pixelSize: 11
                        }
                    }
                }
                RowDivider { colors: root.colors }
                SwitchRow {
                    width: parent.width
                    row: root.panelModel.presentRow
                    colors: root.colors
                    panelModel: root.panelModel
                }
                DetailsBlock {
                    objectName: "details-present"
                    visible: root.panelModel.presentRow.expanded
                    colors: root.colors
                    PickerLine {
                        enabled: root.panelModel.presentationDetailsEnabled
                        title: qsTr("簡報外觀")
                        picker: root.panelModel.presentationAppearancePicker
                    }
                }
                Caption {
                    visible: root.panelModel.presentRow.expanded && !root.panelModel.presentationDetailsEnabled
                    text: qsTr("請先結束簡報模式，再修改外觀設定")
                }
            }

            Section {
                objectName: "quickSwitches"
                width: content.innerWidth
                title: qsTr("快速切換")
                colors: root.colors

                SwitchRow { width: parent.width; row: root.panelModel.screenRow; colors: root.colors; panelModel: root.panelModel }
                RowDivider { colors: root.colors }
                SwitchRow { width: parent.width; row: root.panelModel.workingRow; colors: root.colors; panelModel: root.panelModel }
                RowDivider { colors: root.colors }
                SwitchRow { width: parent.width; row: root.panelModel.desktopRow; colors: root.colors; panelModel: root.panelModel }
                RowDivider { colors: root.colors }
                SwitchRow { width: parent.width; row: root.panelModel.appearanceRow; colors: root.colors; panelModel: root.panelModel }
                DetailsBlock {
                    objectName: "details-appearance"
                    visible: root.panelModel.appearanceRow.expanded
                    colors: root.colors
                    Row {
                        spacing: 8
                        BorderedButton {
                            objectName: "appearanceLight"; text: qsTr("淺色")
                            tint: root.colors.secondary; textColor: root.colors.primary; focusColor: root.colors.primary
                            onClicked: root.panelModel.trigger(root.panelModel.actions.requestLightAppearance)
                        }
                        BorderedButton {
                            objectName: "appearanceDark"; text: qsTr("深色")
                            tint: root.colors.secondary; textColor: root.colors.primary; focusColor: root.colors.primary
                            onClicked: root.panelModel.trigger(root.panelModel.actions.requestDarkAppearance)
                        }
                        BorderedButton {
                            objectName: "appearanceRestore"; text: qsTr("還原")
                            visible: root.panelModel.appearanceRestoreVisible
                            tint: root.colors.secondary; textColor: root.colors.primary; focusColor: root.colors.primary
                            onClicked: root.panelModel.trigger(root.panelModel.actions.restoreAppearance)
                        }
                    }
                }
                RowDivider { colors: root.colors }
                SwitchRow { width: parent.width; row: root.panelModel.headphoneRow; colors: root.colors; panelModel: root.panelModel }
                Banner {
                    objectName: "headphoneBanner"
                    visible: root.panelModel.headphoneBanner.length > 0
                    width: parent.width
                    radius: 7
                    horizontalPadding: 9
                    verticalPadding: 6
                    colors: root.colors
                    text: root.panelModel.headphoneBanner
                }
                DetailsBlock {
                    objectName: "details-headphones"
                    visible: root.panelModel.headphoneRow.expanded
                    colors: root.colors
                    Column {
                        width: parent.width
                        spacing: 6
                        Picker {
                            objectName: "picker-headphone"
                            width: Math.min(parent.width, 220)
                            picker: root.panelModel.headphonePicker
                            colors: root.colors
                            onOpenRequested: root.openMenu(picker, this)
                        }
                        Text {
                            width: parent.width; wrapMode: Text.Wrap
                            text: root.panelModel.headphoneCaption
                            color: root.colors.secondary; font.pixelSize: 11
                        }
                        BorderedButton {
                            objectName: "headphoneRefresh"; text: qsTr("重新讀取狀態")
                            enabled: root.panelModel.headphoneRefreshEnabled
                            tint: root.colors.secondary; textColor: root.colors.primary; focusColor: root.colors.primary
                            onClicked: root.panelModel.trigger(root.panelModel.actions.refreshExternal)
                        }
                    }
                }
            }

            Banner {
                id: errorBanner
                objectName: "errorBanner"
                visible: root.panelModel.errorVisible
                width: content.innerWidth
                radius: 8
                colors: root.colors
                text: root.panelModel.errorText
            }

            Section {
                objectName: "preferences"
                width: content.innerWidth
                title: qsTr("偏好設定")
                colors: root.colors

                Item {
                    width: parent.width
                    visible: root.panelModel.loginLine !== "toggle"
                    height: loginText.implicitHeight + 12
                    Text {
                        id: loginText
                        objectName: "loginStatus"
                        x: 7; y: 6
                        width: parent.width - 14 - (cancel.visible ? cancel.width + 6 : 0)
                        text: root.panelModel.loginStatusText
                        color: root.colors.primary
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        wrapMode: Text.Wrap
                    }
                    TextButton {
                        id: cancel
                        objectName: "loginCancel"
                        visible: root.panelModel.loginLine === "approval"
                        anchors { right: parent.right; rightMargin: 7; verticalCenter: loginText.verticalCenter }
                        text: qsTr("取消")
                        font.pixelSize: 12
                        color: root.colors.controlOrange
                        focusColor: root.colors.primary
                        onClicked: root.panelModel.trigger(root.panelModel.actions.disableLaunchAtLogin)
                    }
                }
                Item {
                    width: parent.width
                    visible: root.panelModel.loginLine === "toggle"
                    height: loginToggle.implicitHeight
                    OptionToggle {
                        id: loginToggle
                        x: 7
                        width: parent.width - 14
                        row: root.panelModel.loginOption
                        colors: root.colors
                        panelModel: root.panelModel
                    }
                }
                Item {
                    width: parent.width
                    visible: root.panelModel.loginRequestVisible
                    height: loginRequest.height + 6
                    BorderedButton {
                        id: loginRequest
                        objectName: "loginRequest"
                        x: 7
                        prominent: true
                        text: root.panelModel.loginRequestTitle
                        tint: root.colors.controlOrange
                        focusColor: root.colors.primary
                        accessibleHint: root.panelModel.loginRegisterHint
                        onClicked: root.panelModel.trigger(root.panelModel.actions.requestLaunchAtLogin)
                    }
                }
                Item {
                    width: parent.width
                    visible: root.panelModel.loginRegistering
                    height: 18
                    Busy {
                        x: 7
                        width: 14; height: 14
                        color: root.colors.secondary
                        Accessible.role: Accessible.ProgressBar
                        Accessible.name: root.panelModel.loginRegisteringLabel
                    }
                }
                Item {
                    width: parent.width
                    visible: root.panelModel.loginSettingsVisible
                    height: loginSettings.height + 6
                    BorderedButton {
                        id: loginSettings
                        objectName: "loginSettings"
                        x: 7
                        text: qsTr("開啟登入項目設定")
                        tint: root.colors.secondary; textColor: root.colors.primary; focusColor: root.colors.primary
                        onClicked: root.panelModel.trigger(root.panelModel.actions.openLoginItemSettings)
                    }
                }
                Text {
                    objectName: "loginCaption"
                    visible: text.length > 0
                    x: 7
                    width: parent.width - 14
                    bottomPadding: 5
                    text: root.panelModel.loginCaption
                    color: root.colors.secondary
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    // The feed: below the scrolling area, at its natural height.
    Rectangle {
        id: feedArea
        objectName: "feed"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        visible: root.panelModel.feed.count > 0
        height: visible ? feedSection.implicitHeight + 6 + 9 : 0
        color: root.colors.background

        Section {
            id: feedSection
            x: 12; y: 6
            width: parent.width - 24
            title: "Oddlark"
            colors: root.colors

            Repeater {
                // A list model keyed by entry id: an entry's row stays while its mark changes.
                model: root.panelModel.feed
                delegate: Column {
                    id: feedRow
                    required property string entryId
                    required property string title
                    required property bool isNew
                    required property string accessibleName
                    required property bool isLast
                    width: feedSection.width - 10

                    Item {
                        objectName: "feedItem-" + feedRow.entryId
                        width: parent.width
                        height: feedTitle.implicitHeight + 12
                        activeFocusOnTab: true
                        Accessible.role: Accessible.Button
                        Accessible.name: feedRow.accessibleName
                        Accessible.description: qsTr("在預設瀏覽器開啟")
                        Accessible.onPressAction: root.panelModel.openFeedItem(feedRow.entryId)
                        Keys.onSpacePressed: root.panelModel.openFeedItem(feedRow.entryId)
                        Keys.onReturnPressed: root.panelModel.openFeedItem(feedRow.entryId)
                        Keys.onEnterPressed: root.panelModel.openFeedItem(feedRow.entryId)

                        Rectangle {
                            objectName: "newDot"
                            visible: feedRow.isNew
                            x: 7
                            anchors.verticalCenter: parent.verticalCenter
                            width: 6; height: 6; radius: 3
                            color: root.colors.controlOrange
                        }
                        Text {
                            id: feedTitle
                            x: feedRow.isNew ? 7 + 6 + 8 : 7
                            y: 6
                            width: parent.width - x - 7
                            text: feedRow.title
                            color: root.colors.primary
                            font.pixelSize: 12
                            font.weight: Font.Medium
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                        Rectangle {
                            objectName: "focusRing"
                            anchors.fill: parent
                            radius: 6
                            color: "transparent"
                            border.width: 2
                            border.color: root.colors.primary
                            visible: parent.activeFocus
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: root.panelModel.openFeedItem(feedRow.entryId)
                        }
                    }
                    RowDivider { visible: !feedRow.isLast; colors: root.colors }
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
    // order of declaration, and 結束 must come after the rows, not before them.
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
            name: "cup.and.saucer.fill"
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
            text: qsTr("結束")
            color: root.colors.secondary
            focusColor: root.colors.primary
            Accessible.name: qsTr("結束 Zorvik")
            onClicked: root.panelModel.quit()
        }
    }

    // The open menu of a picker, above everything; a click outside or Escape closes it.
    MouseArea {
        anchors.fill: parent
        visible: root.menuOpen
        onClicked: root.closeMenu()
    }
    Rectangle {
        id: menu
        objectName: "menu"
        property int current: 0
        readonly property point origin: root.openPickerButton
                                        ? root.openPickerButton.mapToItem(root, 0, root.openPickerButton.height + 2)
                                        : Qt.point(0, 0)
        visible: root.menuOpen
        x: Math.min(origin.x, root.width - width - 4)
        y: Math.min(origin.y, root.height - height - 4)
        width: Math.max(root.openPickerButton ? root.openPickerButton.width : 120, menuItems.implicitWidth)
        height: menuItems.implicitHeight + 8
        radius: 7
        color: root.colors.surface
        border.width: 1
        border.color: Qt.rgba(root.colors.secondary.r, root.colors.secondary.g, root.colors.secondary.b, 0.5)
        Accessible.role: Accessible.PopupMenu

        Keys.onUpPressed: current = Math.max(0, current - 1)
        Keys.onDownPressed: current = Math.min((root.openPicker ? root.openPicker.count : 1) - 1, current + 1)
        Keys.onEscapePressed: root.closeMenu()
        Keys.onReturnPressed: root.chooseInMenu(current)
        Keys.onEnterPressed: root.chooseInMenu(current)
        Keys.onSpacePressed: root.chooseInMenu(current)
        Keys.onTabPressed: root.closeMenu()

        Column {
            id: menuItems
            x: 4; y: 4
            Repeater {
                // A count, not the list: a refresh while the menu is open keeps its items.
                model: root.openPicker ? root.openPicker.count : 0
                delegate: Rectangle {
                    id: menuItem
                    required property int index
                    objectName: "menuItem-" + index
                    width: Math.max(menu.width - 8, itemText.implicitWidth + 20)
                    height: 24
                    radius: 5
                    color: menu.current === index ? root.colors.controlOrange : "transparent"
                    Accessible.role: Accessible.MenuItem
                    Accessible.name: itemText.text
                    Text {
                        id: itemText
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.openPicker ? root.openPicker.options[menuItem.index] : ""
                        color: menu.current === menuItem.index ? "white" : root.colors.primary
                        font.pixelSize: 12
                    }
                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        onEntered: menu.current = menuItem.index
                        onClicked: root.chooseInMenu(menuItem.index)
                    }
                }
            }
        }
    }

    // The scrolling area follows the keyboard focus.
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            const item = root.Window.activeFocusItem
            if (!item || root.menuOpen)
                return
            const top = item.mapToItem(content, 0, 0).y
            if (!content.contains(item.mapToItem(content, 1, 1)))
                return
            if (top < scroller.contentY)
                scroller.contentY = Math.max(0, top - 8)
            else if (top + item.height > scroller.contentY + scroller.height)
                scroller.contentY = Math.min(scroller.contentHeight - scroller.height, top + item.height - scroller.height + 8)
        }
    }

    // A small spinning arc; it turns only while shown.
    component Busy: Item {
        id: busy
        property color color: "gray"
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: "transparent"
            border.width: 2
            border.color: Qt.rgba(busy.color.r, busy.color.g, busy.color.b, 0.3)
        }
        Rectangle {
            width: 4; height: 4; radius: 2
            x: busy.width / 2 - 2
            color: busy.color
        }
        RotationAnimator on rotation {
            running: busy.visible
            from: 0; to: 360; duration: 900
            loops: Animation.Infinite
        }
    }

    component Caption: Text {
        x: 13
        width: parent ? parent.width - 13 : 0
        bottomPadding: 8
        color: root.colors.secondary
        font.pixelSize: 11
        wrapMode: Text.Wrap
    }

    component PickerLine: Item {
        id: line
        property string title
        property QtObject picker
        width: parent ? parent.width : 0
        height: 30
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: line.title
            color: line.title === qsTr("簡報外觀") ? root.colors.secondary : root.colors.primary
            font.pixelSize: 12
        }
        Picker {
            objectName: "picker-" + line.picker.picker
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            picker: line.picker
            colors: root.colors
            onOpenRequested: root.openMenu(line.picker, this)
        }
    }
}
