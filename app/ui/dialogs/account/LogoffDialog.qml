import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// Before signing out. Confirm answers true; Cancel or a dismissal answers nothing.
AppDialog {
    id: dialog
    signal answered(var answer)
    property bool _done: false

    onAnswered: _done = true
    onRejected: _done = true
    onClosed: if (!_done) { _done = true; dialog.rejected() }

    modal: true
    anchors.centerIn: parent
    width: 340
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    title: Tr.t("settingsTab.other.logout")


    contentItem: Text {
        text: Tr.t("settingsTab.other.logout_hint")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 15
        color: AppTheme.onSurface
    }

    footer: DialogButtonBox {
        FlatTextButton {
            objectName: "cancelButton"
            text: Tr.t("general.cancel")
            onClicked: dialog.reject()
        }
        FlatTextButton {
            objectName: "confirmButton"
            text: Tr.t("general.confirm")
            onClicked: dialog.answered(true)
        }
    }
}
