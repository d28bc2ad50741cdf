import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The receive picture with the nickname that senders see.
Item {
    id: root
    property string nickname
    implicitWidth: 289
    implicitHeight: 333

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 20
        width: 140; height: 140; radius: 70
        color: AppTheme.primary
        opacity: 0.12
    }
    Image {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 40
        width: 100; height: 100
        sourceSize: Qt.size(200, 200)
        source: "qrc:/kestrow/img/ic_download.svg"
    }
    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 164
        spacing: 6
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: Tr.t("home_tab_page.device_nickname")
            color: AppTheme.onSurfaceVariant
        }
        Label {
            objectName: "nickname"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, root.width + 200)
            text: root.nickname
            textFormat: Text.PlainText
            font.pixelSize: 26
            font.bold: true
            elide: Text.ElideRight
        }
    }
}
