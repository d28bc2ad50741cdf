import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The details of one history entry: label and value rows (values can be selected and copied), and the
// text of a message under them. A tap outside closes it.
AppDialog {
    id: dialog
    signal answered(var answer)
    property var vm
    property bool done: false

    // No answer to give; the navigator hears once that the dialog is over.
    function finish() {
        if (done) return
        done = true
        answered(null)
    }

    modal: true
    // Keys reach the dialog: Escape, and Tab between its buttons.
    focus: true
    anchors.centerIn: parent
    width: Math.min(560, parent ? parent.width - 48 : 560)
    padding: 24
    title: Tr.t("dialogs.fileInfo.title")


    // Values wrap inside the card (a long name or path breaks anywhere rather than being cut), and
    // a text too long for the card scrolls with a bar that stays in sight.
    contentItem: Flickable {
        id: flick
        readonly property int maxHeight: 360
        implicitHeight: Math.min(content.implicitHeight, maxHeight)
        contentWidth: width
        contentHeight: content.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        ScrollBar.vertical: ScrollBar {
            objectName: "fileInfoScrollBar"
            policy: content.implicitHeight > flick.maxHeight ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }

        ColumnLayout {
            id: content
            // The bar's place is kept free, so that no text runs under it.
            width: flick.width - 14
            spacing: 10
            GridLayout {
                Layout.fillWidth: true
                columns: 2
                columnSpacing: 8
                rowSpacing: 6
                Repeater {
                    model: dialog.vm ? dialog.vm.rows : []
                    delegate: Label {
                        required property var modelData
                        required property int index
                        objectName: "fileInfoLabel" + index
                        Layout.row: index
                        Layout.column: 0
                        Layout.alignment: Qt.AlignTop
                        text: modelData.label
                        font.bold: true
                        font.pixelSize: 14
                        color: AppTheme.onSurface
                    }
                }
                Repeater {
                    model: dialog.vm ? dialog.vm.rows : []
                    delegate: TextEdit {
                        required property var modelData
                        required property int index
                        objectName: "fileInfoValue" + index
                        Layout.row: index
                        Layout.column: 1
                        Layout.fillWidth: true
                        text: modelData.value
                        readOnly: true
                        selectByMouse: true
                        textFormat: TextEdit.PlainText
                        // Read as it shows: as an editable text a reader gets no name from it.
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                        horizontalAlignment: TextEdit.AlignLeft
                        color: AppTheme.onSurface
                        font.pixelSize: 14
                    }
                }
            }
            TextEdit {
                objectName: "fileInfoMessage"
                Layout.fillWidth: true
                visible: dialog.vm ? dialog.vm.hasMessage : false
                text: dialog.vm ? dialog.vm.messageText : ""
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                horizontalAlignment: TextEdit.AlignLeft
                color: AppTheme.onSurface
                font.pixelSize: 14
            }
        }
    }

    footer: DialogButtonBox {
        FlatTextButton {
            objectName: "closeButton"
            text: Tr.t("general.close")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        onRejected: dialog.finish()
    }

    onClosed: dialog.finish()
}
