import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Layouts
import "../../pages/send/send_tab"

// Help for when the receiving device does not show up. Only its close button closes it; it goes by
// itself once a peer paired through one of the pages opened from it.
SendDialog {
    id: dialog
    required property QtObject vm
    outsideCloses: false
    showClose: true
    width: 500
    heading: Tr.t("find_device_help.title")

    Connections {
        target: dialog.vm
        function onPaired() { dialog.answer(null) }
    }


    FindDeviceSteps {
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 26
        Layout.bottomMargin: 40
        onShareApp: dialog.vm.shareApp()
        onQrCode: dialog.vm.pushQrCode()
        onPasswordCode: dialog.vm.pushPasswordCode()
    }
}
