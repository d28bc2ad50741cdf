import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The whole selection, with each item's size, and per-item edit (texts) and delete.
Page {
    id: page
    required property QtObject vm
    // The page's name for screen readers too.
    title: Tr.t("sendTab.selection.title")

    header: NoTooltipAppBar {
        title: page.title
    }

    ListView {
        id: list
        objectName: "selectedFiles"
        anchors.fill: parent
        anchors.leftMargin: Math.max(10, (parent.width - 600) / 2)
        anchors.rightMargin: anchors.leftMargin
        spacing: 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        model: page.vm.items
        header: RowLayout {
            width: list.width
            height: 70
            ColumnLayout {
                Label { text: Tr.t("sendTab.selection.files", {count: page.vm.fileCount}) }
                Label { text: Tr.t("sendTab.selection.size", {size: page.vm.totalSize}) }
            }
            Item { Layout.fillWidth: true }
            FilledButton {
                objectName: "deleteAllButton"
                implicitWidth: 100
                implicitHeight: 40
                text: Tr.t("selectedFilesPage.deleteAll")
                onClicked: page.vm.clearAll(true)
            }
        }
        delegate: ItemDelegate {
            id: row
            required property var item
            required property int index
            objectName: "selectedRow" + index
            width: list.width
            height: 64
            Accessible.name: row.item.name
            // Reached by Tab and opened by Space, as a click opens it.
            focusPolicy: Qt.StrongFocus
            Accessible.onPressAction: clicked()
            FocusMark { anchors.margins: 1 }
            background: Rectangle { radius: 10; color: AppTheme.dark ? "#2A2A30" : "white" }
            onClicked: if (row.item.path) NativeHelpers.openFile(row.item.path)
            contentItem: RowLayout {
                spacing: 12
                ItemThumbnail {
                    Layout.preferredWidth: 44
                    Layout.preferredHeight: 44
                    thumbnail: row.item.thumbnail
                    icon: row.item.icon
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    // Cut in the middle: the end of a long name tells the items apart. Beside its
                    // icon whatever the script of the name: at the right on a mirrored page.
                    Label {
                        Layout.fillWidth: true
                        text: row.item.name
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignLeft
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        FullTextTip {}
                    }
                    Label { text: row.item.size; color: "#939393"; font.pixelSize: 12 }
                }
                ToolButton {
                    visible: row.item.text
                    objectName: "editButton"
                    Accessible.name: Tr.t("general.edit")
                    icon.source: "qrc:/kestrow/img/ic_edit_selection.svg"
                    icon.color: "transparent"
                    onClicked: page.vm.editText(row.index)
                    FocusMark { radius: Math.min(width, height) / 2 }
                }
                ToolButton {
                    objectName: "deleteButton"
                    Accessible.name: Tr.t("general.delete")
                    icon.source: "qrc:/kestrow/img/ic_delete_item.svg"
                    icon.color: "transparent"
                    onClicked: page.vm.removeFromPage(row.index)
                    FocusMark { radius: Math.min(width, height) / 2 }
                }
            }
        }
        footer: Item { height: 15 }
    }
}
