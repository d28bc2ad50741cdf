import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The send tab: step 1 chooses what to send (picker tiles, or the selection panel), step 2 the device.
Item {
    id: tab
    required property QtObject vm
    // The window's width decides the grid and the tiles, not the tab's.
    readonly property bool wide: Window.width >= 800
    readonly property color cardColor: AppTheme.dark ? "#2A2A30" : "white"
    readonly property color textColor: AppTheme.onSurface

    Component.onCompleted: Qt.callLater(tab.vm.firstFrame)

    Flickable {
        id: scroller
        objectName: "sendTabScroller"
        anchors.fill: parent
        contentHeight: body.implicitHeight + body.y + (tab.wide ? 30 : 76)
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: body
            x: Math.max(10, (scroller.width - width) / 2)
            y: tab.wide ? 30 : 0
            width: Math.min(600, scroller.width - 20)
            spacing: 14

            Label {
                text: Tr.t("sendTab.step1")
                font.pixelSize: 16
                font.bold: true
            }

            // Nothing selected: one tile per source. Built only while shown: a hand-over of files
            // opens the tab with a selection, and the tiles (controls, pictures) would stay unseen.
            Loader {
                objectName: "pickerTiles"
                visible: !tab.vm.hasSelection
                active: !tab.vm.hasSelection
                sourceComponent: Row {
                    spacing: 12
                    Repeater {
                        model: tab.vm.pickerOptions
                        delegate: ItemDelegate {
                            required property var modelData
                            objectName: "pickerTile" + modelData.source
                            width: tab.wide ? 110 : 100
                            height: 90
                            // Read by screen readers and reached by Tab; the tile draws its own label.
                            text: Tr.t(modelData.label)
                            focusPolicy: Qt.StrongFocus
                            // A row of a list to screen readers unless it says that a press picks.
                            Accessible.onPressAction: clicked()
                            FocusMark {}
                            background: Rectangle { radius: 10; color: tab.cardColor }
                            contentItem: Column {
                                spacing: 8
                                topPadding: 12
                                Image {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    width: 34
                                    height: 34
                                    sourceSize: Qt.size(68, 68)
                                    source: modelData.icon
                                }
                                Label {
                                    width: parent.width
                                    horizontalAlignment: Text.AlignHCenter
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    text: Tr.t(modelData.label)
                                }
                            }
                            onClicked: tab.vm.pick(modelData.source)
                        }
                    }
                }
            }

            SelectFileLayer {
                visible: tab.vm.hasSelection
                Layout.fillWidth: true
                vm: tab.vm
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 10
                spacing: 6
                Label {
                    text: Tr.t("sendTab.step2")
                    font.pixelSize: 16
                    font.bold: true
                }
                ToolButton {
                    objectName: "helpButton"
                    Accessible.name: Tr.t("general.help")
                    icon.source: "qrc:/kestrow/img/ic_help_small.svg"
                    icon.color: "transparent"
                    icon.width: 18
                    icon.height: 18
                    onClicked: tab.vm.openHelp()
                    FocusMark { radius: Math.min(width, height) / 2 }
                }
                Item { Layout.fillWidth: true }
                ScanButton {
                    objectName: "scanButton"
                    vm: tab.vm
                }
                ToolButton {
                    id: moreButton
                    objectName: "moreButton"
                    Accessible.name: Tr.t("general.more")
                    text: "\u22EE"
                    font.pixelSize: 20
                    onClicked: moreMenu.open()
                    AppMenu {
                        id: moreMenu
                        title: Tr.t("general.more")
                        y: moreButton.height
                        width: Tr.language.startsWith("zh") ? 130 : 172
                        MenuItem {
                            objectName: "qrCodeItem"
                            text: Tr.t("find_device_help.send_qr_code")
                            // Pressed by screen readers too: the style gives a menu row no press action.
                            Accessible.onPressAction: clicked()
                            onTriggered: {
                                Analytics.click("二维码发送", "发送页")
                                tab.vm.pushQrCode()
                            }
                        }
                        MenuItem {
                            objectName: "passwordCodeItem"
                            text: Tr.t("find_device_help.send_password")
                            Accessible.onPressAction: clicked()
                            onTriggered: {
                                Analytics.click("口令码发送", "发送页")
                                tab.vm.pushPasswordCode()
                            }
                        }
                    }
                    FocusMark { radius: Math.min(width, height) / 2 }
                }
            }

            // The devices found, or the help when there is none and no scan is running.
            ColumnLayout {
                objectName: "deviceArea"
                visible: tab.vm.showDeviceArea
                Layout.fillWidth: true
                spacing: 16

                GridLayout {
                    id: deviceGrid
                    objectName: "deviceGrid"
                    Layout.fillWidth: true
                    columns: tab.wide ? 4 : 3
                    rowSpacing: 15
                    columnSpacing: 20
                    Repeater {
                        model: tab.vm.devices
                        // A list model: a device added or removed adds or removes its own tile only.
                        delegate: DeviceListTile {
                            required property int index
                            required property string tileName
                            required property string tileModel
                            required property string tileIcon
                            required property string tileAddress
                            required property string tileFullName
                            objectName: "deviceTile" + index
                            Layout.preferredWidth: (body.width - (deviceGrid.columns - 1) * 20) / deviceGrid.columns
                            Layout.preferredHeight: 130
                            name: tileName
                            fullName: tileFullName
                            model: tileModel
                            address: tileAddress
                            iconSource: tileIcon
                            cardColor: tab.cardColor
                            onTapped: tab.vm.tapDevice(index)
                        }
                    }
                }

                // One line of two texts (Tr.line): the question in grey and its answer as a link.
                // Set as one text, it reads in the order of its words, an English phrase the
                // language lacks included, and the mirrored page only moves the line as a whole.
                Label {
                    objectName: "helpLine"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.maximumWidth: body.width
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.StyledText
                    color: "#939393"
                    linkColor: AppTheme.primary
                    // A word space between the question and its link, which the texts do not carry.
                    // The link is made only while the line shows: Qt tells screen readers that a
                    // text's links are shown, at the window's top, even while the text is hidden.
                    text: Tr.line(Widgets.escaped(Tr.t("find_device_help.title")) + " "
                          + (visible ? "<a href=\"help\">" + Widgets.escaped(Tr.t("find_device_help.help_link")) + "</a>"
                                     : Widgets.escaped(Tr.t("find_device_help.help_link"))))
                    onLinkActivated: follow()
                    HoverHandler { cursorShape: parent.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor }
                    function follow() {
                        Analytics.click("点我帮你找", "发送页")
                        tab.vm.openHelp()
                    }
                    // Reached by Tab and followed by Enter or Space; read out as its words, without
                    // the markup.
                    activeFocusOnTab: true
                    Keys.onSpacePressed: follow()
                    Keys.onReturnPressed: follow()
                    Accessible.role: Accessible.Link
                    Accessible.name: Widgets.plainText(text)
                    Accessible.onPressAction: follow()
                    FocusMark { radius: 4 }
                }
            }

            FindDeviceSteps {
                objectName: "emptyState"
                visible: !tab.vm.showDeviceArea
                Layout.alignment: Qt.AlignHCenter
                onShareApp: {
                    Analytics.click("分享应用", "发送页")
                    tab.vm.shareApp()
                }
                onQrCode: {
                    Analytics.click("缺省页二维码发送", "发送页")
                    tab.vm.pushQrCode()
                }
                onPasswordCode: {
                    Analytics.click("缺省页口令码发送", "发送页")
                    tab.vm.pushPasswordCode()
                }
            }
        }
    }
}
