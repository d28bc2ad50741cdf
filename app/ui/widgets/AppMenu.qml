import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrow

// Every menu of the window: a card of plain shapes in the theme's colours. The style's own card is
// drawn through its shadow's shader, and where the window is drawn without shaders (no graphics
// driver) nothing of it showed: the items stood bare over the page.
Menu {
    id: menu
    Material.background: AppTheme.dialogColor
    Material.foreground: AppTheme.onSurface
    // The items spell their words as written, as the rest of the window does.
    font.capitalization: Font.MixedCase
    // Its title is its name for screen readers, put on the item it stands in, where Qt reads a popup's
    // name.
    Component.onCompleted: contentItem.parent.Accessible.name = Qt.binding(function () { return menu.title })

    background: Rectangle {
        implicitWidth: 160
        implicitHeight: 40
        color: AppTheme.dialogColor
        radius: 6
        border.color: AppTheme.dark ? AppTheme.colors.outlineVariant : "#DADAE2"
    }
}
