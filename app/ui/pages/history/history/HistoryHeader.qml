import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Layouts

// The one tab over the history list, drawn as selected; a tap changes nothing.
Column {
    id: header
    spacing: 0

    Item {
        width: parent.width
        height: 48
        Column {
            id: receiveTab
            anchors.left: parent.left
            anchors.leftMargin: 24
            anchors.bottom: parent.bottom
            spacing: 8
            Row {
                spacing: 6
                AssetImage {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20
                    height: 20
                    asset: "assets/img/history_receive_purple.png"
                    smooth: true
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: Tr.t("supplement.receive_record")
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    textFormat: Text.PlainText
                    font.pixelSize: 15
                    font.weight: Font.Medium
                    color: "#7F7FD6"
                }
            }
            Rectangle {
                width: parent.width
                height: 3
                radius: 1.5
                color: "#7F7FD6"
            }
        }
    }
    Rectangle {
        width: parent.width
        height: 1
        color: AppTheme.dark ? "#33343A" : "#ECECF2"
    }
}
