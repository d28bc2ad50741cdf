import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// The server's heading and its start/restart and stop buttons.
ColumnLayout {
    id: section
    required property QtObject vm
    property bool boldHeading: false
    spacing: 8

    component IconButton: ElevatedButton {
        id: button
        property url iconSource
        property bool spinning: false
        contentItem: Row {
            spacing: 8
            Item {
                width: 20
                height: 20
                anchors.verticalCenter: parent.verticalCenter
                Image {
                    id: glyph
                    anchors.fill: parent
                    sourceSize: Qt.size(40, 40)
                    source: button.iconSource
                    opacity: button.enabled ? 1 : 0.4
                    // One full turn per second while the spinner is set.
                    RotationAnimation on rotation {
                        running: button.spinning
                        from: 0
                        to: 360
                        duration: 1000
                        loops: Animation.Infinite
                        onStopped: glyph.rotation = 0
                    }
                }
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                font.pixelSize: 15
                color: AppTheme.onSurface
            }
        }
    }

    Label {
        objectName: "serverHeading"
        Layout.topMargin: 10
        text: Tr.t("settingsTab.network.server") + (section.vm.serverRunning ? "" : " (" + Tr.t("general.offline") + ")")
        font.pixelSize: 16
        font.bold: section.boldHeading
        color: AppTheme.onSurface
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 15
        IconButton {
            objectName: "serverButton"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            text: section.vm.serverRunning ? Tr.t("general.restart") : Tr.t("general.start")
            iconSource: section.vm.serverRunning ? "qrc:/kestrow/img/ic_refresh.svg" : "qrc:/kestrow/img/ic_play.svg"
            spinning: section.vm.restarting
            onClicked: section.vm.tapServer()
        }
        IconButton {
            objectName: "stopButton"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            text: Tr.t("general.stop")
            iconSource: "qrc:/kestrow/img/ic_offline.svg"
            onClicked: section.vm.stopServer()
        }
    }
}
