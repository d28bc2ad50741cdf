import QtQuick
import Kestrow
import QtQuick.Layouts

// The three instruction lines of a pairing page, from the page's own text section: install (with the
// share link), the same network (highlighted), and what to do now. Each is aligned to the start of the
// page's lines: right on a mirrored page, also for a phrase that the language lacks and that reads in
// English (a line left to find its own alignment would follow its letters). The texts of a line are
// one line (Tr.line): English texts set side by side read in their own order, links and bold included.
ColumnLayout {
    id: steps
    property string section
    property color textColor: AppTheme.onSurfaceVariant
    property color strongColor: AppTheme.onSurface
    spacing: 6
    // The share link was tapped.
    signal shareApp()

    function esc(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }
    function span(color, text, bold) {
        const inner = bold ? "<b>" + esc(text) + "</b>" : esc(text)
        return "<font color='" + color + "'>" + inner + "</font>"
    }

    Text {
        objectName: "stepInstall"
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.StyledText
        font.pixelSize: 14
        color: steps.textColor
        linkColor: AppTheme.primary
        // The link is made only while the line shows: Qt tells screen readers that a text's links are
        // shown, at the window's top, even while the text is hidden (another tab or page shown).
        text: Tr.line(steps.esc(Tr.t(steps.section + ".tip_install"))
              + (visible ? "<a href=\"share\">" + steps.esc(Tr.t(steps.section + ".share_link")) + "</a>"
                         : steps.esc(Tr.t(steps.section + ".share_link"))))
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
    Text {
        objectName: "stepNetwork"
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.StyledText
        // Read out as its words, without the markup.
        Accessible.name: Widgets.plainText(text)
        font.pixelSize: 14
        color: steps.textColor
        text: Tr.line(steps.esc(Tr.t(steps.section + ".tip_network"))
              + steps.span("#E5484D", Tr.t(steps.section + ".same_wifi"), false))
    }
    Text {
        objectName: "stepAction"
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.StyledText
        Accessible.name: Widgets.plainText(text)
        font.pixelSize: 14
        color: steps.textColor
        text: Tr.line(steps.esc(Tr.t(steps.section + ".tip_step3"))
              + steps.span(steps.strongColor, Tr.t(steps.section + ".tip_action"), true)
              + steps.esc(Tr.t(steps.section + ".tip_purpose")))
    }
}
