import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Layouts

// What to try when the receiving device does not show up, with the two ways of sending without
// discovery.
ColumnLayout {
    id: steps
    signal shareApp()
    signal qrCode()
    signal passwordCode()
    width: 260
    Layout.preferredWidth: 260
    spacing: 14

    component Step: RowLayout {
        property int number
        property alias text: label.text
        Layout.fillWidth: true
        spacing: 8
        Rectangle {
            Layout.alignment: Qt.AlignTop
            width: 22
            height: 22
            radius: 11
            color: "#7F7FD6"
            Label { anchors.centerIn: parent; text: number; color: "white"; font.bold: true }
        }
        // Aligned to the start of the page's lines: right on a mirrored page, even for a phrase
        // that the language lacks and that reads in English. As tall as its wrapped lines.
        Label {
            id: label
            Layout.fillWidth: true
            Layout.preferredHeight: contentHeight
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
        }
    }

    function escapeHtml(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }

    Step { number: 1; text: Tr.t("find_device_help.ensure_installed") }
    // One wrapped label under the first step: the question in grey and its answer as a link. (Two
    // labels in a positioner were drawn over the next step.)
    Label {
        objectName: "shareLink"
        Layout.fillWidth: true
        Layout.leftMargin: 30
        Layout.topMargin: -8
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.StyledText
        color: "#939393"
        linkColor: AppTheme.primary
        text: steps.escapeHtml(Tr.t("find_device_help.not_installed")) + "<a href=\"share\">"
              + steps.escapeHtml(Tr.t("find_device_help.share_link")) + "</a>"
        onLinkActivated: steps.shareApp()
        HoverHandler { cursorShape: parent.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor }
    }
    Step { number: 2; text: Tr.t("find_device_help.ensure_same_wifi") }
    Step { number: 3; text: Tr.t("find_device_help.still_not_found") }

    // The application's raised buttons rather than the style's: the style draws its shadow through a
    // layer, an offscreen picture of each button that the software renderer keeps (about 2 MB for the
    // two) but cannot show.
    RowLayout {
        Layout.fillWidth: true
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
