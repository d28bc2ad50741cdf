import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Layouts

// Which source to add from: answers the source, after closing every page above the home page.
SendDialog {
    id: dialog
    heading: Tr.t("dialogs.addFile.title")
    message: Tr.t("dialogs.addFile.content")
    buttons: [{text: Tr.t("general.close"), answer: null, name: "closeButton"}]
    readonly property var options: [
        {source: 0, label: "sendTab.picker.file", icon: "qrc:/kestrow/img/ic_pick_file.svg"},
        {source: 1, label: "sendTab.picker.folder", icon: "qrc:/kestrow/img/ic_pick_folder.svg"},
        {source: 2, label: "added.history", icon: "qrc:/kestrow/img/ic_pick_record.svg"}]

    Flow {
        Layout.fillWidth: true
        Layout.minimumWidth: 300
        spacing: 15
        Repeater {
            model: dialog.options
            delegate: BigButton {
                required property var modelData
                objectName: "option" + modelData.source
                iconSource: modelData.icon
                label: Tr.t(modelData.label)
                onClicked: {
                    if (typeof navigator !== "undefined") navigator.popUntil("/HomePage")
                    dialog.answer(modelData.source)
                }
            }
        }
    }
}
