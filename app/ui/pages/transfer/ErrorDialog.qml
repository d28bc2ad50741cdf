import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material

// Why a transfer or one of its files failed, over the page, closed with the application's text button.
// The text may come from the peer or the system: plain text only, selectable with the mouse or the
// keyboard so that it can be copied.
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
            objectName: "closeButton"
            text: Tr.t("general.close")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        onRejected: dialog.close()
    }
    TextEdit {
        objectName: "errorText"
        width: parent.width
        wrapMode: Text.Wrap
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        selectByKeyboard: true
        text: dialog.text
        color: AppTheme.onSurface
        font.pixelSize: 14
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
