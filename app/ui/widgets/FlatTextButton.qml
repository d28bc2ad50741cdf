import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrow

// A text button in the application's button style.
Button {
    flat: true
    leftPadding: AppTheme.buttonPaddingHorizontal
    rightPadding: AppTheme.buttonPaddingHorizontal
    topPadding: AppTheme.buttonPaddingVertical
    bottomPadding: AppTheme.buttonPaddingVertical
    font.capitalization: Font.MixedCase
    Material.foreground: AppTheme.primary

    // The style's own focus tint is faint on a flat button: the application's ring shows where the focus is.
    FocusMark {}
}
