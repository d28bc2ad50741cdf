import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Layouts
import ".."

// The own password code for a peer that types it. The code follows the chosen local address by
// itself; without one the page says so and copies nothing.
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

        PairingAppBar { title: Tr.t("send_password_code_page.title") }

        PairingSteps {
            section: "send_password_code_page"
            onShareApp: {
                Analytics.click("分享应用", "口令码发送")
                page.vm.shareApp()
            }
            Layout.fillWidth: true
            Layout.leftMargin: 32
            Layout.rightMargin: 32
            Layout.topMargin: 8
        }

        Rectangle {
            id: card
            objectName: "codeCard"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 24
            Layout.preferredWidth: 420
            Layout.preferredHeight: 210
            radius: 16
            color: AppTheme.dark ? "#25252D" : "#FFFFFF"
            border.color: AppTheme.dark ? "#2E2E38" : "#E7E7EF"

            RefreshButton {
                id: refresh
                objectName: "refreshButton"
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 6
                onClicked: {
                    spinning = true
                    spinStop.restart()
                }
                Timer {
                    id: spinStop
                    interval: 1000
                    onTriggered: parent.spinning = false
                }
            }
            ColumnLayout {
                anchors.centerIn: parent
                spacing: 14
                // Beside the refresh icon, never under it: as wide as the card leaves between the
                // icon and its mirror image, wrapped when longer.
                Text {
                    objectName: "waitingText"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.maximumWidth: card.width - 2 * (refresh.width + refresh.anchors.margins + 6)
                    text: Tr.t("send_password_code_page.waiting")
                    // Read by screen readers, before the code.
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: 14
                    color: AppTheme.onSurfaceVariant
                }
                Text {
                    objectName: "codeText"
                    Layout.alignment: Qt.AlignHCenter
                    text: page.vm.code !== "" ? page.vm.code : Tr.t("supplement.no_net")
                    // Read out by screen readers, after the line that asks to show it.
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    font.pixelSize: 40
                    font.bold: true
                    font.letterSpacing: 6
                    color: AppTheme.onSurface
                }
                ElevatedButton {
                    objectName: "copyButton"
                    Layout.alignment: Qt.AlignHCenter
                    text: Tr.t("general.copy")
                    onClicked: {
                        Analytics.click("口令码", "发送_tab")
                        if (page.vm.copyCode())
                            navigator.toast(Tr.t("general.copiedToClipboard") + ":" + page.vm.code)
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
            asset: "assets/img/" + Tr.imageLanguage + "/help_receive_password_code_pc.png"
            description: Tr.t("send_password_code_page.help_picture")
        }

        Item { Layout.fillHeight: true; Layout.minimumHeight: 16 }
    }
}
