import QtQuick

// An item's picture: its thumbnail when it has one that decodes, else the icon of its type.
Item {
    id: root
    property string thumbnail
    property string icon
    Image {
        id: picture
        anchors.fill: parent
        // A file without a picture is answered with an empty one.
        visible: root.thumbnail !== "" && status === Image.Ready && implicitWidth > 0
        // Asked for once the layout has sized it: asked before, it is decoded once more at the size
        // the layout then gives it.
        source: width > 0 && height > 0 ? root.thumbnail : ""
        sourceSize: Qt.size(width * 2, height * 2)
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
    }
    Image {
        anchors.fill: parent
        visible: !picture.visible
        source: root.icon
        sourceSize: Qt.size(width * 2, height * 2)
    }
}
