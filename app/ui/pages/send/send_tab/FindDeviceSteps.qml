import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Layouts

// What to try when the receiving device does not show up, with the two ways of sending without
// discovery.
// A column of items placed by anchors, not layouts within a layout: an inner layout measured each
// wrapped text once and kept that height when the text wrapped to more lines later (the style's font
// arrives after the first measure, or the language changes), so a step of two lines was given the
// room of one and the next step was drawn over it. Here every part is as tall as its text at its
// width, and the column places the next part under it whenever that changes.
Column {
    id: steps
    signal shareApp()
    signal qrCode()
    signal passwordCode()
    // As wide as the page or dialog gives it; never narrower than this.
    Layout.fillWidth: true
    Layout.preferredWidth: 260
    spacing: 14

    component Step: Item {
        property int number
        property alias text: label.text
        width: steps.width
        implicitHeight: Math.max(badge.height, label.implicitHeight)
        Rectangle {
            id: badge
            anchors.left: parent.left
            anchors.top: parent.top
            width: 22
            height: 22
            radius: 11
            color: "#7F7FD6"
            Label { anchors.centerIn: parent; text: number; color: "white"; font.bold: true }
        }
        // Aligned to the start of the page's lines: right on a mirrored page, even for a phrase
        // that the language lacks and that reads in English.
        Label {
            id: label
            objectName: "stepText"
            anchors.left: badge.right
            anchors.leftMargin: 8
            anchors.right: parent.right
            anchors.top: parent.top
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
        }
    }

    Step { objectName: "step1"; number: 1; text: Tr.t("find_device_help.ensure_installed") }
    // One wrapped label under the first step: the question in grey and its answer as a link. It
    // takes 8 of the spacing above it (drawn from its bottom up), to sit closer to its step.
    Label {
        objectName: "shareLink"
        x: LayoutMirroring.enabled ? 0 : 30
        width: steps.width - 30
        height: implicitHeight - 8
        verticalAlignment: Text.AlignBottom
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.StyledText
        color: "#939393"
        linkColor: AppTheme.primary
        // One line of two texts (Tr.line): in English the question and its link read in their order.
        // The link is made only while the line shows: Qt tells screen readers that a text's links are
        // shown, at the window's top, even while the text is hidden (another tab or page shown).
        text: Tr.line(Widgets.escaped(Tr.t("find_device_help.not_installed"))
              + (visible ? "<a href=\"share\">" + Widgets.escaped(Tr.t("find_device_help.share_link")) + "</a>"
                         : Widgets.escaped(Tr.t("find_device_help.share_link"))))
        onLinkActivated: steps.shareApp()
        HoverHandler { cursorShape: parent.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor }
        // Reached by Tab and followed by Enter or Space; read out as its words, without the markup.
        activeFocusOnTab: true
        Keys.onSpacePressed: steps.shareApp()
        Keys.onReturnPressed: steps.shareApp()
        Accessible.role: Accessible.Link
        Accessible.name: Widgets.plainText(text)
        Accessible.onPressAction: steps.shareApp()
        FocusMark {}
    }
    Step { objectName: "step2"; number: 2; text: Tr.t("find_device_help.ensure_same_wifi") }
    Step { objectName: "step3"; number: 3; text: Tr.t("find_device_help.still_not_found") }

    // The application's raised buttons rather than the style's: the style draws its shadow through a
    // layer, an offscreen picture of each button that the software renderer keeps (about 2 MB for the
    // two) but cannot show.
    RowLayout {
        objectName: "sendWays"
        width: steps.width
        spacing: 12
        ElevatedButton {
            objectName: "qrCodeButton"
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            text: Tr.t("find_device_help.send_qr_code")
            onClicked: steps.qrCode()
        }
        ElevatedButton {
            objectName: "passwordCodeButton"
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            text: Tr.t("find_device_help.send_password")
            onClicked: steps.passwordCode()
        }
    }
}
