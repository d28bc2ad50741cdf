import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrow

// A button filled in the primary colour, its label in the colour made to be read on it (dark on the
// pale primary of dark schemes, white on the deep one of light schemes).
Button {
    id: control

    highlighted: true
    Material.accent: AppTheme.primary
    Material.foreground: AppTheme.onPrimary

    contentItem: Label {
        text: control.text
        font: control.font
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        color: control.enabled ? AppTheme.onPrimary : control.Material.hintTextColor
    }

    // Drawn here: the style's raised background is a layer that software rendering leaves out, and
    // the button with it.
    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 40
        radius: 4
        color: control.enabled ? AppTheme.primary : AppTheme.colors.surfaceVariant
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: AppTheme.onPrimary
            opacity: control.down ? 0.16 : (control.hovered ? 0.08 : 0)
        }
    }

    // The drawn surface above hides the style's own focus ring.
    FocusMark { radius: 7 }
}
