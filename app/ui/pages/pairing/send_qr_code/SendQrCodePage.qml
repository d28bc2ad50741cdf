import QtQuick
import Kestrow
import Kestrow.Pairing
import QtQuick.Controls
import QtQuick.Layouts
import ".."

// The own QR code for a peer that scans it to receive: the steps and the code card with its refresh
// button. While the server is stopped the code is covered; refresh then restarts the server first.
Item {
    id: page
    required property QtObject vm

    Rectangle {
        anchors.fill: parent
        color: AppTheme.background
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        PairingAppBar { title: Tr.t("send_qr_code_page.title") }

        PairingSteps {
            section: "send_qr_code_page"
            onShareApp: {
                Analytics.click("分享应用", "二维码发送")
                page.vm.shareApp()
            }
            Layout.fillWidth: true
            Layout.leftMargin: 32
            Layout.rightMargin: 32
            Layout.topMargin: 8
        }

        Rectangle {
            objectName: "codeCard"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 24
            Layout.preferredWidth: 300
            Layout.preferredHeight: 222
            radius: 16
            color: AppTheme.dark ? "#25252D" : "#FFFFFF"
            border.color: AppTheme.dark ? "#2E2E38" : "#E7E7EF"

            Text {
                id: waiting
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                anchors.top: parent.top
                anchors.topMargin: 18
                anchors.horizontalCenter: parent.horizontalCenter
                text: Tr.t("send_qr_code_page.waiting")
                font.pixelSize: 14
                color: AppTheme.onSurfaceVariant
            }
            RefreshButton {
                objectName: "refreshButton"
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 6
                spinning: page.vm.refreshing
                onClicked: page.vm.refresh()
            }
            Item {
                anchors.top: waiting.bottom
                anchors.topMargin: 16
                anchors.horizontalCenter: parent.horizontalCenter
                width: 148
                height: 148
                QrCode {
                    objectName: "qrCode"
                    anchors.fill: parent
                    text: page.vm.code
                    color: "#000000"
                }
                Rectangle {
                    objectName: "offlineCover"
                    anchors.fill: parent
                    visible: page.vm.offline
                    color: Qt.rgba(0, 0, 0, 0.2)
                    Rectangle {
                        anchors.fill: parent
                        color: Qt.rgba(1, 1, 1, 0.88)
                        z: -1
                    }
                    Text {
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        anchors.fill: parent
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        wrapMode: Text.Wrap
                        text: Tr.t("dialogs.qr.offline_hint")
                        font.pixelSize: 20
                        color: "#FFFFFF"
                        style: Text.Outline
                        styleColor: Qt.rgba(0, 0, 0, 0.35)
                    }
                }
            }
        }

        SecondDeviceNotice {
            address: page.vm.secondDevice
            Layout.fillWidth: true
            Layout.leftMargin: 32
            Layout.rightMargin: 32
            Layout.topMargin: 12
        }

        // What the person does on the other device, in the rest of the page.
        HelpPicture {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.maximumWidth: 660
            Layout.maximumHeight: 282
            Layout.preferredHeight: 282
            Layout.minimumHeight: 120
            Layout.alignment: Qt.AlignHCenter | Qt.AlignTop
            Layout.topMargin: 16
            Layout.leftMargin: 32
            Layout.rightMargin: 32
            asset: "assets/img/" + Tr.imageLanguage + "/help_receive_scan_code_pc.png"
            description: Tr.t("send_qr_code_page.help_picture")
        }

        Item { Layout.fillHeight: true; Layout.minimumHeight: 16 }
    }
}
