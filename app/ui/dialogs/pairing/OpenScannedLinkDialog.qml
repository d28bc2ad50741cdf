import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// A scanned code holds a web address: it is shown in full, and opened in the browser only when the
// person says so. Answers true when it was opened.
AppDialog {
    id: dialog
    property string url
    signal answered(var answer)

    modal: true
    // Keys reach the dialog: Escape, and Tab between its buttons.
    focus: true
    anchors.centerIn: parent
    width: 440
    padding: 24
    title: Tr.t("dialogs.qr.title")


    contentItem: TextEdit {
        objectName: "address"
        text: dialog.url
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.WrapAnywhere
        color: Material.foreground
        font.pixelSize: 15
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        FlatTextButton {
            objectName: "cancelButton"
            text: Tr.t("general.cancel")
            onClicked: dialog.answered(false)
        }
        FilledButton {
            objectName: "openButton"
            text: Tr.t("general.open")
            onClicked: {
                Qt.openUrlExternally(dialog.url)
                dialog.answered(true)
            }
        }
        Item { Layout.preferredWidth: 16 }
    }
}
