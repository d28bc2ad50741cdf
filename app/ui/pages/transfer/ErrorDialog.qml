import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material

// Why a transfer or one of its files failed, over the page, closed with the application's text button.
// The text comes from the peer or the system: plain text only.
AppDialog {
    id: dialog
    property string text
    modal: true
    focus: true
    anchors.centerIn: parent
    width: 420
    title: Tr.t("general.error")
    footer: DialogButtonBox {
        FlatTextButton {
            text: Tr.t("general.close")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        onRejected: dialog.close()
    }
    Label {
        width: parent.width
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: dialog.text
    }
}
