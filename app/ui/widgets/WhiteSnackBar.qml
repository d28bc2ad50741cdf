import QtQuick
import QtQuick.Controls

// A toast with a white background and red text for `seconds` seconds; `show(text, seconds)`.
Popup {
    id: root

    property string text
    property int seconds: 2

    function show(message, duration) {
        root.text = message
        root.seconds = duration
        root.open()
        closer.restart()
    }

    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height - 48 : 0
    padding: 12
    closePolicy: Popup.NoAutoClose
    modal: false

    background: Rectangle {
        color: "white"
        radius: 6
        border.color: "#22000000"
    }

    contentItem: Label {
        text: root.text
        textFormat: Text.PlainText
        color: "red"
        wrapMode: Text.Wrap
    }

    Timer {
        id: closer
        interval: Math.max(1, root.seconds) * 1000
        onTriggered: root.close()
    }
}
