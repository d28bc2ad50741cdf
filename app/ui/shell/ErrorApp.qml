import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// Replaces the whole interface when the start-up failed: the error and its trace, selectable.
ApplicationWindow {
    width: 1080
    height: 740
    visible: true
    title: "Kestrow: Error"
    Material.theme: Material.Light

    ScrollView {
        anchors.fill: parent
        anchors.margins: 16
        // The text wraps at the window's width: a width taken from the text's own would go round.
        contentWidth: availableWidth
        TextArea {
            objectName: "errorText"
            readOnly: true
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            selectByMouse: true
            text: errorText
            padding: 10
            background: Rectangle {
                border.color: "black"
                border.width: 1
                radius: 4
            }
        }
    }
}
