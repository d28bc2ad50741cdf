import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// One device of the send page: its picture, name and address. Names come from peers: plain text.
Rectangle {
    id: tile
    property string name
    property string ip
    property string deviceType: "desktop"

    implicitWidth: 240
    implicitHeight: 84
    radius: 12
    color: AppTheme.colors.surfaceContainerLow
    border.color: AppTheme.colors.outlineVariant

    RowLayout {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 12
        Image {
            Layout.preferredWidth: 44
            Layout.preferredHeight: 44
            sourceSize: Qt.size(88, 88)
            source: tile.deviceType === "mobile" ? "qrc:/kestrow/img/ic_type_phone_big.svg"
                                                 : "qrc:/kestrow/img/ic_type_pc_big.svg"
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: tile.name
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                elide: Text.ElideRight
                font.pixelSize: 16
                font.bold: true
                FullTextTip {}
            }
            Label {
                Layout.fillWidth: true
                text: tile.ip
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                elide: Text.ElideRight
                color: AppTheme.onSurfaceVariant
            }
        }
    }
}
