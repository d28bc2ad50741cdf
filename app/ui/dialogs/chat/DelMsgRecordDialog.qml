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


    contentItem: Text {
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
            objectName: "cancelButton"
            Layout.preferredWidth: 119
            Layout.preferredHeight: 44
            Layout.bottomMargin: 20
            flat: true
            contentItem: Text {
                text: Tr.t("general.cancel")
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
        }
        Button {
            objectName: "deleteButton"
            Layout.preferredWidth: 119
            Layout.preferredHeight: 44
            Layout.bottomMargin: 20
            contentItem: Text {
                text: Tr.t("general.delete")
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
        }
        Item { Layout.fillWidth: true }
    }
}
