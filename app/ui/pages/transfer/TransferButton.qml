import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material

// A button of the transfer screens: filled in the primary colour for the main answer, tonal
// otherwise. Drawn without the style's elevation, which the software renderer cannot show.
Button {
    id: root
    property bool primary: false

    implicitHeight: 44
    leftPadding: 20
    rightPadding: 20
    topInset: 0
    bottomInset: 0
    font.capitalization: Font.MixedCase
    font.pixelSize: 15
    Material.foreground: primary ? AppTheme.onPrimary : AppTheme.primary

    background: Rectangle {
        radius: height / 2
        color: root.primary ? AppTheme.primary : AppTheme.colors.surfaceContainerHigh
        border.color: root.primary ? "transparent" : AppTheme.colors.outlineVariant
        opacity: root.enabled ? (root.down ? 0.8 : 1) : 0.4
    }

    FocusMark { radius: root.height / 2 + 3 }
}
