import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow
import "../account_area"

// Log in with a mainland mobile number and an SMS code.
Item {
    id: page
    required property QtObject vm

    function handleBack() {
        page.vm.back()
        return true
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.dark ? "#1E1F24" : "#F5F5F7"
        // A tap outside the two fields takes the keyboard focus away: a backdrop, no control.
        TapHandler { onTapped: page.forceActiveFocus() }
        Accessible.ignored: true
    }

    NoTooltipAppBar {
        id: appBar
        anchors.left: parent.left
        anchors.right: parent.right
        backgroundColor: "transparent"
        popsRoute: false
        onBackPressed: page.vm.back()
    }

    ColumnLayout {
        anchors.top: appBar.bottom
        anchors.topMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        // Wide enough for the code field's hint beside the send-code action in full.
        width: Math.min(parent.width - 64, 460)
        spacing: 16

        LoginHeader { Layout.alignment: Qt.AlignHCenter }

        Item { Layout.preferredHeight: 16 }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 50
            radius: 25
            color: AppTheme.dark ? "#2A2B31" : "white"
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 18
                anchors.rightMargin: 18
                spacing: 10
                AssetImage { Layout.preferredWidth: 20; Layout.preferredHeight: 20; smooth: true; asset: "assets/img/ic_login_phone.png" }
                TextField {
                    id: phoneField
                    objectName: "phoneField"
                    Accessible.name: placeholderText
                    Layout.fillWidth: true
                    placeholderText: Tr.t("login.phone_hint")
                    maximumLength: page.vm.maxPhoneLength
                    inputMethodHints: Qt.ImhDialableCharactersOnly
                    background: null
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 50
            radius: 25
            color: AppTheme.dark ? "#2A2B31" : "white"
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 18
                anchors.rightMargin: 18
                spacing: 10
                AssetImage { Layout.preferredWidth: 20; Layout.preferredHeight: 20; smooth: true; asset: "assets/img/ic_login_code.png" }
                TextField {
                    id: codeField
                    objectName: "codeField"
                    Accessible.name: placeholderText
                    Layout.fillWidth: true
                    placeholderText: Tr.t("login.code_hint")
                    maximumLength: page.vm.maxCodeLength
                    inputMethodHints: Qt.ImhDigitsOnly
                    background: null
                }
                Rectangle { Layout.preferredWidth: 1; Layout.preferredHeight: 20; color: "#D8D8DE" }
                Text {
                    objectName: "sendCodeButton"
                    text: page.vm.codeLabel
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    color: page.vm.counting ? "#A0A0A8" : AppTheme.onSurface
                    TapHandler { onTapped: page.vm.sendCode(phoneField.text) }
                    activeFocusOnTab: true
                    Keys.onSpacePressed: page.vm.sendCode(phoneField.text)
                    Keys.onReturnPressed: page.vm.sendCode(phoneField.text)
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    Accessible.onPressAction: page.vm.sendCode(phoneField.text)
                    FocusMark { radius: 4 }
                }
            }
        }

        ConsentRow {
            Layout.alignment: Qt.AlignHCenter
            checked: page.vm.consent
            onToggled: page.vm.toggleConsent()
            onDocumentTapped: function (which) { page.vm.openDocument(which) }
        }

        Button {
            id: signInButton
            objectName: "signInButton"
            Layout.fillWidth: true
            Layout.preferredHeight: 50
            text: Tr.t("settingsTab.other.login")
            contentItem: Text {
                text: signInButton.text
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 16
                color: "white"
            }
            background: Rectangle {
                radius: 25
                color: parent.down ? Qt.darker(AppTheme.primary, 1.15) : AppTheme.primary
            }
            onClicked: page.vm.login(phoneField.text, codeField.text)
            FocusMark {}
        }

        Text {
            objectName: "otherLoginLink"
            Layout.alignment: Qt.AlignHCenter
            text: Tr.t("login.other_login")
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: "#8E8E93"
            TapHandler { onTapped: page.vm.otherLogin() }
            activeFocusOnTab: true
            Keys.onSpacePressed: page.vm.otherLogin()
            Keys.onReturnPressed: page.vm.otherLogin()
            Accessible.role: Accessible.Link
            Accessible.name: text
            Accessible.onPressAction: page.vm.otherLogin()
            FocusMark { radius: 4 }
        }
    }

    BusyOverlay { anchors.fill: parent; visible: page.vm.busy }
}
