import QtQuick
import QtQuick.Controls

// The whole of a text shown cut, while the pointer rests on it. Put inside the text's item: by
// default it shows that item's text when the item elides it; a text shortened before it reached the
// item (a device's name) gives the whole one and says that it is cut. It takes no click.
Item {
    id: tip
    objectName: "fullTextTip"
    property string text: parent && parent.text !== undefined ? parent.text : ""
    property bool cut: parent && parent.truncated !== undefined ? parent.truncated : false
    anchors.fill: parent

    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered && tip.cut && tip.text !== ""
    ToolTip.text: tip.text
    ToolTip.delay: 600
}
