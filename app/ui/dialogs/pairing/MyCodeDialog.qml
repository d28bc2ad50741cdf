import QtQuick
import Kestrow
import Kestrow.Pairing
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import "../../pages/pairing"

// The own QR code in the message tab. Close closes it; while the server is stopped the code is
// covered and Restart starts it again. A pairing through the code closes it.
AppDialog {
    id: dialog
    required property QtObject vm
    signal answered(var answer)

    modal: true
    // Keys reach the dialog: Escape, and Tab between its buttons.
    focus: true
    // Escape is the back action: it closes the dialog like Close.
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: parent
    width: 320
    padding: 24
    title: Tr.t("dialogs.qr.device_title")

    Connections {
        target: dialog.vm
        function onPaired() { dialog.answered(true) }
    }


    contentItem: ColumnLayout {
        spacing: 12
        Text {
            objectName: "hint"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Layout.alignment: Qt.AlignHCenter
            text: dialog.vm.hasFiles ? Tr.t("dialogs.qr.hint_receive") : Tr.t("dialogs.qr.hint")
            color: Material.foreground
        }
        Item {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 222
            Layout.preferredHeight: 222
            QrCode {
                objectName: "qrCode"
                anchors.centerIn: parent
                width: 220
                height: 220
                text: dialog.vm.code
                color: "#000000"
            }
            Rectangle {
                objectName: "offlineCover"
                anchors.fill: parent
                visible: dialog.vm.offline
                color: Qt.rgba(0.55, 0.55, 0.55, 0.85)
                Text {
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    anchors.fill: parent
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.Wrap
                    text: Tr.t("dialogs.qr.offline_hint")
                    font.pixelSize: 20
                    color: "#FFFFFF"
                }
            }
        }
        SecondDeviceNotice {
            Layout.fillWidth: true
            Layout.maximumWidth: 260
            Layout.alignment: Qt.AlignHCenter
            address: dialog.vm.secondDevice
        }
    }

    footer: RowLayout {
        spacing: 20
        // The spacers stand either side of the buttons, and the first gives the footer its height: a
        // further item would take a spacing on one side only and push the buttons off centre.
        Item { Layout.fillWidth: true; Layout.preferredHeight: 64 }
        FlatTextButton {
            objectName: "closeButton"
            Layout.preferredWidth: 82
            Layout.preferredHeight: 40
            text: Tr.t("general.close")
            onClicked: dialog.answered(false)
        }
        FilledButton {
            objectName: "restartButton"
            Layout.preferredWidth: 82
            Layout.preferredHeight: 40
            visible: dialog.vm.offline
            text: Tr.t("general.restart")
            onClicked: dialog.vm.restart()
        }
        Item { Layout.fillWidth: true }
    }
}
