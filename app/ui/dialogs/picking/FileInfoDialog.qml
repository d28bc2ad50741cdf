import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The details of one history entry: label and value rows (values can be selected and copied), and the
// text of a message under them. A tap outside closes it.
Dialog {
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

    background: Rectangle {
        color: Material.dialogColor
        radius: 12
    }

    contentItem: Flickable {
        implicitHeight: Math.min(content.implicitHeight, 360)
        contentWidth: Math.max(width, content.implicitWidth)
        contentHeight: content.implicitHeight
        clip: true
        flickableDirection: Flickable.AutoFlickIfNeeded
        ScrollBar.vertical: ScrollBar {}
        ScrollBar.horizontal: ScrollBar {}

        ColumnLayout {
            id: content
            spacing: 10
            GridLayout {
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
                        text: modelData.value
                        readOnly: true
                        selectByMouse: true
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.NoWrap
                        color: AppTheme.onSurface
                        font.pixelSize: 14
                    }
                }
            }
            TextEdit {
                objectName: "fileInfoMessage"
                visible: dialog.vm ? dialog.vm.hasMessage : false
                text: dialog.vm ? dialog.vm.messageText : ""
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                color: AppTheme.onSurface
                font.pixelSize: 14
            }
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "closeButton"
            text: Tr.t("general.close")
            flat: true
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            FocusMark {}
        }
        onRejected: dialog.finish()
    }

    onClosed: dialog.finish()
}
