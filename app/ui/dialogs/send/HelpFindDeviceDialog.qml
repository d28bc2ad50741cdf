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
        onShareApp: {
            Analytics.click("分享应用", "没找到设备弹窗")
            dialog.vm.shareApp()
        }
        onQrCode: {
            Analytics.click("二维码发送", "没找到设备弹窗")
            dialog.vm.pushQrCode()
        }
        onPasswordCode: {
            Analytics.click("口令码发送", "没找到设备弹窗")
            dialog.vm.pushPasswordCode()
        }
    }
}
