import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The three steps of being found, one line each, aligned to the start of the page's lines (right on a
// mirrored page, also for a phrase that the language lacks and that reads in English). The texts of a
// line are one line (Tr.line): English texts set side by side read in their own order.
ColumnLayout {
    id: steps
    spacing: 8
    readonly property color highlight: AppTheme.primary
    // The share link was tapped.
    signal shareApp()

    Label {
        objectName: "shareLink"
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.StyledText
        linkColor: steps.highlight
        // The link is made only while the line shows: Qt tells screen readers that a text's links are
        // shown, at the window's top, even while the text is hidden (another tab or page shown).
        text: Tr.line(Tr.t("receive_select_method_page.tip_install")
              + (visible ? "<a href=\"share\">" + Tr.t("receive_select_method_page.share_link") + "</a>"
                         : Tr.t("receive_select_method_page.share_link")))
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
    Label {
        objectName: "stepNetwork"
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.StyledText
        // Read out as its words, without the markup.
        Accessible.name: Widgets.plainText(text)
        text: Tr.line(Tr.t("receive_select_method_page.tip_network")
              + "<font color=\"" + parent.highlight + "\">" + Tr.t("receive_select_method_page.same_wifi") + "</font>")
    }
    Label {
        objectName: "stepAction"
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.StyledText
        Accessible.name: Widgets.plainText(text)
        text: Tr.line(Tr.t("receive_select_method_page.tip_step3") + "<b>" + Tr.t("receive_select_method_page.tip_action")
              + "</b>" + Tr.t("receive_select_method_page.tip_purpose"))
    }
}
