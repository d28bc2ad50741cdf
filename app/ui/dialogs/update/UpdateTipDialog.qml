import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import "../send"

// The update notice: the new version's message, and a button that opens the download page. A tap
// outside never closes it; a forced notice has no cancel button and cannot be left with Escape.
SendDialog {
    id: tip
    property var vm
    readonly property bool forced: vm ? vm.forced : false

    heading: Tr.t("supplement.updateTipTxt")
    outsideCloses: false
    closePolicy: forced ? Popup.NoAutoClose : Popup.CloseOnEscape

    // The service's text: a long one scrolls inside the dialog, which stays inside the window with
    // its buttons in reach.
    ScrollView {
        id: messageScroll
        objectName: "noticeScroll"
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(messageText.implicitHeight,
                                         Math.max(80, (tip.parent ? tip.parent.height : 600) - 240))
        contentWidth: availableWidth
        clip: true
        // The bar stands over the view's edge, on the left of a mirrored one: the text keeps clear of
        // it on whichever side it stands, or the bar covers the ends or the starts of its lines.
        leftPadding: mirrored ? ScrollBar.vertical.width + 4 : 0
        rightPadding: mirrored ? 0 : ScrollBar.vertical.width + 4
        // The bar stays in sight while there is more to read.
        ScrollBar.vertical.objectName: "noticeScrollBar"
        ScrollBar.vertical.policy: messageText.implicitHeight > messageScroll.height ? ScrollBar.AlwaysOn
                                                                                     : ScrollBar.AsNeeded
        TextEdit {
            id: messageText
            objectName: "noticeText"
            width: messageScroll.availableWidth
            text: tip.vm ? tip.vm.content : ""
            textFormat: TextEdit.PlainText
            readOnly: true
            wrapMode: Text.Wrap
            color: AppTheme.onSurface
            font.pixelSize: 14
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 8
        spacing: 8
        Item { Layout.fillWidth: true }
        FlatTextButton {
            objectName: "cancelButton"
            visible: !tip.forced
            text: Tr.t("general.cancel")
            onClicked: tip.answer(null)
        }
        Button {
            id: updateButton
            objectName: "updateButton"
            leftPadding: AppTheme.buttonPaddingHorizontal
            rightPadding: AppTheme.buttonPaddingHorizontal
            topInset: 0
            bottomInset: 0
            font.capitalization: Font.MixedCase
            Material.foreground: AppTheme.onPrimary
            text: Tr.t("supplement.updateNowTxt")
            // The dialog stays open: the person may come back to it.
            onClicked: if (tip.vm) tip.vm.openUpdatePage()
            // Filled in the primary colour, without the style's elevation (the software renderer
            // cannot draw it).
            background: Rectangle {
                implicitWidth: 64
                implicitHeight: 40
                radius: height / 2
                color: AppTheme.primary
                opacity: updateButton.down ? 0.8 : (updateButton.hovered ? 0.9 : 1)
            }
            FocusMark { radius: updateButton.height / 2 + 3 }
        }
    }
}
