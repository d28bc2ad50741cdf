import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material

// Looks for devices again: from the current address, or, with several addresses and a known Wi-Fi
// address, from the one chosen in its menu.
Item {
    id: root
    required property QtObject vm
    implicitWidth: 40
    implicitHeight: 40

    RoundButton {
        id: button
        anchors.fill: parent
        flat: true
        Accessible.name: Tr.t("sendTab.scan")
        ToolTip.visible: hovered && root.vm.addressMenu
        ToolTip.text: Tr.t("sendTab.scan")
        contentItem: RotatingWidget {
            turnDuration: 2000
            rotating: root.vm.scanning
            Image {
                width: 22
                height: 22
                sourceSize: Qt.size(44, 44)
                source: "qrc:/kestrow/img/ic_scan.svg"
            }
        }
        onClicked: root.vm.addressMenu ? addressMenu.open() : root.vm.rescan()
        FocusMark { radius: Math.min(width, height) / 2 }
    }

    AppMenu {
        id: addressMenu
        title: Tr.t("sendTab.scan")
        objectName: "addressMenu"
        x: -5
        y: 40
        Repeater {
            model: root.vm.addresses
            delegate: MenuItem {
                required property var modelData
                height: 48
                text: modelData.ip + (modelData.current ? "  \u2713" : "")
                // Pressed by screen readers too: the style gives a menu row no press action.
                Accessible.onPressAction: clicked()
                icon.source: modelData.wifi ? "qrc:/kestrow/img/net_wifi.svg" : "qrc:/kestrow/img/net_wired.svg"
                icon.color: "transparent"
                highlighted: modelData.current
                onTriggered: root.vm.selectIp(modelData.ip)
            }
        }
    }
}
