import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrow
import "../settings_tab"
import "../../account/account_area"

// The narrow layout's second settings page: server, warnings, the information entries and the
// account.
Item {
    id: page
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
            title: Tr.t("setting_more.title")
            backgroundColor: AppTheme.background
        }

        ResponsiveListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            ColumnLayout {
                spacing: 12
                ServerSection { Layout.fillWidth: true; vm: page.vm; boldHeading: true }
                Warnings { Layout.fillWidth: true; vm: page.vm }
                Label {
                    Layout.topMargin: 10
                    text: Tr.t("settingsTab.other.title")
                    font.pixelSize: 16
                    font.bold: true
                    color: AppTheme.onSurface
                }
                OtherCard { Layout.fillWidth: true; vm: page.vm; analyticsPage: "更多设置页" }
                AccountArea { Layout.alignment: Qt.AlignHCenter; Layout.topMargin: 12; vm: page.vm.account }
            }
        }
    }
}
