import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrow

// The account in the settings: who is signed in and "Sign out", or "Sign in" while nobody is.
ColumnLayout {
    id: area
    property QtObject vm: null
    visible: vm !== null
    spacing: 8

    Text {
        objectName: "accountName"
        Layout.alignment: Qt.AlignHCenter
        visible: area.vm !== null && area.vm.isLogin && area.vm.displayName !== ""
        text: area.vm ? area.vm.displayName : ""
        textFormat: Text.PlainText
        font.pixelSize: 15
        color: AppTheme.onSurface
    }
    ElevatedButton {
        objectName: area.vm && area.vm.isLogin ? "logoutButton" : "loginButton"
        Layout.alignment: Qt.AlignHCenter
        text: area.vm && area.vm.isLogin ? Tr.t("settingsTab.other.logout") : Tr.t("settingsTab.other.login")
        onClicked: area.vm.isLogin ? area.vm.logout() : area.vm.login()
    }
}
