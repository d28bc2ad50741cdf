import QtQuick
import QtQuick.Controls

// A text in one colour and size. Shows plain text only: never markup, whoever wrote it.
Label {
    property real size: 14

    textFormat: Text.PlainText
    font.pixelSize: size
    wrapMode: Text.Wrap
}
