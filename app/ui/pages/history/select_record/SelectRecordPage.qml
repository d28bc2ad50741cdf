import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Layouts
import "../history"

// Choosing earlier received files to send: a tap on a row chooses it (or explains why it cannot be
// chosen), a tap on its thumbnail opens it, and confirm adds the chosen ones to the selection.
Item {
    id: page
    required property QtObject vm

    Rectangle {
        anchors.fill: parent
        color: AppTheme.background
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        NoTooltipAppBar {
            Layout.fillWidth: true
            title: Tr.t("added.history")
        }

        HistoryHeader { Layout.fillWidth: true }

        Column {
            objectName: "emptyHistory"
            visible: page.vm.empty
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
            objectName: "recordList"
            visible: !page.vm.empty
            Layout.fillHeight: true
            Layout.preferredWidth: Math.min(600, page.width - 30)
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 12
            clip: true
            model: page.vm.entries
            reuseItems: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            delegate: HistoryRow {
                id: row
                required property int index
                required property string entryId
                readonly property bool chosen: page.vm.selectedIds.indexOf(entryId) >= 0
                width: ListView.view.width
                objectName: "recordRow" + index
                thumbnailIsControl: true
                onTapped: page.vm.toggleSelection(index)
                // A row here is chosen or not: a check box to screen readers.
                Accessible.role: Accessible.CheckBox
                Accessible.checkable: true
                Accessible.checked: row.chosen
                onThumbnailTapped: page.vm.openFile(index)

                Item {
                    width: 44
                    height: 40
                    AssetImage {
                        objectName: "checkMark"
                        anchors.centerIn: parent
                        width: 22
                        height: 22
                        smooth: true
                        asset: row.chosen ? "assets/img/ic_check_yes_purple.png" : "assets/img/ic_check_no.png"
                    }
                }
            }
        }

        Button {
            id: confirmButton
            objectName: "confirmButton"
            visible: page.vm.selectedCount > 0
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: Math.min(600, page.width - 30)
            Layout.preferredHeight: 50
            Layout.bottomMargin: 20
            text: Tr.t("supplement.has_select", {count: page.vm.selectedCount})
            contentItem: Text {
                text: confirmButton.text
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 16
                color: "white"
            }
            background: Rectangle {
                radius: 25
                color: parent.down ? "#6A6AC4" : "#7F7FD6"
            }
            onClicked: page.vm.confirm()
            FocusMark {}
        }
    }
}
