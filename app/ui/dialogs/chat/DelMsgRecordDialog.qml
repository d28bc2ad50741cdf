import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// Confirms deleting a whole chat (`wholeChat`) or one message. Delete answers true; Cancel and a tap
// outside answer nothing.
AppDialog {
    id: dialog
    objectName: "delMsgRecordDialog"
    signal answered(var answer)
    property bool wholeChat: false
    property bool _done: false

    onAnswered: _done = true
    onRejected: _done = true
    onClosed: if (!_done) { _done = true; dialog.rejected() }

    modal: true
    anchors.centerIn: parent
    width: 290
    padding: 20
    topPadding: 26
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // The dialog's name for screen readers; the content shows it, in place of the header.
    title: question.text
    header: null

    contentItem: Text {
        id: question
        objectName: "question"
        text: dialog.wholeChat ? Tr.t("supplement.msg_del_all_hint") : Tr.t("supplement.msg_del_one_hint")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 16
        color: AppTheme.onSurface
    }

    footer: RowLayout {
        spacing: 12
        Item { Layout.fillWidth: true }
        Button {
            id: cancelButton
            objectName: "cancelButton"
            Layout.preferredWidth: 119
            Layout.preferredHeight: 44
            Layout.bottomMargin: 20
            flat: true
            text: Tr.t("general.cancel")
            contentItem: Text {
                text: cancelButton.text
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 15
                color: AppTheme.onSurface
            }
            background: Rectangle {
                radius: 22
                color: parent.hovered ? (AppTheme.dark ? "#33343A" : "#F3F3F8") : "transparent"
                border.color: "#C4C4CC"
            }
            onClicked: dialog.reject()
            FocusMark {}
        }
        Button {
            id: deleteButton
            objectName: "deleteButton"
            Layout.preferredWidth: 119
            Layout.preferredHeight: 44
            Layout.bottomMargin: 20
            text: Tr.t("general.delete")
            contentItem: Text {
                text: deleteButton.text
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 15
                color: "white"
            }
            background: Rectangle {
                radius: 22
                color: parent.down ? "#6A6AC4" : "#7F7FD6"
            }
            onClicked: dialog.answered(true)
            FocusMark {}
        }
        Item { Layout.fillWidth: true }
    }
}
