import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Layouts
import "../send"

// A device paired through the code this device shows: which one it is, and nothing goes to it until
// the person confirms. Answers true on Confirm; Cancel, Escape and closing refuse the device.
SendDialog {
    property string alias
    property string deviceModel
    property string ip
    property int fileCount: 0
    outsideCloses: false
    showClose: true
    heading: Tr.t("pairing_confirm.title")
    message: Tr.t("pairing_confirm.question")
    buttons: [{text: Tr.t("general.cancel"), answer: false, name: "refusePairingButton"},
              {text: Tr.t("general.confirm"), answer: true, name: "confirmPairingButton"}]

    // Each value stands beside its name, at the start of its column on a mirrored page too: a name's
    // own letters do not decide its side.
    GridLayout {
        objectName: "pairingDevice"
        columns: 2
        columnSpacing: 12
        rowSpacing: 4
        Label { text: Tr.t("pairing_confirm.alias"); color: AppTheme.onSurfaceVariant }
        Label {
            objectName: "pairingAlias"
            Layout.fillWidth: true
            text: alias
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
            font.bold: true
            elide: Text.ElideRight
        }
        Label { text: Tr.t("pairing_confirm.model"); color: AppTheme.onSurfaceVariant }
        Label {
            objectName: "pairingModel"
            Layout.fillWidth: true
            text: deviceModel !== "" ? deviceModel : "-"
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
            elide: Text.ElideRight
        }
        Label { text: Tr.t("pairing_confirm.address"); color: AppTheme.onSurfaceVariant }
        Label {
            objectName: "pairingAddress"
            Layout.fillWidth: true
            text: ip
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
        }
    }
    Label {
        objectName: "pairingFiles"
        Layout.fillWidth: true
        visible: fileCount > 0
        wrapMode: Text.Wrap
        text: Tr.t("pairing_confirm.files", {count: fileCount})
    }
}
