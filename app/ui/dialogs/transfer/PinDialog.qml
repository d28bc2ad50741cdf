import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The receiver's PIN: four digits. A tap outside, Escape or Cancel close it without an answer.
AppDialog {
    id: dialog
    objectName: "pinDialog"
    required property QtObject vm
    signal answered(var answer)

    modal: true
    // Keys reach the dialog: Escape, and Tab between its buttons.
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: parent
    // Wide enough for the hint in the longer languages ("Bitte geben Sie eine 4-stellige Zahl ein").
    width: 380
    padding: 16
    // The dialog's name for screen readers; the content shows it centred, in place of the header.
    title: Tr.t("supplement.dlg_pwd_title")
    header: null
    onOpened: field.forceActiveFocus()
    // However it was closed (a tap outside too), a dialog without an answer has been given up: the
    // sender must not wait for it. A second answer is ignored.
    onClosed: dialog.reject()

    Connections {
        target: dialog.vm
        function onAnswered(pin) { dialog.answered(pin) }
    }

    contentItem: ColumnLayout {
        spacing: 10
        Label {
            Layout.fillWidth: true
            text: Tr.t("supplement.dlg_pwd_title")
            color: AppTheme.onSurface
            font.pixelSize: 17
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        TextField {
            id: field
            objectName: "pinField"
            // Qt Quick reads no Accessible.name for a field while it hides its digits; screen readers
            // get this one then (widgets/reader_interfaces.h).
            readonly property string readerName: dialog.title
            Accessible.name: readerName
            Layout.fillWidth: true
            Layout.preferredHeight: 50
            Layout.alignment: Qt.AlignHCenter
            color: AppTheme.onSurface
            placeholderTextColor: AppTheme.hintColor
            placeholderText: Tr.t("supplement.dlg_pwd_hint")
            echoMode: dialog.vm.hideDigits ? TextInput.Password : TextInput.Normal
            inputMethodHints: Qt.ImhDigitsOnly
            maximumLength: 4
            validator: RegularExpressionValidator { regularExpression: /[0-9]{0,4}/ }
            onTextEdited: dialog.vm.textEdited(text)
            onAccepted: dialog.vm.submit()
            Keys.onEnterPressed: dialog.vm.submit()
        }
        Label {
            objectName: "invalidPin"
            visible: dialog.vm.invalidPinShown
            text: Tr.t("web.invalidPin")
            color: "orange"
        }
        Label {
            objectName: "pinError"
            visible: dialog.vm.errorKey !== ""
            text: dialog.vm.errorKey === "" ? "" : Tr.t(dialog.vm.errorKey)
            color: "orange"
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 16
            FlatTextButton {
                objectName: "pinCancel"
                Layout.preferredWidth: 110
                Layout.preferredHeight: 44
                text: Tr.t("general.cancel")
                onClicked: dialog.reject()
            }
            FilledButton {
                objectName: "pinConfirm"
                Layout.preferredWidth: 110
                Layout.preferredHeight: 44
                text: Tr.t("general.confirm")
                onClicked: dialog.vm.confirm()
            }
        }
    }
}
