import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// A short text to type or edit for the send selection. Confirm answers the text as it is (the empty
// text included); Cancel, Escape or a tap outside answer nothing.
AppDialog {
    id: dialog
    signal answered(var answer)
    property string initialText: ""
    property bool done: false

    function finish(answer) {
        if (done) return
        done = true
        answered(answer)
    }

    modal: true
    // Keys reach the dialog: Escape, and Tab between its buttons.
    focus: true
    anchors.centerIn: parent
    width: 460
    padding: 24
    title: Tr.t("dialogs.messageInput.title")


    contentItem: ScrollView {
        implicitHeight: Math.min(field.implicitHeight, 240)
        TextArea {
            id: field
            objectName: "messageField"
            Accessible.name: dialog.title
            text: dialog.initialText
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            focus: true
        }
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        FlatTextButton {
            objectName: "cancelButton"
            text: Tr.t("general.cancel")
            onClicked: dialog.finish(null)
        }
        FilledButton {
            objectName: "confirmButton"
            Layout.rightMargin: 16
            Layout.bottomMargin: 8
            text: Tr.t("general.confirm")
            // Flat: the raised shadow is not drawn by every scene graph backend, and the button with it.
            Material.elevation: 0
            onClicked: dialog.finish(field.text)
        }
    }

    onOpened: field.forceActiveFocus()
    onClosed: finish(null)
}
