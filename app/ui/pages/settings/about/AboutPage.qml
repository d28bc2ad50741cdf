import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrow

// The application's logo, name and version.
Item {
    id: page
    required property QtObject vm

    function handleBack() {
        page.vm.back()
        return true
    }

    Component.onCompleted: Qt.callLater(page.vm.firstFrame)

    Rectangle {
        anchors.fill: parent
        color: AppTheme.background
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        NoTooltipAppBar {
            Layout.fillWidth: true
            title: Tr.t("aboutPage.title")
            backgroundColor: AppTheme.background
        }
        Item { Layout.preferredHeight: 20 }
        DrovikLogo { Layout.alignment: Qt.AlignHCenter }
        Item { Layout.preferredHeight: 20 }
        Label {
            objectName: "versionLine"
            Layout.alignment: Qt.AlignHCenter
            visible: page.vm.version !== ""
            text: Tr.t("added.version") + ": " + page.vm.version
            font.pixelSize: 15
            color: AppTheme.onSurface
        }
        Item { Layout.fillHeight: true }
        Item { Layout.preferredHeight: 20 }
    }
}
