import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The installed applications to send one of: a search, two filter switches, the count and the list.
// This desktop build has no list of installed applications, so it shows none.
Page {
    id: page
    property var vm
    // The page's name for screen readers too.
    title: Tr.t("apkPickerPage.title")

    background: Rectangle { color: AppTheme.background }

    header: NoTooltipAppBar {
        title: page.title
        actions: [
            ToolButton {
                objectName: "filterMenuButton"
                Accessible.name: Tr.t("general.more")
                icon.source: "qrc:/kestrow/img/ic_setting_desktop.svg"
                onClicked: filterMenu.open()
                AppMenu {
                    id: filterMenu
                    title: Tr.t("general.more")
                    y: parent.height
                    MenuItem {
                        objectName: "excludeSystemApps"
                        height: 48
                        checkable: true
                        checked: page.vm ? page.vm.excludeSystemApps : true
                        text: Tr.t("apkPickerPage.excludeSystemApps")
                        onTriggered: page.vm.toggleSystemApps()
                    }
                    MenuItem {
                        objectName: "excludeAppsWithoutLaunchIntent"
                        height: 48
                        checkable: true
                        checked: page.vm ? page.vm.excludeAppsWithoutLaunchIntent : true
                        text: Tr.t("apkPickerPage.excludeAppsWithoutLaunchIntent")
                        onTriggered: page.vm.toggleLaunchIntent()
                    }
                }
                FocusMark { radius: Math.min(width, height) / 2 }
            }
        ]
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 15
        spacing: 10

        TextField {
            id: search
            objectName: "searchField"
            Layout.fillWidth: true
            Layout.maximumWidth: 600
            Layout.alignment: Qt.AlignHCenter
            leftPadding: 40
            rightPadding: clear.visible ? 40 : 12
            onTextEdited: page.vm.setQuery(text)
            Label {
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: "\u2315"
                font.pixelSize: 18
                color: AppTheme.onSurface
            }
            ToolButton {
                id: clear
                objectName: "clearButton"
                Accessible.name: Tr.t("general.delete")
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: page.vm ? page.vm.query !== "" : false
                text: "\u2715"
                onClicked: {
                    search.clear()
                    page.vm.setQuery("")
                }
                FocusMark { radius: Math.min(width, height) / 2 }
            }
        }

        Label {
            objectName: "appCount"
            Layout.fillWidth: true
            Layout.maximumWidth: 600
            Layout.alignment: Qt.AlignHCenter
            text: Tr.t("apkPickerPage.apps", {count: page.vm ? page.vm.count : 0})
            color: AppTheme.onSurface
        }

        BusyIndicator {
            objectName: "loading"
            Layout.alignment: Qt.AlignHCenter
            visible: page.vm ? page.vm.loading : true
            running: visible
        }

        ListView {
            id: list
            objectName: "appList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.maximumWidth: 600
            Layout.alignment: Qt.AlignHCenter
            visible: page.vm ? !page.vm.loading : false
            clip: true
            model: page.vm ? page.vm.apps : []
            delegate: ItemDelegate {
                required property var modelData
                required property int index
                objectName: "app" + index
                width: ListView.view.width
                height: 80
                onClicked: page.vm.pick(index)
                contentItem: RowLayout {
                    spacing: 10
                    FileThumbnail {
                        fileType: "apk"
                        size: 60
                    }
                    // At the start of the row beside the picture, on a mirrored page too, whatever
                    // letters an app's name begins with.
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            Layout.fillWidth: true
                            text: modelData.name
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignLeft
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: AppTheme.onSurface
                        }
                        Label {
                            Layout.fillWidth: true
                            text: modelData.details
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignLeft
                            color: AppTheme.onSurface
                            opacity: 0.7
                        }
                        Label {
                            Layout.fillWidth: true
                            text: modelData.packageName
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignLeft
                            elide: Text.ElideRight
                            color: AppTheme.onSurface
                            opacity: 0.7
                        }
                    }
                }
            }
        }
    }
}
