import QtQuick
import QtQuick.Layouts
import Kestrow

// The round logo over the application's name, as the log-in pages show them.
ColumnLayout {
    spacing: 12

    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        width: 88
        height: 88
        radius: 44
        color: "white"
        AssetImage {
            anchors.centerIn: parent
            width: 60
            height: 60
            smooth: true
            asset: "assets/img/ic_logo_round.png"
        }
    }
    Text {
        Layout.alignment: Qt.AlignHCenter
        text: Tr.appName
        textFormat: Text.PlainText
        font.pixelSize: 20
        font.bold: true
        color: AppTheme.onSurface
    }
}
