import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The selection in short: up to five items by name, an "all" cell leading to the whole list, the
// count and total size, and the buttons to edit, share by link, add more or drop it all. The chat tab
// shows it over its conversation: headed "Files to be sent" with a close that drops it all, the grid
// lower, and without the share, add and corner close buttons.
Item {
    id: selectionLayer
    required property QtObject vm
    property bool inMessageTab: false
    // The lower grid heights of the chat tab.
    property bool compactGrid: false
    property bool hoverAdd: false
    readonly property color cardColor: AppTheme.dark ? "#2A2A30" : "white"
    // Room above and beside the card for the corner close, which the chat tab's form has not.
    readonly property int cornerRoom: inMessageTab ? 0 : 12
    implicitHeight: card.implicitHeight + cornerRoom

    Rectangle {
        id: card
        objectName: "selectionPanel"
        y: selectionLayer.cornerRoom
        width: parent.width - selectionLayer.cornerRoom
        implicitHeight: column.implicitHeight + 24
        radius: 16
        color: AppTheme.dark ? "#232328" : "#F4F4FA"
        // Over a conversation its edge tells it from the messages under it.
        border.width: selectionLayer.inMessageTab ? 1 : 0
        border.color: AppTheme.dark ? "#3A3A40" : "#E2E2EA"

        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: 12
            spacing: 10

            RowLayout {
                objectName: "selectionHeader"
                visible: selectionLayer.inMessageTab
                Layout.fillWidth: true
                spacing: 8
                Image {
                    Layout.preferredWidth: 20
                    Layout.preferredHeight: 20
                    sourceSize: Qt.size(40, 40)
                    source: "qrc:/kestrow/img/ic_need_send.svg"
                }
                Label {
                    objectName: "selectionTitle"
                    Layout.fillWidth: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    text: Tr.t("supplement.files_to_be_send")
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 15
                    font.weight: Font.Medium
                }
                ToolButton {
                    objectName: "dropSelectionButton"
                    Accessible.name: Tr.t("selectedFilesPage.deleteAll")
                    implicitWidth: 32
                    implicitHeight: 32
                    icon.source: "qrc:/kestrow/img/ic_close_black.svg"
                    icon.color: AppTheme.onSurface
                    icon.width: 20
                    icon.height: 20
                    onClicked: selectionLayer.vm.clearAll(false)
                    FocusMark { radius: Math.min(width, height) / 2 }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: selectionLayer.compactGrid ? selectionLayer.vm.compactGridHeight
                                                                   : selectionLayer.vm.gridHeight
                radius: 16
                color: selectionLayer.cardColor
                GridView {
                    id: grid
                    objectName: "selectionGrid"
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    clip: true
                    interactive: selectionLayer.vm.gridScrolls
                    cellWidth: width / 2
                    cellHeight: selectionLayer.vm.fileCount <= 2 ? height : 45
                    model: selectionLayer.vm.cells
                    delegate: Item {
                        id: cell
                        required property var modelData
                        objectName: modelData.all ? "allCell" : "cell" + modelData.index
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData.all ? Tr.t("supplement.action_all") : (modelData.name || "")
                        Accessible.onPressAction: cell.activate()
                        activeFocusOnTab: true
                        Keys.onSpacePressed: cell.activate()
                        Keys.onReturnPressed: cell.activate()
                        FocusMark { anchors.margins: 1; radius: 6 }
                        // The "all" cell opens the whole selection; an item with a path is revealed.
                        function activate() {
                            if (cell.modelData.all) selectionLayer.vm.openSelection()
                            else if (cell.modelData.path) NativeHelpers.openFile(cell.modelData.path)
                        }
                        width: grid.cellWidth
                        height: grid.cellHeight
                        RowLayout {
                            anchors.fill: parent
                            anchors.margins: 4
                            spacing: 8
                            visible: !cell.modelData.all
                            ItemThumbnail {
                                Layout.preferredWidth: 26
                                Layout.preferredHeight: 26
                                thumbnail: cell.modelData.thumbnail || ""
                                icon: cell.modelData.icon || ""
                            }
                            // Cut in the middle, as the history cuts: the end of a long name (its
                            // number, its extension) tells the items apart. Beside its icon whatever
                            // the script of the name: at the right on a mirrored page.
                            Label {
                                objectName: "cellName"
                                Layout.fillWidth: true
                                text: cell.modelData.name || ""
                                textFormat: Text.PlainText
                                horizontalAlignment: Text.AlignLeft
                                elide: Text.ElideMiddle
                                maximumLineCount: 1
                                font.pixelSize: 14
                                FullTextTip {}
                            }
                            ToolButton {
                                objectName: "removeButton"
                                Accessible.name: Tr.t("general.delete")
                                implicitWidth: 24
                                implicitHeight: 24
                                text: "\u2715"
                                font.pixelSize: 11
                                Material.foreground: "#A0A0A0"
                                onClicked: selectionLayer.vm.removeItem(cell.modelData.index)
                                FocusMark { radius: Math.min(width, height) / 2 }
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            anchors.rightMargin: cell.modelData.all ? 0 : 32
                            cursorShape: Qt.PointingHandCursor
                            onClicked: cell.activate()
                        }
                        Label {
                            visible: cell.modelData.all
                            anchors.right: parent.right
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            text: Tr.t("supplement.action_all") + "  \u203A"
                        }
                        Rectangle {
                            visible: cell.modelData.divider
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: 1
                            color: AppTheme.dark ? "#3A3A40" : "#EEEEEE"
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                ColumnLayout {
                    spacing: 2
                    Label {
                        objectName: "fileCount"
                        text: Tr.t("web.files") + ": " + selectionLayer.vm.fileCount
                    }
                    Label {
                        objectName: "totalSize"
                        // The size a run of its own, as the selection page fills it in: a right-to-left
                        // line set its number and its unit in reverse ("MB 4.0").
                        text: Tr.t("web.size") + ": " + Tr.isolated(selectionLayer.vm.totalSize)
                    }
                }
                Item { Layout.fillWidth: true }
                ToolButton {
                    objectName: "editButton"
                    Accessible.name: Tr.t("general.edit")
                    icon.source: "qrc:/kestrow/img/ic_edit_selection.svg"
                    icon.color: "transparent"
                    icon.width: 24
                    icon.height: 24
                    onClicked: selectionLayer.vm.openSelection()
                    FocusMark { radius: Math.min(width, height) / 2 }
                }
                ToolButton {
                    objectName: "shareLinkButton"
                    Accessible.name: Tr.t("webSharePage.title")
                    icon.source: "qrc:/kestrow/img/ic_share_url.svg"
                    icon.color: "transparent"
                    icon.width: 24
                    icon.height: 24
                    visible: !selectionLayer.inMessageTab
                    onClicked: selectionLayer.vm.shareLink()
                    FocusMark { radius: Math.min(width, height) / 2 }
                }
                Rectangle {
                    objectName: "addButton"
                    Accessible.role: Accessible.Button
                    Accessible.name: Tr.t("general.add")
                    Accessible.onPressAction: selectionLayer.vm.add()
                    activeFocusOnTab: true
                    Keys.onSpacePressed: selectionLayer.vm.add()
                    Keys.onReturnPressed: selectionLayer.vm.add()
                    FocusMark {}
                    visible: !selectionLayer.inMessageTab
                    implicitWidth: addLabel.implicitWidth + 32
                    implicitHeight: 36
                    radius: 8
                    color: AppTheme.primary
                    opacity: selectionLayer.hoverAdd ? 0.9 : 1
                    Label {
                        id: addLabel
                        anchors.centerIn: parent
                        text: Tr.t("general.add")
                        color: AppTheme.onPrimary
                    }
                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onEntered: selectionLayer.hoverAdd = true
                        onExited: selectionLayer.hoverAdd = false
                        onClicked: selectionLayer.vm.add()
                    }
                }
            }
        }
    }

    Image {
        objectName: "clearButton"
        Accessible.role: Accessible.Button
        Accessible.name: Tr.t("selectedFilesPage.deleteAll")
        Accessible.onPressAction: selectionLayer.vm.clearAll(false)
        activeFocusOnTab: true
        Keys.onSpacePressed: selectionLayer.vm.clearAll(false)
        Keys.onReturnPressed: selectionLayer.vm.clearAll(false)
        FocusMark { radius: width / 2 }
        visible: !selectionLayer.inMessageTab
        x: card.width - width / 2 - 6
        y: 0
        width: 37
        height: 37
        sourceSize: Qt.size(74, 74)
        source: "qrc:/kestrow/img/ic_close_circle.svg"
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: selectionLayer.vm.clearAll(false)
        }
    }
}
