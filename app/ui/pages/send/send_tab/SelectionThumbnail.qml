import QtQuick

// An item's picture: its thumbnail when it has one that decodes, else the icon of its type.
Item {
    id: root
    property string thumbnail
    property string icon
    Image {
        id: picture
        anchors.fill: parent
        visible: root.thumbnail !== "" && status === Image.Ready
        source: root.thumbnail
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
