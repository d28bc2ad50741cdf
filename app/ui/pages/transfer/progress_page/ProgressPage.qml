import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import ".."

// The progress of one transfer: a warning, one row per file, and a panel at the bottom with the
// totals and the ways out. File names come from the peer: plain text only.
Item {
    id: page
    required property QtObject vm

    function handleBack() { return page.vm.back() }

    Component.onCompleted: Qt.callLater(page.vm.firstFrame)

    function fileIcon(type) {
        switch (type) {
        case "image": return "ic_type_pic"
        case "video": return "ic_type_video"
        case "pdf": return "ic_type_pdf"
        case "text": return "ic_type_text"
        case "apk": return "ic_type_application"
        case "xls": return "ic_type_xls"
        case "ppt": return "ic_type_ppt"
        case "word": return "ic_type_word"
        case "zip": return "ic_type_zip"
        case "music": return "ic_type_music"
        case "document": return "ic_type_document"
        default: return "ic_type_other"
        }
    }

    readonly property color accent: AppTheme.primary
    readonly property string title: page.vm.receiving ? Tr.t("progressPage.titleReceiving")
                                                      : Tr.t("progressPage.titleSending")

    Rectangle {
        anchors.fill: parent
        color: AppTheme.background
    }

    // Closing the sheet without choosing counts as yes: the transfer is cancelled.
    AppDialog {
        id: cancelSheet
        objectName: "cancelSheet"
        property bool answered: false
        modal: true
        focus: true
        anchors.centerIn: parent
        width: 420
        title: Tr.t("dialogs.cancelSession.title")
        onOpened: answered = false
        onClosed: if (!answered) page.vm.cancelAnswered(true)
        Label {
            width: parent.width
            wrapMode: Text.Wrap
            text: Tr.t("dialogs.cancelSession.content")
        }
        footer: DialogButtonBox {
            TransferButton {
                objectName: "cancelSheetNo"
                text: Tr.t("general.continueStr")
                flat: true
                onClicked: { cancelSheet.answered = true; page.vm.cancelAnswered(false); cancelSheet.close() }
            }
            TransferButton {
                objectName: "cancelSheetYes"
                text: Tr.t("general.cancel")
                primary: true
                onClicked: { cancelSheet.answered = true; page.vm.cancelAnswered(true); cancelSheet.close() }
            }
        }
    }

    Connections {
        target: page.vm
        function onAskCancel() { cancelSheet.open() }
    }

    ErrorDialog {
        id: errorDialog
        objectName: "errorDialog"
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: !page.vm.empty

        // App bar, only when asked for.
        RowLayout {
            visible: page.vm.appBarVisible
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            Layout.leftMargin: 8
            BackButton {
                objectName: "backButton"
                onClicked: page.vm.back()
            }
            Label {
                text: page.title
                font.pixelSize: 20
            }
            Item { Layout.fillWidth: true }
        }

        // The warning banner, while there is a transfer to keep going.
        RowLayout {
            visible: page.vm.transferRunning
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 16
            spacing: 6
            Rectangle {
                width: 18; height: 18; radius: 9
                color: "#E53935"
                Label { anchors.centerIn: parent; text: "!"; color: "white"; font.bold: true; font.pixelSize: 12 }
            }
            Label {
                objectName: "wakeLockHint"
                Layout.fillWidth: true
                text: Tr.t("supplement.wake_lock_hint")
                color: "#E53935"
                wrapMode: Text.Wrap
            }
        }

        ListView {
            id: list
            objectName: "fileList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: page.vm.rows
            reuseItems: true
            ScrollBar.vertical: ScrollBar {}

            header: Column {
                width: list.width
                leftPadding: 24
                rightPadding: 24
                topPadding: 12
                spacing: 6
                // Full-width lines, so that a mirrored layout starts them at the right edge.
                Label {
                    visible: !page.vm.appBarVisible
                    width: list.width - 48
                    horizontalAlignment: Text.AlignLeft
                    text: page.title
                    font.pixelSize: 26
                    font.bold: true
                }
                Row {
                    visible: !page.vm.appBarVisible && page.vm.receiving
                    width: list.width - 48
                    spacing: 0
                    Label { text: Tr.t("settingsTab.receive.destination") + ": " }
                    Label {
                        objectName: "destinationLink"
                        text: Tr.isolated(page.vm.destination)
                        textFormat: Text.PlainText
                        color: AppTheme.primary
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: NativeHelpers.openFolder(page.vm.destination)
                        }
                        activeFocusOnTab: true
                        Keys.onSpacePressed: NativeHelpers.openFolder(page.vm.destination)
                        Keys.onReturnPressed: NativeHelpers.openFolder(page.vm.destination)
                        Accessible.role: Accessible.Link
                        Accessible.name: page.vm.destination
                        Accessible.onPressAction: NativeHelpers.openFolder(page.vm.destination)
                        FocusMark { radius: 4 }
                    }
                }
                TextEdit {
                    objectName: "sessionError"
                    visible: page.vm.errorMessage !== ""
                    width: list.width - 48
                    horizontalAlignment: Text.AlignLeft
                    readOnly: true
                    selectByMouse: true
                    wrapMode: Text.Wrap
                    textFormat: TextEdit.PlainText
                    text: page.vm.errorKey !== "" ? Tr.t(page.vm.errorKey) : page.vm.errorMessage
                    color: "orange"
                }
            }

            footer: Item { width: list.width; height: 230 }

            // Light rows: a plain item with a tap handler, the files' pictures decoded off the GUI thread.
            delegate: Item {
                id: row
                required property int index
                required property string name
                required property string sizeText
                required property string fileType
                required property string fileStatus
                required property string stateKey
                required property double progress
                required property string path
                required property string errorText
                required property string thumbnail
                objectName: "fileRow" + index
                width: list.width
                height: 72
                TapHandler {
                    enabled: row.path !== ""
                    onTapped: NativeHelpers.openFile(row.path)
                }
                // A file that is there opens from the keyboard too; screen readers call it by its name.
                activeFocusOnTab: row.path !== ""
                Keys.onSpacePressed: if (row.path !== "") NativeHelpers.openFile(row.path)
                Keys.onReturnPressed: if (row.path !== "") NativeHelpers.openFile(row.path)
                Accessible.role: Accessible.Button
                Accessible.name: row.name
                Accessible.onPressAction: if (row.path !== "") NativeHelpers.openFile(row.path)
                FocusMark { anchors.margins: 1 }

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 24
                    anchors.rightMargin: 24
                    spacing: 14
                    ItemThumbnail {
                        Layout.preferredWidth: 44
                        Layout.preferredHeight: 44
                        thumbnail: row.thumbnail
                        icon: "qrc:/kestrow/img/" + page.fileIcon(row.fileType) + ".svg"
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            Label {
                                objectName: "fileName"
                                Layout.maximumWidth: list.width - 260
                                text: row.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                FullTextTip {}
                            }
                            Label {
                                objectName: "fileSize"
                                text: Tr.isolated("(" + row.sizeText + ")")
                                color: AppTheme.onSurfaceVariant
                            }
                            Item { Layout.fillWidth: true }
                        }
                        ProgressBar {
                            objectName: "fileBar"
                            visible: row.fileStatus === "sending"
                            Layout.fillWidth: true
                            value: row.progress
                            background: Rectangle { implicitHeight: 10; radius: 10; color: AppTheme.colors.surfaceContainerHighest }
                            contentItem: Item {
                                implicitHeight: 10
                                Rectangle {
                                    objectName: "fileBarFill"
                                    // Fills from the start of the line: the right in a mirrored layout.
                                    anchors.left: parent.left
                                    width: parent.width * row.progress
                                    height: parent.height
                                    radius: 10
                                    color: page.accent
                                }
                            }
                        }
                        RowLayout {
                            visible: row.fileStatus !== "sending"
                            spacing: 4
                            Label {
                                objectName: "fileState"
                                text: row.stateKey === "" ? "" : Tr.t(row.stateKey)
                                color: row.fileStatus === "skipped" || row.fileStatus === "canceled" ? "grey"
                                     : row.fileStatus === "failed" ? "orange" : AppTheme.primary
                            }
                            ToolButton {
                                objectName: "errorButton"
                                visible: row.errorText !== ""
                                implicitWidth: 28
                                implicitHeight: 28
                                text: "\u24D8"
                                Accessible.name: Tr.t("general.error")
                                Material.foreground: "orange"
                                onClicked: {
                                    errorDialog.text = page.vm.errorDialogText(row.errorText)
                                    errorDialog.open()
                                }
                                FocusMark { radius: Math.min(width, height) / 2 }
                            }
                        }
                    }
                }
            }
        }
    }

    // The panel over the list: the session label, the total bar, the counts and the buttons.
    Rectangle {
        objectName: "totalPanel"
        visible: !page.vm.empty
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: panel.implicitHeight + 40
        color: AppTheme.colors.surfaceContainerLow
        radius: 16

        ColumnLayout {
            id: panel
            anchors.fill: parent
            anchors.margins: 20
            spacing: 6
            Label {
                objectName: "sessionLabel"
                text: page.vm.labelKey === "" ? ""
                    : page.vm.labelKey === "progressPage.total.title.sending"
                      ? Tr.t(page.vm.labelKey, {detail: page.vm.labelDetail}) : Tr.t(page.vm.labelKey)
                font.pixelSize: 16
                font.bold: true
            }
            Rectangle {
                objectName: "totalBar"
                Layout.fillWidth: true
                height: 10
                radius: 5
                color: AppTheme.colors.surfaceContainerHighest
                Rectangle {
                    objectName: "totalBarFill"
                    // Fills from the start of the line: the right in a mirrored layout.
                    anchors.left: parent.left
                    width: parent.width * page.vm.totalProgress
                    height: parent.height
                    radius: 5
                    color: page.accent
                }
            }
            Label {
                objectName: "countLine"
                text: Tr.t("progressPage.total.count", {done: page.vm.finishedCount, total: page.vm.countedTotal})
            }
            Label {
                objectName: "sizeLine"
                text: Tr.t("progressPage.total.size", {curr: page.vm.currentSize, n: page.vm.totalSize})
            }
            Label {
                objectName: "speedLine"
                visible: page.vm.speed !== ""
                text: Tr.t("progressPage.total.speed", {speed: page.vm.speed})
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 12
                TransferButton {
                    objectName: "sendAgainButton"
                    visible: page.vm.showSendAgain
                    text: Tr.t("supplement.send_again")
                    onClicked: page.vm.sendAgain()
                }
                TransferButton {
                    objectName: "viewButton"
                    visible: page.vm.showView
                    text: Tr.t("general.open")
                    onClicked: page.vm.viewHistory()
                }
                TransferButton {
                    objectName: "mainButton"
                    primary: true
                    // A session that is gone has no button text to look up.
                    text: page.vm.mainButtonKey === "" ? ""
                        : Tr.t(page.vm.mainButtonKey) + (page.vm.countdown >= 0 ? " (" + page.vm.countdown + ")" : "")
                    onClicked: page.vm.exit()
                }
            }
        }
    }
}
