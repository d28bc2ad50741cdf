import QtQuick
import QtQuick.Controls

// Blocks the page while a log-in request runs.
Rectangle {
    color: Qt.rgba(0, 0, 0, 0.25)
    MouseArea { anchors.fill: parent; hoverEnabled: true }
    BusyIndicator { anchors.centerIn: parent; running: parent.visible }
}
