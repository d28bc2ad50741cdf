import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Layouts

// One message: its time label when it has one, then the bubble: received ones on the left in white,
// ones written here on the right, tinted, with the failure button when they were not delivered.
Item {
    id: item
    required property int index
    required property string text
    required property bool isFile
    required property bool received
    required property bool failed
    required property string fileName
    required property string fileKind
    required property url fileUrl
    required property string typeIcon
    required property string timeLabel
    // The part of a text the person selected; empty when none is.
    readonly property string selectedText: messageText.selectedText
    signal open()
    signal resend()
    // Where the menu of the message opens, in the message's own coordinates.
    signal menuRequested(real x, real y)

    objectName: "message" + index
    height: column.implicitHeight

    Column {
        id: column
        width: parent.width
        spacing: 6

        Text {
            objectName: "timeLabel"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            width: parent.width
            visible: item.timeLabel !== ""
            text: item.timeLabel
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 11
            color: "#8E8E93"
        }

        Item {
            width: parent.width
            height: bubble.height

            AssetImage {
                objectName: "failButton"
                visible: item.failed
                anchors.right: bubble.left
                anchors.rightMargin: 6
                anchors.verticalCenter: bubble.verticalCenter
                width: 20
                height: 20
                smooth: true
                asset: "assets/img/ic_fail_red.png"
                TapHandler { onTapped: item.resend() }
                activeFocusOnTab: visible
                Keys.onSpacePressed: item.resend()
                Keys.onReturnPressed: item.resend()
                Accessible.role: Accessible.Button
                Accessible.name: Tr.t("supplement.send_again")
                Accessible.onPressAction: item.resend()
                FocusMark { radius: 10 }
            }

            Rectangle {
                id: bubble
                readonly property real maxWidth: item.width - 16 - 86
                // Anchored, not placed: a mirrored layout puts received messages on the right.
                anchors.left: item.received ? parent.left : undefined
                anchors.right: item.received ? undefined : parent.right
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                width: item.isFile && item.fileKind !== "other" ? 190
                       : Math.min(maxWidth, content.implicitWidth + 24)
                height: item.isFile && item.fileKind !== "other" ? 254 : content.implicitHeight + 20
                radius: 10
                color: item.fileKind === "video" ? "#222228"
                       : item.received ? (AppTheme.dark ? "#2A2B31" : "white") : "#DCDCF7"
                clip: true
                // Tab reaches every message, and the menu key (or Shift+F10) opens its menu as a
                // right click does. A file is also a button that opens it: Enter or Space.
                activeFocusOnTab: true
                Keys.onSpacePressed: if (item.isFile) item.open()
                Keys.onReturnPressed: if (item.isFile) item.open()
                Keys.onMenuPressed: bubble.requestMenu(width / 2, height / 2)
                Keys.onPressed: function (event) {
                    if (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)) {
                        bubble.requestMenu(width / 2, height / 2)
                        event.accepted = true
                    }
                }
                function requestMenu(x, y) {
                    const at = bubble.mapToItem(item, x, y)
                    item.menuRequested(at.x, at.y)
                }
                Accessible.role: item.isFile ? Accessible.Button : Accessible.StaticText
                Accessible.name: item.isFile ? item.fileName : item.text
                Accessible.onPressAction: if (item.isFile) item.open()

                Image {
                    anchors.fill: parent
                    visible: item.fileKind === "image"
                    source: item.fileKind === "image" ? item.fileUrl : ""
                    sourceSize.width: 380
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                }
                AssetImage {
                    anchors.centerIn: parent
                    visible: item.fileKind === "video"
                    width: 40
                    height: 40
                    smooth: true
                    asset: "assets/img/ic_play.png"
                }
                Text {
                    visible: item.fileKind === "video"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 8
                    text: item.fileName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: "white"
                    font.pixelSize: 12
                }

                RowLayout {
                    id: content
                    visible: !item.isFile || item.fileKind === "other"
                    x: 12
                    y: 10
                    width: bubble.width - 24
                    spacing: 8
                    AssetImage {
                        visible: item.isFile
                        Layout.preferredWidth: 32
                        Layout.preferredHeight: 32
                        smooth: true
                        asset: item.typeIcon
                    }
                    TextEdit {
                        id: messageText
                        objectName: "messageText"
                        Layout.fillWidth: true
                        Layout.maximumWidth: bubble.maxWidth - 24 - (item.isFile ? 40 : 0)
                        text: item.isFile ? item.fileName : item.text
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: !item.isFile
                        wrapMode: TextEdit.Wrap
                        font.pixelSize: 14
                        color: item.received && !AppTheme.dark ? "#1C1C1E" : (item.received ? "#EDEDF2" : "#1C1C1E")
                    }
                }

                TapHandler {
                    enabled: item.isFile
                    onTapped: item.open()
                }
                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: function (point) { bubble.requestMenu(point.position.x, point.position.y) }
                }
                // Inside the bubble, which clips what lies outside it.
                FocusMark { anchors.margins: 1; radius: 10 }
            }
        }
    }
}
