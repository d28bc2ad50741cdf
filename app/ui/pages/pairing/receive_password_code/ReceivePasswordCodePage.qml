import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Layouts
import ".."

// Typing the sender's password code: Enter or the receive button asks the sender to pair; a failed
// attempt leaves the error line until the page is left.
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

        PairingAppBar { title: Tr.t("receive_password_code_page.title") }

        PairingSteps {
            section: "receive_password_code_page"
            onShareApp: {
                Analytics.click("分享应用", "口令码接收页")
                page.vm.shareApp()
            }
            Layout.fillWidth: true
            Layout.leftMargin: 32
            Layout.rightMargin: 32
            Layout.topMargin: 8
        }

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 24
            Layout.preferredWidth: 420
            Layout.preferredHeight: 150
            radius: 16
            color: AppTheme.dark ? "#25252D" : "#FFFFFF"
            border.color: AppTheme.dark ? "#2E2E38" : "#E7E7EF"

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 16
                spacing: 8
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: Tr.t("receive_password_code_page.input_prompt")
                    font.pixelSize: 14
                    color: AppTheme.onSurfaceVariant
                }
                TextField {
                    id: field
                    objectName: "codeField"
                    Accessible.name: Tr.t("receive_password_code_page.input_prompt")
                    Layout.fillWidth: true
                    horizontalAlignment: TextInput.AlignHCenter
                    maximumLength: page.vm.maxLength
                    placeholderText: Tr.t("receive_password_code_page.input_hint")
                    font.pixelSize: 34
                    font.bold: true
                    background: Item {}
                    focus: true
                    onAccepted: page.vm.attempt(text)
                }
            }
        }

        Text {
            objectName: "codeError"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 12
            Layout.maximumWidth: 420
            visible: page.vm.codeError || page.vm.refused
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: page.vm.refused ? Tr.t("pairing_confirm.refused") : Tr.t("supplement.code_error")
            color: "#E5484D"
        }

        ElevatedButton {
            objectName: "receiveButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 16
            Layout.preferredWidth: 200
            enabled: !page.vm.busy
            text: Tr.t("receiveTab.title")
            onClicked: {
                Analytics.click("接收", "口令码接收页")
                page.vm.attempt(field.text)
            }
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
            asset: "assets/img/" + Tr.imageLanguage + "/help_send_password_code_pc.png"
            description: Tr.t("receive_password_code_page.help_picture")
        }

        Item { Layout.fillHeight: true; Layout.minimumHeight: 16 }
    }
}
