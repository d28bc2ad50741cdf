import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material

// Adds a device to the favourites once a device answers at the address, or edits a stored one.
SendDialog {
    id: dialog
    required property QtObject vm
    heading: dialog.vm.editMode ? Tr.t("dialogs.favoriteEditDialog.titleEdit")
                                : Tr.t("dialogs.favoriteEditDialog.titleAdd")
    buttons: []

    Connections {
        target: dialog.vm
        function onStored() { dialog.answer(null) }
    }

    Label { text: Tr.t("dialogs.favoriteEditDialog.name") }
    TextField {
        id: nameField
        objectName: "nameField"
        Layout.fillWidth: true
        enabled: !dialog.vm.busy
        text: dialog.vm.name
        placeholderText: Tr.t("dialogs.favoriteEditDialog.auto")
    }
    Label { text: Tr.t("dialogs.favoriteEditDialog.ip") }
    TextField {
        id: ipField
        objectName: "ipField"
        Layout.fillWidth: true
        enabled: !dialog.vm.busy
        text: dialog.vm.ip
        focus: dialog.vm.ip === "" && dialog.vm.name === ""
    }
    Label { text: Tr.t("dialogs.favoriteEditDialog.port") }
    TextField {
        id: portField
        objectName: "portField"
        Layout.fillWidth: true
        enabled: !dialog.vm.busy
        text: dialog.vm.port
        inputMethodHints: Qt.ImhDigitsOnly
    }
    FlatTextButton {
        visible: dialog.vm.editMode
        text: Tr.t("general.delete")
        icon.source: "qrc:/kestrow/img/ic_delete_item.svg"
        Material.foreground: "orange"
        onClicked: dialog.vm.remove()
    }
    Label {
        objectName: "errorText"
        visible: dialog.vm.failed
        text: Tr.t("general.error")
        color: "orange"
    }
    RowLayout {
        Layout.fillWidth: true
        Item { Layout.fillWidth: true }
        FlatTextButton {
            text: Tr.t("general.cancel")
            onClicked: dialog.answer(null)
        }
        FilledButton {
            objectName: "confirmButton"
            enabled: !dialog.vm.busy
            text: Tr.t("general.confirm")
            onClicked: dialog.vm.confirm(nameField.text, ipField.text, portField.text)
        }
    }
}
