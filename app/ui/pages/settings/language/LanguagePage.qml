import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrow

// The language choice: the device's language first, then every locale by its own name; the stored
// choice carries a green check.
Item {
    id: page
    required property QtObject vm

    function handleBack() {
        page.vm.back()
        return true
    }

    Connections {
        target: page.vm
        function onTitleChosen(title) {
            if (page.Window.window) page.Window.window.title = title
        }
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
            title: Tr.t("settingsTab.general.language")
            backgroundColor: AppTheme.background
        }

        // The scroll bar beside the rows, not over them: on their right, or on their left when the
        // layout is mirrored.
        // As wide as the page up to 600, and centred on it.
        RowLayout {
            objectName: "languageColumn"
            Layout.fillHeight: true
            Layout.fillWidth: true
            Layout.maximumWidth: 600
            Layout.alignment: Qt.AlignHCenter
            spacing: 0

            ListView {
                id: list
                objectName: "languageList"
                Layout.fillHeight: true
                Layout.fillWidth: true
                clip: true
                model: page.vm.rows
                // The row chosen from the keyboard: choosing builds the rows anew (the list goes back
                // to its top), and the list goes back to where it stood and the focus to that row
                // instead of leaving the list (the next Tab goes on from it).
                property int keyboardRow: -1
                property real keptY: 0
                onModelChanged: if (keyboardRow >= 0) Qt.callLater(function () {
                    list.contentY = list.keptY
                    list.positionViewAtIndex(list.keyboardRow, ListView.Contain)
                    const row = list.itemAtIndex(list.keyboardRow)
                    if (row && !row.activeFocus) row.forceActiveFocus(Qt.TabFocusReason)
                })
                boundsBehavior: Flickable.StopAtBounds
                // Every row is made at once (there are some fifty): Tab goes from row to row through
                // the rows that exist, and a scrolled list makes the rows past its edge only some
                // frames later, so on a busy machine Tab left the list before its last rows.
                cacheBuffer: Math.max(0, count * 48)
                ScrollBar.vertical: languageBar
                delegate: ItemDelegate {
                    required property var modelData
                    required property int index
                    objectName: "languageRow" + index
                    // Read by screen readers; the row draws its own label.
                    text: modelData.name !== "" ? modelData.name : Tr.t("settingsTab.general.languageOptions.system")
                    width: list.width
                    height: 48
                    onClicked: {
                        list.keyboardRow = visualFocus ? index : -1
                        list.keptY = list.contentY
                        page.vm.choose(index)
                    }
                    // Reached by Tab and chosen by Space, as a click chooses it.
                    focusPolicy: Qt.StrongFocus
                    Accessible.onPressAction: clicked()
                    FocusMark { anchors.margins: 2 }
                    contentItem: RowLayout {
                        spacing: 10
                        Label {
                            objectName: "languageName"
                            text: modelData.name !== "" ? modelData.name : Tr.t("settingsTab.general.languageOptions.system")
                            textFormat: Text.PlainText
                            font.pixelSize: 15
                            color: AppTheme.onSurface
                        }
                        Image {
                            objectName: "check"
                            visible: modelData.selected
                            Layout.preferredWidth: 20
                            Layout.preferredHeight: 20
                            sourceSize: Qt.size(40, 40)
                            source: "qrc:/kestrow/img/ic_check_circle.svg"
                        }
                        Item { Layout.fillWidth: true }
                    }
                }
            }

            ScrollBar {
                id: languageBar
                objectName: "languageBar"
                Layout.fillHeight: true
            }
        }
    }
}
