import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import ".."

// Between choosing a device and the receiver's answer: the own device and the target side by side,
// the status of the offer and one button that cancels or closes.
Item {
    id: page
    required property QtObject vm

    function handleBack() { return page.vm.back() }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.background
    }

    ErrorDialog {
        id: errorDialog
        objectName: "errorDialog"
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 40
        visible: page.vm.showDevices

        RowLayout {
            objectName: "deviceRow"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 600
            Layout.topMargin: 80
            spacing: 16
            DeviceTile {
                id: ownTile
                objectName: "ownTile"
                name: page.vm.ownName
                ip: page.vm.ownIp
                deviceType: page.vm.ownDeviceType
                // Slides in from one tile height above.
                transform: Translate { id: slide; y: -ownTile.height }
                Component.onCompleted: slideIn.start()
                NumberAnimation {
                    id: slideIn
                    target: slide; property: "y"; to: 0; duration: 400; easing.type: Easing.OutCubic
                }
            }
            // A drawn link: no installed font is sure to have the emoji.
            Image {
                objectName: "linkIcon"
                Layout.preferredWidth: 28
                Layout.preferredHeight: 28
                sourceSize: Qt.size(56, 56)
                source: "qrc:/kestrow/img/ic_link.svg"
            }
            DeviceTile {
                objectName: "targetTile"
                name: page.vm.targetName
                ip: page.vm.targetIp
                deviceType: page.vm.targetDeviceType
            }
        }

        Item { Layout.fillHeight: true }

        ColumnLayout {
            id: lower
            objectName: "lowerPart"
            visible: page.vm.hasSession
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 40
            spacing: 24
            opacity: 0
            // Fades in after the tiles have arrived.
            SequentialAnimation on opacity {
                PauseAnimation { duration: 400 }
                NumberAnimation { to: 1; duration: 300 }
            }

            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 4
                Label {
                    objectName: "statusLine"
                    text: page.vm.statusKey === "" ? "" : Tr.t(page.vm.statusKey)
                    color: "orange"
                    horizontalAlignment: Text.AlignHCenter
                }
                ToolButton {
                    objectName: "errorInfoButton"
                    Accessible.name: Tr.t("general.error")
                    visible: page.vm.errorInfo
                    text: "\u24D8"
                    Material.foreground: "orange"
                    onClicked: {
                        errorDialog.text = page.vm.errorDialogText()
                        errorDialog.open()
                    }
                    FocusMark { radius: Math.min(width, height) / 2 }
                }
            }
            TransferButton {
                objectName: "sendPageButton"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 248
                Layout.preferredHeight: 52
                primary: true
                text: page.vm.buttonKey === "" ? "" : Tr.t(page.vm.buttonKey)
                onClicked: page.vm.close()
            }
        }
    }
}
