import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrow

// A raised button in the application's button style: 16 across and 16 up and down, content in
// the primary colour (white on dark schemes).
Button {
    id: root

    highlighted: false
    leftPadding: AppTheme.buttonPaddingHorizontal
    rightPadding: AppTheme.buttonPaddingHorizontal
    topPadding: AppTheme.buttonPaddingVertical
    bottomPadding: AppTheme.buttonPaddingVertical
    Material.background: AppTheme.colors.surfaceContainerLow
    Material.foreground: AppTheme.elevatedButtonForeground
    Material.elevation: 1
}
