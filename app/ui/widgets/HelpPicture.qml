import QtQuick
import Kestrow

// A help picture of the program ("assets/img/<language>/<name>.png") in the theme's colours, drawn at
// the size it is shown so that it stays sharp at any size; or any other picture given by its address.
// The steps it shows are read to screen readers from `description`.
Image {
    id: root
    property string asset
    property string description
    objectName: "helpPicture"
    fillMode: Image.PreserveAspectFit
    // Drawn in a few milliseconds, at once: no empty frame while a page comes in.
    asynchronous: false
    sourceSize: Qt.size(Math.max(1, Math.ceil(width)), Math.max(1, Math.ceil(height)))
    // Asked for once the layout has sized it: asked before, it is drawn once more at the size the
    // layout then gives it.
    source: asset === "" || width <= 0 || height <= 0 ? ""
            : (asset.indexOf(":") >= 0 ? asset : Widgets.themedPicture(asset, AppTheme.pictureColors))
    Accessible.role: Accessible.Graphic
    Accessible.name: description
    Accessible.ignored: description === ""
}
