import QtQuick
import Kestrow

// The card of every dialog: white on light schemes, a lifted dark surface on dark ones, outlined so
// it stands out from the dimmed page. A press that lands on the card itself, between its controls,
// ends there.
Rectangle {
    color: AppTheme.dialogColor
    radius: 14
    border.color: AppTheme.dark ? AppTheme.colors.outlineVariant : "transparent"

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
    }
}
