import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrow
import "../settings_tab"

// The settings tab of the narrow layout: language, alias and the receive options, then the entry to
// the page with the rest. The desktop window never gets this narrow; the route opens it directly.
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

    ResponsiveListView {
        anchors.fill: parent
        ColumnLayout {
            spacing: 12
            GeneralCard { Layout.fillWidth: true; vm: page.vm }
            ReceiveCard { Layout.fillWidth: true; vm: page.vm }
            SettingsCard {
                Layout.fillWidth: true
                SettingsRow {
                    objectName: "moreRow"
                    text: Tr.t("setting_more.title")
                    arrow: true
                    onTapped: page.vm.openMore()
                }
            }
        }
    }
}
