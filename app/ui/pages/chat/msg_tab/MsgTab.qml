import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import "../../../dialogs/chat"
import "../../send/send_tab"

// The message tab: the chats on the left, the conversation with the open one on the right. Aliases,
// texts and file names come from peers and are shown as plain text.
Item {
    id: tab
    // This view's view model, made by its route's factory.
    required property QtObject vm
    // Texts into the open chat count as read only while the person can see it: this tab shown, in a
    // window that is neither minimised nor hidden (the view model adds whether a page covers it).
    readonly property bool shown: tab.visible && Window.visibility !== Window.Minimized
                                  && Window.visibility !== Window.Hidden
    onShownChanged: tab.vm.setShown(shown)
    Component.onCompleted: tab.vm.setShown(shown)

    Connections {
        target: tab.vm
        function onScrollRequested(row) { deviceList.positionViewAtIndex(row, ListView.Beginning) }
        function onClearInput() { input.text = ""; input.forceActiveFocus() }
    }

    Rectangle { anchors.fill: parent; color: AppTheme.background }

    // A tap anywhere closes the bubble menu: the tab itself is no control.
    TapHandler { onTapped: bubble.close() }
    Accessible.ignored: true

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // The chats.
        ColumnLayout {
            id: chatsColumn
            objectName: "chatsColumn"
            // A child layout fills by default: the chats keep their third, the conversation the rest.
            Layout.fillWidth: false
            Layout.preferredWidth: Math.round(tab.width / 3)
            Layout.fillHeight: true
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 64
                Layout.leftMargin: 20
                Layout.rightMargin: 12
                Text {
                    Layout.fillWidth: true
                    text: Tr.t("supplement.msg")
                    textFormat: Text.PlainText
                    font.pixelSize: 22
                    font.weight: Font.Medium
                    color: AppTheme.onSurface
                }
                ToolButton {
                    objectName: "codeButton"
                    Accessible.name: Tr.t("dialogs.qr.device_title")
                    icon.source: Widgets.asset("assets/img/ic_code.png")
                    icon.color: "transparent"
                    onClicked: tab.vm.showCode()
                    FocusMark { radius: Math.min(width, height) / 2 }
                }
                ToolButton {
                    objectName: "refreshButton"
                    Accessible.name: Tr.t("general.refresh")
                    icon.source: Widgets.asset("assets/img/ic_refresh.png")
                    icon.color: "transparent"
                    onClicked: { refreshing.running = true; tab.vm.refresh() }
                    FocusMark { radius: Math.min(width, height) / 2 }
                }
            }
            Rectangle {
                // As wide as the column: a pill sized from its own wrapped text follows itself and
                // ends up cutting the text when the tab is first laid out hidden.
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                Layout.preferredHeight: hint.implicitHeight + 10
                radius: 14
                color: AppTheme.dark ? "#2A2B31" : "#F0F0F5"
                Text {
                    id: hint
                    objectName: "hint"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    // In the middle of the pill however many lines the text takes.
                    anchors.verticalCenter: parent.verticalCenter
                    text: Tr.t("sendTab.help")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: 11
                    color: "#8E8E93"
                }
            }
            BusyIndicator {
                id: refreshing
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredHeight: running ? 32 : 0
                running: false
                visible: running
                Connections {
                    target: tab.vm
                    function onRefreshFinished() { refreshing.running = false }
                }
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Text {
                    objectName: "noChats"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    anchors.centerIn: parent
                    visible: tab.vm.chats.count === 0
                    text: Tr.t("supplement.msg_no_data")
                    textFormat: Text.PlainText
                    color: "#8E8E93"
                }
                ListView {
                    id: deviceList
                    objectName: "deviceList"
                    anchors.fill: parent
                    anchors.topMargin: 8
                    clip: true
                    // A text brings its chat to the top: the tile that the move pushes out below is
                    // given to it instead of a new one being built (a tile is bound to its row only).
                    reuseItems: true
                    model: tab.vm.chats
                    onContentYChanged: bubble.close()
                    // Pulled down past the top: the devices are asked again.
                    onDragEnded: if (contentY < -60) { refreshing.running = true; tab.vm.refresh() }
                    delegate: ChatTile {
                        width: deviceList.width
                        onTapped: { bubble.close(); tab.vm.selectChat(index) }
                        onSecondaryTapped: tab.vm.deleteChat(index)
                    }
                }
            }
        }

        Rectangle {
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            color: AppTheme.dark ? "#33343A" : "#E5E5EA"
        }

        // The conversation.
        Item {
            objectName: "conversation"
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                anchors.fill: parent
                visible: tab.vm.hasSelection
                spacing: 0

                RowLayout {
                    id: conversationHeader
                    Layout.fillWidth: true
                    Layout.preferredHeight: 64
                    Layout.leftMargin: 20
                    Layout.rightMargin: 12
                    Text {
                        objectName: "chatTitle"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignLeft
                        text: tab.vm.selectedAlias
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 18
                        font.weight: Font.Medium
                        color: AppTheme.onSurface
                    }
                    ToolButton {
                        objectName: "moreButton"
                        Accessible.name: Tr.t("general.more")
                        icon.source: Widgets.asset("assets/img/share_more.png")
                        icon.color: "transparent"
                        onClicked: moreMenu.popup()
                        AppMenu {
                            id: moreMenu
                            title: Tr.t("general.more")
                            MenuItem {
                                objectName: "reportItem"
                                text: Tr.t("report_dialog.title")
                                // Pressed by screen readers too: the style gives a menu row no press action.
                                Accessible.onPressAction: clicked()
                                icon.source: Widgets.asset("assets/img/ic_report.png")
                                icon.color: "transparent"
                                onTriggered: tab.vm.report()
                            }
                        }
                        FocusMark { radius: Math.min(width, height) / 2 }
                    }
                }

                ListView {
                    id: messageList
                    objectName: "messageList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    spacing: 8
                    // The newest message is at the bottom; the list grows upwards.
                    verticalLayoutDirection: ListView.BottomToTop
                    model: tab.vm.messages
                    onContentYChanged: bubble.close()
                    delegate: MessageItem {
                        id: message
                        width: messageList.width
                        onOpen: { bubble.close(); tab.vm.openFile(index) }
                        onResend: tab.vm.reSend(index)
                        onMenuRequested: function (x, y) {
                            if (isFile) {
                                bubble.row = index
                                const p = mapToItem(tab, 0, 0)
                                bubble.x = received ? p.x + 15 : tab.width - bubble.width - 15
                                bubble.y = p.y - 35
                                bubble.open()
                            } else {
                                textMenu.row = index
                                textMenu.text = text
                                textMenu.selected = selectedText
                                // Where it was asked for: the pointer, or the middle of the bubble
                                // from the keyboard.
                                textMenu.popup(message, x, y)
                            }
                        }
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    spacing: 4
                    Repeater {
                        model: [{"icon": "assets/img/send_type_file.png", "source": 0, "label": Tr.t("sendTab.picker.file")},
                                {"icon": "assets/img/send_type_folder.png", "source": 1, "label": Tr.t("sendTab.picker.folder")},
                                {"icon": "assets/img/send_type_record.png", "source": 2, "label": Tr.t("added.history")}]
                        delegate: ToolButton {
                            required property var modelData
                            objectName: "pickButton" + modelData.source
                            Accessible.name: modelData.label
                            icon.source: Widgets.asset(modelData.icon)
                            icon.color: "transparent"
                            onClicked: { bubble.close(); tab.vm.pick(modelData.source) }
                            FocusMark { radius: Math.min(width, height) / 2 }
                        }
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    Layout.margins: 12
                    spacing: 8
                    ThemedTextField {
                        id: input
                        objectName: "messageInput"
                        Accessible.name: Tr.t("dialogs.messageInput.title")
                        Layout.fillWidth: true
                        Layout.preferredHeight: 44
                        maximumLength: 2000
                        placeholderText: Tr.t("supplement.dlg_alias_hint")
                        focus: true
                        onPressed: bubble.close()
                        onAccepted: tab.vm.sendMessage(text)
                    }
                    Button {
                        id: sendButton
                        objectName: "sendButton"
                        Layout.preferredHeight: 44
                        leftPadding: 22
                        rightPadding: 22
                        text: Tr.t("sendTab.title")
                        contentItem: Text {
                            text: sendButton.text
                            textFormat: Text.PlainText
                            font.pixelSize: 15
                            font.weight: Font.Medium
                            color: "white"
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        background: Rectangle {
                            implicitWidth: 88
                            radius: height / 2
                            color: sendButton.down ? "#6A6AC4" : (sendButton.hovered ? "#7474D0" : "#7F7FD6")
                        }
                        FocusMark { radius: height / 2 }
                        onClicked: tab.vm.sendMessage(input.text)
                    }
                }
            }

            // What goes with the next text, over the messages under the header: the send selection,
            // picked here or on the send tab, until it is sent or dropped.
            SelectFileLayer {
                objectName: "chatSelection"
                visible: tab.vm.selection.hasSelection
                x: 12
                y: conversationHeader.height
                width: parent.width - 24
                vm: tab.vm.selection
                inMessageTab: true
                compactGrid: true
            }
        }
    }

    // The text menu of a message: Copy and Delete.
    AppMenu {
        id: textMenu
        title: Tr.t("general.more")
        property int row: -1
        property string text
        // The part of the text selected when the menu was asked for.
        property string selected
        MenuItem {
            objectName: "copyItem"
            text: Tr.t("general.copy")
            Accessible.onPressAction: clicked()
            onTriggered: tab.vm.copyText(textMenu.text, textMenu.selected)
        }
        MenuItem {
            objectName: "deleteItem"
            text: Tr.t("general.delete")
            Accessible.onPressAction: clicked()
            onTriggered: tab.vm.deleteMessage(textMenu.row)
        }
    }

    // The bubble menu beside a file message.
    Popup {
        id: bubble
        property int row: -1
        padding: 0
        background: null
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        // Opened from the keyboard too (the menu key on a file): the keys go on to its Delete.
        focus: true
        BubbleMenu {
            onDeleteTapped: { bubble.close(); tab.vm.deleteMessage(bubble.row) }
        }
    }
}
