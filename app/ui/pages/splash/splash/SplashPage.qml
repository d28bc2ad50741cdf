import QtQuick

// The first page: a full-window picture while the start routine runs.
Item {
    Rectangle { anchors.fill: parent; color: "white" }
    Image {
        anchors.fill: parent
        source: "qrc:/kestrow/img/splash_bg_pc.svg"
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: width
        sourceSize.height: height
    }
}
