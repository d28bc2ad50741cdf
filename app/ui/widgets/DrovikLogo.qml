import QtQuick
import QtQuick.Controls
import Kestrow

// The application logo above its name. A double tap opens the folder of the log file.
Column {
    id: root

    property string title: typeof Tr !== "undefined" && Tr ? Tr.appName : "Kestrow"

    spacing: 8

    Image {
        objectName: "logoImage"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 200
        height: 200
        sourceSize: Qt.size(400, 400)
        source: "qrc:/kestrow/img/home_logo.svg"

        TapHandler {
            onDoubleTapped: NativeHelpers.revealLogFolder()
        }
    }

    Label {
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.title
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 36
        font.bold: true
    }
}
