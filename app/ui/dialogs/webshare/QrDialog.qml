import QtQuick
import Kestrow
import Kestrow.WebShare
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The QR code of one share address, with the browsers still waiting for an answer and the PIN.
// A tap outside closes it.
AppDialog {
    id: dialog
    property string qrData
    property string label
    property string pin
    property int pendingRequests: 0
    property bool hasShare: false

    function show(qrData, address, sharePin) {
        dialog.qrData = qrData
        dialog.label = address
        dialog.pin = sharePin
        dialog.open()
    }

    modal: true
    // Keys reach the dialog: Escape, and Tab between its buttons.
    focus: true
    anchors.centerIn: parent
    width: 320
    padding: 24
    title: Tr.t("dialogs.qr.title")


    contentItem: ColumnLayout {
        spacing: 12
        QrCode {
            objectName: "qrCode"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 200
            Layout.preferredHeight: 200
            text: dialog.qrData
            color: "#000000"
        }
        Text {
            objectName: "qrAddress"
            Layout.alignment: Qt.AlignHCenter
            text: dialog.label
            textFormat: Text.PlainText
            // Read by screen readers as it shows, as are the count and the PIN.
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            color: AppTheme.onSurface
        }
        Text {
            objectName: "pendingRequests"
            Layout.alignment: Qt.AlignHCenter
            visible: dialog.hasShare && dialog.pendingRequests > 0
            text: Tr.t("webSharePage.pendingRequests", {count: dialog.pendingRequests})
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            color: "#F39C12"
        }
        // A drawn key: no installed font is sure to have the emoji.
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            visible: dialog.pin !== ""
            spacing: 6
            Image {
                objectName: "pinKey"
                Layout.preferredWidth: 18
                Layout.preferredHeight: 18
                sourceSize: Qt.size(36, 36)
                source: "qrc:/kestrow/img/ic_key.svg"
            }
            Text {
                objectName: "pin"
                text: dialog.pin
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: AppTheme.onSurface
            }
        }
    }

    footer: DialogButtonBox {
        FlatTextButton {
            text: Tr.t("general.close")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        onRejected: dialog.close()
    }
}
