import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow
import "../../../dialogs/account"
import "../account_area"

// Log in with WeChat (and Sign in with Apple, laid out but hidden). Both need the consent box, or
// the consent sheet when it is not ticked.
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
        anchors.topMargin: 40
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 64, 360)
        spacing: 16

        LoginHeader { Layout.alignment: Qt.AlignHCenter }

        Item { Layout.preferredHeight: 40 }

        Button {
            id: wechatButton
            objectName: "wechatButton"
            Layout.fillWidth: true
            Layout.preferredHeight: 50
            text: Tr.t("supplement.wechat_login")
            contentItem: Text {
                text: wechatButton.text
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 16
                color: "white"
            }
            background: Rectangle {
                radius: 25
                color: parent.down ? "#06A050" : "#07C160"
            }
            onClicked: page.vm.wechatLogin()
            FocusMark {}
        }

        // Hidden, and out of the layout: an invisible button's place would be an empty gap.
        Button {
            objectName: "appleButton"
            Layout.fillWidth: true
            Layout.preferredHeight: 50
            visible: false
            enabled: false
            contentItem: Row {
                spacing: 8
                anchors.centerIn: parent
                AssetImage { width: 35; height: 35; asset: "assets/img/login_apple.png" }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: Tr.t("account.loginWithApple")
                    textFormat: Text.PlainText
                    font.pixelSize: 16
                    color: "black"
                }
            }
            background: Rectangle { radius: 25; color: "white"; border.color: "black" }
            onClicked: page.vm.appleLogin()
        }

        ConsentRow {
            Layout.alignment: Qt.AlignHCenter
            checked: page.vm.consent
            onToggled: page.vm.toggleConsent()
            onDocumentTapped: function (which) { page.vm.openDocument(which) }
        }
    }

    BusyOverlay { anchors.fill: parent; visible: page.vm.busy }
}
