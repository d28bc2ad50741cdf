import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import ".."

// The answer to an incoming offer, over the whole window. The view model posts the person's choice to
// the core; the dialog's answer only closes the page (back and Escape decline). Every text here comes
// from the peer and is shown as plain text.
Dialog {
    id: dialog
    objectName: "receivePage"
    required property QtObject vm
    signal answered(var answer)

    readonly property bool compact: dialog.vm.hasMessage && dialog.height < 600

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 1080
    height: parent ? parent.height : 740
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 0
    background: Rectangle { color: AppTheme.background }
    // The dialog's name for screen readers ("Alice wants to send you a file"); no header shows it.
    title: dialog.vm ? dialog.vm.senderName + " " + subtitle.text : ""
    header: null

    Connections {
        target: dialog.vm
        function onAnswered(answer) { dialog.answered(answer) }
    }

    contentItem: Item {
        ColumnLayout {
            objectName: "offer"
            visible: !dialog.vm.empty
            anchors.centerIn: parent
            width: Math.min(600, parent.width - 48)
            height: Math.min(implicitHeight, parent.height - 48)
            spacing: 16

            // The message box of a text offer.
            Rectangle {
                objectName: "messageBox"
                visible: dialog.vm.hasMessage
                Layout.fillWidth: true
                Layout.preferredHeight: 125
                radius: 12
                color: AppTheme.colors.surfaceContainerLow
                border.color: AppTheme.colors.outlineVariant
                Flickable {
                    id: messageFlick
                    anchors.fill: parent
                    anchors.margins: 12
                    anchors.bottomMargin: 36
                    contentHeight: messageText.implicitHeight
                    clip: true
                    TextEdit {
                        id: messageText
                        objectName: "messageText"
                        width: messageFlick.width
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        text: dialog.vm.message
                        // Read out by screen readers as the text it is.
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        color: AppTheme.onSurface
                        font.pixelSize: 15
                    }
                }
                TransferButton {
                    objectName: "copyChip"
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 4
                    flat: true
                    text: Tr.t("general.copy")
                    onClicked: {
                        NativeHelpers.showToast(Tr.t("general.copiedToClipboard"))
                        dialog.vm.copyMessage()
                    }
                }
            }

            TransferButton {
                objectName: "openLinkButton"
                visible: dialog.vm.link !== ""
                Layout.alignment: Qt.AlignHCenter
                text: Tr.t("general.open") + "  " + dialog.vm.link
                onClicked: dialog.vm.openLink()
            }

            Image {
                objectName: "senderImage"
                visible: !dialog.compact
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 178
                Layout.preferredHeight: 178
                sourceSize: Qt.size(356, 356)
                source: dialog.vm.senderMobile ? "qrc:/kestrow/img/ic_type_phone_big.svg"
                                               : "qrc:/kestrow/img/ic_type_pc_big.svg"
            }

            Rectangle {
                visible: dialog.vm.senderModel !== ""
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: modelLabel.implicitWidth + 16
                implicitHeight: modelLabel.implicitHeight + 6
                radius: 6
                color: AppTheme.colors.surfaceContainerHighest
                Label {
                    id: modelLabel
                    anchors.centerIn: parent
                    text: dialog.vm.senderModel
                    textFormat: Text.PlainText
                }
            }

            Label {
                objectName: "senderName"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: dialog.vm.senderName
                textFormat: Text.PlainText
                font.pixelSize: dialog.compact ? 32 : 34
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 12
                maximumLineCount: 1
                elide: Text.ElideRight
            }

            Label {
                id: subtitle
                objectName: "subtitle"
                Layout.alignment: Qt.AlignHCenter
                text: !dialog.vm.hasMessage ? Tr.t("receivePage.subTitle", {count: dialog.vm.fileCount})
                    : dialog.vm.link !== "" ? Tr.t("receivePage.subTitleLink") : Tr.t("receivePage.subTitleMessage")
                font.pixelSize: dialog.compact ? 14 : 18
            }

            // The answers.
            ColumnLayout {
                objectName: "canceledRow"
                visible: !dialog.vm.hasMessage && dialog.vm.canceled
                Layout.alignment: Qt.AlignHCenter
                spacing: 12
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: Tr.t("receivePage.canceled")
                }
                TransferButton {
                    objectName: "closeCanceledButton"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 120
                    Layout.preferredHeight: 52
                    text: Tr.t("general.close")
                    onClicked: dialog.vm.closeCanceled()
                }
            }
            RowLayout {
                objectName: "answerRow"
                visible: !dialog.vm.hasMessage && !dialog.vm.canceled
                Layout.fillWidth: true
                spacing: 26
                TransferButton {
                    objectName: "declineButton"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 52
                    text: Tr.t("general.decline")
                    onClicked: dialog.vm.decline()
                }
                TransferButton {
                    objectName: "acceptButton"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 52
                    primary: true
                    enabled: dialog.vm.canAccept
                    text: Tr.t("general.accept")
                    onClicked: dialog.vm.accept()
                }
            }
            TransferButton {
                objectName: "closeMessageButton"
                visible: dialog.vm.hasMessage
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 120
                Layout.preferredHeight: 52
                text: Tr.t("general.close")
                onClicked: dialog.vm.takeMessage()
            }
        }
    }
}
