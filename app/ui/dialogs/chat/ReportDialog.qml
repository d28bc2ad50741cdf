import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// Reports a chat for one or more of three reasons. Nothing is sent: the report only tells the person
// it was taken. The first reason is ticked at every opening.
AppDialog {
    id: dialog
    objectName: "reportDialog"
    required property QtObject vm
    signal answered(var answer)

    Connections {
        target: dialog.vm
        function onDone() { dialog.answered(null) }
    }

    modal: true
    anchors.centerIn: parent
    width: 320
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // The dialog's name for screen readers; the content shows it centred, in place of the header.
    title: Tr.t("report_dialog.title")
    header: null


    contentItem: ColumnLayout {
        spacing: 14
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: Tr.t("report_dialog.title")
            textFormat: Text.PlainText
            font.pixelSize: 18
            font.weight: Font.Medium
            color: AppTheme.onSurface
        }
        Repeater {
            model: ["report_dialog.check1", "report_dialog.check2", "report_dialog.check3"]
            // The whole line is the check box; a mouse area keeps its click, which a tap handler would
            // let on to the page under the dialog.
            delegate: MouseArea {
                id: reason
                required property string modelData
                required property int index
                objectName: "reason" + index
                Layout.fillWidth: true
                implicitHeight: reasonRow.implicitHeight
                cursorShape: Qt.PointingHandCursor
                onClicked: dialog.vm.toggle(reason.index)
                Accessible.role: Accessible.CheckBox
                Accessible.name: Tr.t(reason.modelData)
                Accessible.checkable: true
                Accessible.checked: !!dialog.vm.ticks[reason.index]
                Accessible.onPressAction: dialog.vm.toggle(reason.index)
                activeFocusOnTab: true
                Keys.onSpacePressed: dialog.vm.toggle(reason.index)
                Keys.onReturnPressed: dialog.vm.toggle(reason.index)
                FocusMark {}
                RowLayout {
                    id: reasonRow
                    anchors.fill: parent
                    spacing: 8
                    AssetImage {
                        Layout.preferredWidth: 20
                        Layout.preferredHeight: 20
                        smooth: true
                        asset: dialog.vm.ticks[reason.index] ? "assets/img/ic_check_yes_purple.png"
                                                             : "assets/img/ic_check_no.png"
                    }
                    Text {
                        Layout.fillWidth: true
                        text: Tr.t(reason.modelData)
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 14
                        color: AppTheme.onSurface
                    }
                }
            }
        }
    }

    footer: RowLayout {
        spacing: 12
        Item { Layout.fillWidth: true }
        Button {
            id: cancelButton
            objectName: "cancelButton"
            Layout.preferredWidth: 119
            Layout.preferredHeight: 44
            Layout.bottomMargin: 20
            flat: true
            text: Tr.t("general.cancel")
            contentItem: Text {
                text: cancelButton.text
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 15
                color: AppTheme.onSurface
            }
            background: Rectangle {
                radius: 22
                color: "transparent"
                border.color: "#C4C4CC"
            }
            onClicked: dialog.answered(null)
            FocusMark {}
        }
        Button {
            id: reportButton
            objectName: "reportButton"
            Layout.preferredWidth: 119
            Layout.preferredHeight: 44
            Layout.bottomMargin: 20
            text: Tr.t("report_dialog.title")
            contentItem: Text {
                text: reportButton.text
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 15
                color: "white"
            }
            background: Rectangle {
                radius: 22
                color: parent.down ? "#6A6AC4" : "#7F7FD6"
            }
            onClicked: dialog.vm.submit()
            FocusMark {}
        }
        Item { Layout.fillWidth: true }
    }
}
