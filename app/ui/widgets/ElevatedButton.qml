import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrow

// A raised button in the application's button style: 16 across and 16 up and down, a tonal
// surface with a soft edge, content in the primary colour (white on dark schemes).
Button {
    id: root

    leftPadding: AppTheme.buttonPaddingHorizontal
    rightPadding: AppTheme.buttonPaddingHorizontal
    topPadding: AppTheme.buttonPaddingVertical
    bottomPadding: AppTheme.buttonPaddingVertical
    topInset: 0
    bottomInset: 0
    font.capitalization: Font.MixedCase
    Material.foreground: AppTheme.elevatedButtonForeground

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 40
        radius: height / 2
        color: AppTheme.colors.surfaceContainerLow
        border.color: AppTheme.colors.outlineVariant
        opacity: root.enabled ? 1 : 0.5

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: AppTheme.primary
            opacity: root.down ? 0.16 : (root.hovered ? 0.08 : 0)
        }
    }

    // The drawn surface above hides the style's own focus ring.
    FocusMark { radius: height / 2 }
}
