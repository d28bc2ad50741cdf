import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrow
import "../../account/account_area"

// The settings page of the desktop layout: general card, server, receive options, warnings, and the
// information entries, and the account.
Item {
    id: page
    objectName: "settingsPage"
    required property QtObject vm

    function handleBack() {
        page.vm.back()
        return true
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.background
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        NoTooltipAppBar {
            Layout.fillWidth: true
            title: Tr.t("settingsTab.title")
            backgroundColor: AppTheme.background
        }

        ResponsiveListView {
            objectName: "settingsList"
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                spacing: 12
                GeneralCard { Layout.fillWidth: true; vm: page.vm }
                ServerSection { Layout.fillWidth: true; vm: page.vm }
                Label {
                    Layout.topMargin: 10
                    text: Tr.t("general.files")
                    font.pixelSize: 16
                    color: AppTheme.onSurface
                }
                ReceiveCard { Layout.fillWidth: true; vm: page.vm }
                Warnings { Layout.fillWidth: true; vm: page.vm }
                Label {
                    Layout.topMargin: 10
                    text: Tr.t("settingsTab.other.title")
                    font.pixelSize: 16
                    color: AppTheme.onSurface
                }
                OtherCard { Layout.fillWidth: true; vm: page.vm }
                AccountArea { Layout.alignment: Qt.AlignHCenter; Layout.topMargin: 12; vm: page.vm.account }
            }
        }
    }
}
