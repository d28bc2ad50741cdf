import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Layouts
import "../send"

// The update notice: the new version's message, and a button that opens the download page. A tap
// outside never closes it; a forced notice has no cancel button and cannot be left with Escape.
SendDialog {
    id: tip
    property var vm
    property string content
    property bool forced: false
    property string downloadUrl

    heading: Tr.t("supplement.updateTipTxt")
    message: content
    outsideCloses: false
    closePolicy: forced ? Popup.NoAutoClose : Popup.CloseOnEscape

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 8
        spacing: 8
        Item { Layout.fillWidth: true }
        Button {
            objectName: "cancelButton"
            visible: !tip.forced
            flat: true
            text: Tr.t("general.cancel")
            onClicked: tip.answer(null)
        }
        Button {
            objectName: "updateButton"
            highlighted: true
            text: Tr.t("supplement.updateNowTxt")
            // The dialog stays open: the person may come back to it.
            onClicked: if (tip.vm) tip.vm.openUpdatePage()
        }
    }
}
