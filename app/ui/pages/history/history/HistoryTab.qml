import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Layouts

// The history tab: what this device received, newest first, with preview, details, send again and
// deleting. File names come from peers and are shown as plain text.
Item {
    id: tab
    // This view's view model, made by its route's factory.
    required property QtObject vm

    // The focus of the list goes to the row at `y`, or the row shown nearest to it, or to the tab when
    // no row is left; it stays in a dialog that has it, and comes back there when the dialog closes.
    function refocusList(y) {
        const inView = Math.max(list.contentY, Math.min(y + 1, list.contentY + list.height - 1))
        const row = list.itemAtIndex(list.indexAt(1, inView)) ?? list.itemAtIndex(list.count - 1)
        if (row) row.focus = true
        else tab.focus = true
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.background
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Top bar.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 64
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 24
                anchors.verticalCenter: parent.verticalCenter
                text: Tr.t("added.history")
                textFormat: Text.PlainText
                font.pixelSize: 22
                font.weight: Font.Medium
                color: AppTheme.onSurface
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                HistoryIconButton {
                    objectName: "deleteAllButton"
                    visible: !tab.vm.empty
                    asset: "assets/img/history_del_gray.png"
                    tip: Tr.t("receiveHistoryPage.deleteHistory")
                    onClicked: tab.vm.delAllFile()
                }
                HistoryIconButton {
                    objectName: "openFolderButton"
                    visible: !tab.vm.empty
                    asset: "assets/img/history_dir.png"
                    tip: Tr.t("receiveHistoryPage.openFolder")
                    onClicked: tab.vm.openFolder()
                }
            }
        }

        HistoryHeader { Layout.fillWidth: true }

        Column {
            objectName: "emptyHistory"
            visible: tab.vm.empty
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 120
            spacing: 16
            AssetImage {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 160
                height: 120
                asset: "assets/img/ic_data_empty.png"
                smooth: true
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: Tr.t("receiveHistoryPage.empty")
                textFormat: Text.PlainText
                font.pixelSize: 14
                color: "#9B9BA5"
            }
        }

        ListView {
            id: list
            objectName: "historyList"
            visible: !tab.vm.empty
            Layout.fillHeight: true
            Layout.preferredWidth: Math.min(600, tab.width - 30)
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 12
            clip: true
            model: tab.vm.entries
            reuseItems: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            delegate: HistoryRow {
                id: row
                required property int index
                width: ListView.view.width
                objectName: "historyRow" + index
                onTapped: tab.vm.openFile(index)

                // A row whose record went (deleted, or scrolled away) is kept hidden for reuse: none of
                // its controls may keep or take the focus. The focus it held goes to the row shown in
                // its place (the next one), else the nearest row shown, else the tab.
                ListView.onPooled: {
                    let holds = row.focus
                    for (let i = 0; i < row.controls.length; ++i) holds = holds || row.controls[i].focus === true
                    visible = false
                    if (holds) Qt.callLater(tab.refocusList, row.y)
                }
                ListView.onReused: visible = true

                HistoryIconButton {
                    objectName: "deleteButton"
                    asset: "assets/img/history_del_gray.png"
                    name: Tr.t("general.delete")
                    onClicked: tab.vm.delFile(row.index)
                }
                HistoryIconButton {
                    objectName: "sendButton"
                    asset: "assets/img/history_send.png"
                    name: Tr.t("supplement.send_again")
                    onClicked: tab.vm.sendFile(row.index)
                }
                HistoryIconButton {
                    objectName: "infoButton"
                    asset: "assets/img/history_info_pc.png"
                    name: Tr.t("dialogs.fileInfo.title")
                    onClicked: tab.vm.showFileInfo(row.index)
                }
            }
        }
    }
}
