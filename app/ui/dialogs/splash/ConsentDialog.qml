import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// A modal dialog that only its buttons close: no tap outside, no Escape.
AppDialog {
    id: dialog
    signal answered(var answer)
    property alias body: bodyColumn.data
    property string declineText
    property string acceptText

    modal: true
    // Keys reach the dialog (Tab between the two answers); Escape does not answer for the user.
    focus: true
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: parent
    width: 480
    padding: 24
    topPadding: 8


    contentItem: ColumnLayout {
        id: bodyColumn
        spacing: 12
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        FlatTextButton {
            objectName: "declineButton"
            Layout.bottomMargin: 8
            text: dialog.declineText
            onClicked: dialog.answered(false)
        }
        FilledButton {
            objectName: "acceptButton"
            Layout.rightMargin: 16
            Layout.bottomMargin: 8
            text: dialog.acceptText
            onClicked: dialog.answered(true)
        }
    }
}
