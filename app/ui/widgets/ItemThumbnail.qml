import QtQuick

// An item's picture: its thumbnail when it has one that decodes (an image file, a pasted picture),
// else the icon of its type, each filling the box. Beside the item's name it tells a screen reader
// nothing more, so it is left out for one.
Item {
    id: root
    property string thumbnail
    property string icon
    Accessible.ignored: true
    Image {
        id: picture
        objectName: "thumbnailPicture"
        anchors.fill: parent
        // A file without a picture is answered with an empty one.
        visible: root.thumbnail !== "" && status === Image.Ready && implicitWidth > 0
        // Asked for once the layout has sized it: asked before, it is decoded once more at the size
        // the layout then gives it.
        source: width > 0 && height > 0 ? root.thumbnail : ""
        sourceSize: Qt.size(width * 2, height * 2)
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        Accessible.ignored: true
    }
    Image {
        objectName: "thumbnailIcon"
        anchors.fill: parent
        visible: !picture.visible
        // One small drawing per type, kept by the engine's cache: drawn at once, never a blank row.
        source: root.icon
        sourceSize: Qt.size(width * 2, height * 2)
        Accessible.ignored: true
    }
}
