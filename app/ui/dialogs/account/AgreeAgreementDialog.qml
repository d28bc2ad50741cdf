import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The short consent sheet of the log-in page. Confirm answers true; a tap outside answers nothing,
// which counts as not agreeing. The links open the documents inside the app.
AppDialog {
    id: dialog
    signal answered(var answer)
    required property QtObject vm
    property bool _done: false

    onAnswered: _done = true
    onRejected: _done = true
    onClosed: if (!_done) { _done = true; dialog.rejected() }

    modal: true
    anchors.centerIn: parent
    width: 320
    padding: 22
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // The dialog's name for screen readers; the content shows it centred, in place of the header.
    title: Tr.t("account.agreeAgreementTitle")
    header: null

    contentItem: ColumnLayout {
        spacing: 18

        Text {
            Layout.fillWidth: true
            text: Tr.t("account.agreeAgreementTitle")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 16
            font.bold: true
            color: AppTheme.onSurface
        }
        ConsentLine {
            Layout.fillWidth: true
            onDocumentTapped: function (which) { dialog.vm.openDocument(which) }
        }
        Button {
            id: confirmButton
            objectName: "confirmButton"
            Layout.fillWidth: true
            Layout.preferredHeight: 44
            text: Tr.t("web.sureBtn")
            contentItem: Text {
                text: confirmButton.text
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
    }
}
