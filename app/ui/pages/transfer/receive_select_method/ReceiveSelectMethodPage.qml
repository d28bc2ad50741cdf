import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import ".."
import "../receive_tab"

// How to be reached by a sender, with the two discovery-free ways to receive. Only the phone layout
// leads here; the desktop receive tab shows the same without the scan option.
Item {
    id: page
    required property QtObject vm

    function handleBack() { navigator.pop(); return true }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.background
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            Layout.leftMargin: 8
            BackButton {
                objectName: "backButton"
                onClicked: page.handleBack()
            }
            Label {
                text: Tr.t("receive_select_method_page.title")
                font.pixelSize: 20
            }
            Item { Layout.fillWidth: true }
        }

        ReceiveSteps {
            Layout.fillWidth: true
            Layout.leftMargin: 40
            Layout.rightMargin: 40
            onShareApp: {
                Analytics.click("分享应用", "接收文件页")
                page.vm.shareApp()
            }
        }

        ReceiveNickname {
            Layout.alignment: Qt.AlignHCenter
            nickname: page.vm.nickname
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.maximumWidth: 420
            Layout.alignment: Qt.AlignHCenter
            spacing: 12
            Rectangle { Layout.fillWidth: true; height: 1; color: AppTheme.colors.outlineVariant }
            Label { text: Tr.t("receive_select_method_page.other_methods"); color: AppTheme.onSurfaceVariant }
            Rectangle { Layout.fillWidth: true; height: 1; color: AppTheme.colors.outlineVariant }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 40
            TransferButton {
                objectName: "scanCodeOption"
                flat: true
                text: Tr.t("receive_select_method_page.scan_code")
                onClicked: {
                    Analytics.click("扫码接收", "接收文件页")
                    navigator.push("/ReceiveScanCodePage")
                }
            }
            TransferButton {
                objectName: "passwordCodeOption"
                flat: true
                text: Tr.t("receive_select_method_page.password_code")
                onClicked: {
                    Analytics.click("口令码接收", "接收文件页")
                    page.vm.openPasswordCode()
                }
            }
        }

        Item { Layout.fillHeight: true }
    }
}
