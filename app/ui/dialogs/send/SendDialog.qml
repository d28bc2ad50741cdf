import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The frame of the transfer dialogs: a title, a text and a row of buttons, each closing the dialog
// with its answer. `sheet` draws it as a sheet at the bottom of the window; a dialog that is closed
// any other way answers nothing.
AppDialog {
    id: dialog
    signal answered(var answer)
    property string heading
    property string message
    property bool selectable: false
    property bool sheet: false
    property bool outsideCloses: true
    // A close mark in the top-right corner.
    property bool showClose: false
    // Each {text, answer, filled, name}.
    property var buttons: []
    default property alias extra: extraColumn.data
    property bool done: false

    function answer(value) {
        if (done) return
        done = true
        dialog.answered(value)
    }

    onClosed: if (!done) { done = true; dialog.reject() }

    // Escape is the back action: it closes what a tap outside closes, and the alert-style dialogs
    // that their close mark closes; a dialog without either (loading) stays.
    closePolicy: outsideCloses ? (Popup.CloseOnEscape | Popup.CloseOnPressOutside)
                               : showClose ? Popup.CloseOnEscape : Popup.NoAutoClose
    x: ((parent ? parent.width : 0) - width) / 2
    y: sheet ? (parent ? parent.height : 0) - height : ((parent ? parent.height : 0) - height) / 2
    width: sheet ? Math.min(550, parent ? parent.width : 550) : 420
    padding: 24
    // The dialog's name for screen readers; the content shows it, in place of the header.
    title: dialog.heading
    header: null

    // A sheet stands on the window's bottom edge: rounded only at the top.
    background: DialogCard {
        radius: dialog.sheet ? 20 : 14
        Rectangle {
            visible: dialog.sheet
            anchors.bottom: parent.bottom
            width: parent.width
            height: 20
            color: parent.color
        }
    }

    contentItem: ColumnLayout {
        spacing: 12
        RowLayout {
            Layout.fillWidth: true
            visible: dialog.heading !== "" || dialog.showClose
            Label {
                objectName: "dialogTitle"
                Layout.fillWidth: true
                text: dialog.heading
                font.pixelSize: dialog.sheet ? 24 : 20
                font.bold: true
                horizontalAlignment: dialog.sheet ? Text.AlignHCenter : Text.AlignLeft
                wrapMode: Text.Wrap
            }
            ToolButton {
                objectName: "closeMark"
                Accessible.name: Tr.t("general.close")
                visible: dialog.showClose
                Layout.alignment: Qt.AlignTop
                text: "\u2715"
                onClicked: dialog.answer(null)
                FocusMark {}
            }
        }
        TextEdit {
            objectName: "dialogMessage"
            Layout.fillWidth: true
            visible: dialog.message !== ""
            text: dialog.message
            textFormat: TextEdit.PlainText
            // Read by screen readers as the dialog's text.
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            readOnly: true
            selectByMouse: dialog.selectable
            wrapMode: Text.Wrap
            color: AppTheme.onSurface
            font.pixelSize: dialog.sheet ? 16 : 14
            horizontalAlignment: dialog.sheet ? Text.AlignHCenter : Text.AlignLeft
        }
        ColumnLayout {
            id: extraColumn
            Layout.fillWidth: true
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            visible: dialog.buttons.length > 0
            spacing: 8
            Item { Layout.fillWidth: !dialog.sheet }
            Repeater {
                model: dialog.buttons
                delegate: Button {
                    id: choice
                    required property var modelData
                    objectName: modelData.name || ""
                    Layout.alignment: Qt.AlignHCenter
                    Layout.fillWidth: dialog.sheet
                    text: modelData.text
                    flat: !modelData.filled
                    highlighted: !!modelData.filled
                    // A filled button's label in the colour made for the primary fill.
                    contentItem: Label {
                        text: choice.text
                        font: choice.font
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        color: choice.highlighted ? AppTheme.onPrimary : AppTheme.onSurface
                    }
                    // Drawn here, as a filled button's is: the style's raised one is a layer that
                    // software rendering leaves out.
                    background: Rectangle {
                        implicitWidth: 64
                        implicitHeight: 40
                        radius: 4
                        color: choice.highlighted ? AppTheme.primary : "transparent"
                        Rectangle {
                            anchors.fill: parent
                            radius: parent.radius
                            color: choice.highlighted ? AppTheme.onPrimary : AppTheme.onSurface
                            opacity: choice.down ? 0.16 : (choice.hovered ? 0.08 : 0)
                        }
                    }
                    onClicked: dialog.answer(modelData.answer)
                    FocusMark {}
                }
            }
        }
    }
}
