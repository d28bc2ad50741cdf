import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrow

// The frame every dialog stands in, in both themes: a dark scrim over the window, a card a step
// above the page, texts and fields in the card's colours. A press on the card stays on the card.
Dialog {
    id: dialog

    modal: true
    // Keys reach the dialog: Escape, and Tab between its buttons.
    focus: true
    padding: 20
    // The buttons of every dialog spell their words as written, as the rest of the window does.
    font.capitalization: Font.MixedCase
    Material.background: AppTheme.dialogColor
    Material.foreground: AppTheme.onSurface
    Material.accent: AppTheme.primary

    Overlay.modal: DialogScrim {}
    Overlay.modeless: DialogScrim {}

    background: DialogCard {}

    // A button box or bar put in the header or footer stands on the card as the content does: the
    // style gives it a plate of its own, in another colour and with square corners.
    Component.onCompleted: {
        for (const part of [header, footer]) {
            if (part && part.hasOwnProperty("background") && part.background !== null
                    && part.objectName !== "dialogHeader")
                part.background = null
        }
    }

    // The title wraps rather than being cut, in any language, and starts where the text starts.
    header: Label {
        objectName: "dialogHeader"
        text: dialog.title
        visible: dialog.title !== ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        padding: 24
        bottomPadding: 0
        font.bold: true
        font.pixelSize: 16
        color: AppTheme.onSurface
    }
}
