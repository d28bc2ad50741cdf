import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrow

// A text field in the application's input style: filled and outlined in the fill colour, corner
// radius 5, 10 across and none above and below.
TextField {
    id: root

    leftPadding: AppTheme.inputPaddingHorizontal
    rightPadding: AppTheme.inputPaddingHorizontal
    topPadding: AppTheme.inputPaddingVertical
    bottomPadding: AppTheme.inputPaddingVertical
    topInset: 0
    bottomInset: 0
    implicitHeight: 40
    verticalAlignment: TextInput.AlignVCenter
    color: AppTheme.onSurface
    Material.accent: AppTheme.primary

    background: Rectangle {
        radius: AppTheme.inputRadius
        color: AppTheme.fillColor
        border.color: AppTheme.fillColor
        border.width: 1
    }
}
