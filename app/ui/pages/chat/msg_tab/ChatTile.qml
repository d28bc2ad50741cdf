import QtQuick
import Kestrow
import QtQuick.Layouts

// One chat of the device list: the device's icon with the unread badge, the alias, whether it is
// online and the newest message. A right click asks to delete the chat.
Item {
    id: tile
    required property int index
    required property string alias
    required property bool online
    required property string preview
    required property string icon
    required property string modelLabel
    required property string badgeText
    required property int badgeWidth
    required property bool selected
    signal tapped()
    signal secondaryTapped()

    objectName: "chatTile" + index
    height: 86

    // A button for keyboards and screen readers: Tab reaches it, Enter or Space open the chat, Delete
    // asks to delete it as a right click does.
    activeFocusOnTab: true
    Keys.onSpacePressed: tile.tapped()
    Keys.onReturnPressed: tile.tapped()
    Keys.onDeletePressed: tile.secondaryTapped()
    Accessible.role: Accessible.Button
    Accessible.name: tile.alias
    // Whether the device is online, as the tile shows it over the last message.
    Accessible.description: status.text + (tile.preview !== "" ? "\n" + tile.preview : "")
    Accessible.onPressAction: tile.tapped()

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        radius: 10
        color: tile.selected ? (AppTheme.dark ? "#33343A" : "#E8E8F6") : "transparent"
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        spacing: 12

        Rectangle {
            Layout.preferredWidth: 58
            Layout.preferredHeight: 58
            radius: 12
            color: "white"
            Column {
                anchors.centerIn: parent
                AssetImage {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 34
                    height: tile.modelLabel === "" ? 34 : 26
                    smooth: true
                    asset: tile.icon
                    visible: tile.icon !== ""
                }
                Text {
                    width: 54
                    visible: tile.modelLabel !== ""
                    text: tile.modelLabel
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: 9
                    color: "#646C7C"
                }
            }
            Rectangle {
                objectName: "badge"
                visible: tile.badgeText !== ""
                // On the icon's far corner, which a mirrored layout moves to the other side.
                anchors.right: parent.right
                anchors.rightMargin: 4 - width / 2
                anchors.top: parent.top
                anchors.topMargin: -6
                width: tile.badgeWidth
                height: 20
                radius: 10
                color: "#EA4349"
                Text {
                    objectName: "badgeText"
                    anchors.centerIn: parent
                    text: tile.badgeText
                    color: "white"
                    font.pixelSize: 11
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                objectName: "alias"
                Layout.fillWidth: true
                // Peers' names and texts in any script start at the same edge as the rest of the row.
                horizontalAlignment: Text.AlignLeft
                text: tile.alias
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 15
                font.weight: Font.Medium
                color: AppTheme.onSurface
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    id: status
                    objectName: "status"
                    text: tile.online ? Tr.t("supplement.device_online") : Tr.t("supplement.device_offline")
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: tile.online ? "#34A853" : "#8E8E93"
                }
                Text {
                    objectName: "preview"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignLeft
                    text: tile.preview
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 12
                    color: "#8E8E93"
                }
            }
        }
    }

    TapHandler { onTapped: tile.tapped() }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: tile.secondaryTapped()
    }

    FocusMark { anchors.margins: 2; radius: 10 }
}
