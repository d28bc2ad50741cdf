import QtQuick
import Kestrow

// A file as a small square picture: the image itself when the item is an image file that decodes (or
// has a picture of its own in `pictureSource`), else the icon of its type. Regular thumbnails are 40
// across with a 32 icon; the selection panel's small ones are 28 with a 28 icon.
Item {
    id: root
    property string path
    property string fileType: "other"
    property int size: 40
    property real radius: size >= 40 ? 10 : 3.8
    property int iconSize: size >= 40 ? 32 : size
    // A picture that is not a file (pasted image data); wins over the path.
    property url pictureSource
    // The width decoded from the file: a little more than shown, for sharp edges on dense screens.
    property int decodeWidth: size >= 40 ? 64 : 54
    // A file without a picture is answered with an empty one.
    readonly property bool showsPicture: picture.status === Image.Ready && picture.implicitWidth > 0

    implicitWidth: size
    implicitHeight: size

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: AppTheme.dark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(0, 0, 0, 0.03)
        clip: true

        Image {
            id: picture
            objectName: "thumbnailPicture"
            anchors.fill: parent
            asynchronous: true
            fillMode: Image.PreserveAspectCrop
            sourceSize.width: root.decodeWidth
            visible: root.showsPicture
            source: root.pictureSource.toString() !== ""
                    ? root.pictureSource
                    : (root.fileType === "image" && root.path.startsWith("/")
                       ? "image://thumbnail/" + encodeURIComponent(root.path) : "")
        }

        Image {
            objectName: "thumbnailIcon"
            anchors.centerIn: parent
            width: root.iconSize
            height: root.iconSize
            visible: !root.showsPicture
            source: Widgets.fileTypeIcon(root.fileType)
            sourceSize.width: width * 2
            sourceSize.height: height * 2
            fillMode: Image.PreserveAspectFit
        }
    }
}
