import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Layouts

// The app bar of a pairing page: back and the title.
RowLayout {
    property string title
    property color textColor: AppTheme.onSurface
    Layout.fillWidth: true
    Layout.preferredHeight: 56
    Layout.leftMargin: 8
    spacing: 4
    BackButton {
        objectName: "backButton"
        icon.color: parent.textColor
        onClicked: navigator.pop()
    }
    Text {
        objectName: "pageTitle"
        text: parent.title
        // Read by screen readers, before the page's lines.
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        font.pixelSize: 20
        color: parent.textColor
    }
    Item { Layout.fillWidth: true }
}
