import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// Asks for the name this device announces; answers the text, blanks included, or nothing.
SendDialog {
    id: dialog
    property string alias
    property bool empty: false
    width: 320
    heading: Tr.t("supplement.dlg_alias_title")

    function confirm(fromEnter) {
        if (field.text !== "") {
            dialog.answer(field.text)
            return
        }
        if (fromEnter) dialog.empty = true
        // The name is still to be typed: the keys go on reaching the field.
        field.forceActiveFocus()
    }

    TextField {
        id: field
        objectName: "aliasField"
        Accessible.name: dialog.heading
        Layout.fillWidth: true
        Layout.preferredHeight: 50
        text: dialog.alias
        placeholderText: Tr.t("supplement.dlg_alias_hint")
        focus: true
        onTextEdited: dialog.empty = text === ""
        Material.accent: AppTheme.primary
        placeholderTextColor: AppTheme.hintColor
        onAccepted: dialog.confirm(true)
    }
    Label {
        objectName: "emptyHint"
        visible: dialog.empty
        text: Tr.t("supplement.dlg_alias_empty_hint")
        color: "orange"
    }
    RowLayout {
        Layout.fillWidth: true
        FlatTextButton {
            objectName: "cancelButton"
            Layout.preferredWidth: 110
            Layout.preferredHeight: 44
            text: Tr.t("general.cancel")
            onClicked: dialog.answer(null)
        }
        FilledButton {
            objectName: "confirmButton"
            Layout.preferredWidth: 110
            Layout.preferredHeight: 44
            text: Tr.t("general.confirm")
            onClicked: dialog.confirm(false)
        }
    }
}
