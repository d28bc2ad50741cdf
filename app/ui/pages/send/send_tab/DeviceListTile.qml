import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Layouts

// One device: its icon, its (shortened) name and its model, and its address when another tile shows
// the same name. The names are the peer's own: plain text.
ItemDelegate {
    id: tile
    property string name
    // The name before it was shortened to `name`: said by screen readers, shown on hover.
    property string fullName: name
    property string model
    property string address
    property string iconSource
    property color cardColor: "white"
    signal tapped()
    Accessible.name: tile.fullName
    // Reached by Tab and sent to by Space or Enter, as a click sends; a row of a list to screen readers
    // unless it says that a press sends.
    focusPolicy: Qt.StrongFocus
    Accessible.onPressAction: clicked()
    FocusMark {}

    background: Rectangle { radius: 12; color: tile.cardColor }
    contentItem: ColumnLayout {
        spacing: 4
        Image {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 72
            Layout.preferredHeight: 72
            sourceSize: Qt.size(144, 144)
            source: tile.iconSource
        }
        Label {
            objectName: "deviceName"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: tile.name
            textFormat: Text.PlainText
            font.bold: true
            elide: Text.ElideRight
            maximumLineCount: 1
            FullTextTip { text: tile.fullName; cut: tile.fullName !== tile.name || parent.truncated }
        }
        // The model, and the address before it when another tile shows the same name (first, so that
        // eliding a long model never hides it).
        Label {
            objectName: "deviceModel"
            Layout.fillWidth: true
            visible: text !== ""
            horizontalAlignment: Text.AlignHCenter
            text: tile.address === "" ? tile.model : (tile.model === "" ? tile.address : tile.address + " \u00B7 " + tile.model)
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: "#939393"
            elide: Text.ElideRight
        }
    }
    onClicked: tile.tapped()
}
