import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// A confirmation before history records are deleted, with the choice to delete the received files
// too (ticked at every opening). Answers that choice with Delete, null with Cancel or a dismissal.
AppDialog {
    id: dialog
    signal answered(var answer)
    property string heading
    property string hint
    property bool centred: false
    property bool deleteFiles: true
    property bool _done: false

    onAnswered: _done = true
    onRejected: _done = true
    // A tap outside closes the dialog without an answer, like Cancel.
    onClosed: if (!_done) { _done = true; dialog.rejected() }

    modal: true
    // Keys reach the dialog: Escape, and Tab between its buttons.
    focus: true
    anchors.centerIn: parent
    width: 290
    padding: 20
    topPadding: 22
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // The dialog's name for screen readers; the content shows it, in place of the header.
    title: dialog.heading
    header: null

    contentItem: ColumnLayout {
        spacing: 12

        Text {
            objectName: "dialogTitle"
            Layout.fillWidth: true
            text: dialog.heading
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: dialog.centred ? Text.AlignHCenter : Text.AlignLeft
            font.pixelSize: 17
            font.weight: Font.Medium
            color: AppTheme.onSurface
        }
        Text {
            visible: dialog.hint !== ""
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Layout.fillWidth: true
            text: dialog.hint
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: "#8E8E93"
        }
        RowLayout {
            Layout.alignment: dialog.centred ? Qt.AlignHCenter : Qt.AlignLeft
            spacing: 6
            // Only the box is a control; the text beside it is not.
            AssetImage {
                objectName: "deleteFilesBox"
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
                smooth: true
                asset: dialog.deleteFiles ? "assets/img/rect_check_yes.png" : "assets/img/rect_check_no.png"
                Accessible.role: Accessible.CheckBox
                Accessible.name: Tr.t("supplement.del_local_hint")
                Accessible.checkable: true
                Accessible.checked: dialog.deleteFiles
                Accessible.onPressAction: dialog.deleteFiles = !dialog.deleteFiles
                activeFocusOnTab: true
                Keys.onSpacePressed: dialog.deleteFiles = !dialog.deleteFiles
                Keys.onReturnPressed: dialog.deleteFiles = !dialog.deleteFiles
                FocusMark {}
                // A mouse area rather than a tap handler: it keeps the click, which a handler would
                // let on to a handler of the page under the dialog.
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: dialog.deleteFiles = !dialog.deleteFiles
                }
            }
            Text {
                text: Tr.t("supplement.del_local_hint")
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: AppTheme.onSurface
            }
        }
    }

    footer: RowLayout {
        spacing: 12
        Item { Layout.fillWidth: true }
        Button {
            id: cancelButton
            objectName: "cancelButton"
            Layout.preferredWidth: 100
            Layout.preferredHeight: 36
            Layout.bottomMargin: 18
            flat: true
            text: Tr.t("general.cancel")
            contentItem: Text {
                text: cancelButton.text
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 14
                color: AppTheme.onSurface
            }
            background: Rectangle {
                radius: 18
                color: parent.hovered ? (AppTheme.dark ? "#33343A" : "#F3F3F8") : "transparent"
                border.color: "#C4C4CC"
            }
            onClicked: dialog.reject()
            FocusMark {}
        }
        Button {
            id: deleteButton
            objectName: "deleteButton"
            Layout.preferredWidth: 100
            Layout.preferredHeight: 36
            Layout.bottomMargin: 18
            text: Tr.t("general.delete")
            contentItem: Text {
                text: deleteButton.text
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 14
                color: "white"
            }
            background: Rectangle {
                radius: 18
                color: parent.down ? "#6A6AC4" : "#7F7FD6"
            }
            onClicked: dialog.answered(dialog.deleteFiles)
            FocusMark {}
        }
        Item { Layout.fillWidth: true }
    }
}
