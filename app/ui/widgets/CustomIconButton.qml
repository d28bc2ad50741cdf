import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A borderless round button around an icon, in the accent #8989DA, no bigger than its content
// plus its spacing (8 across, 16 up and down on the desktop).
RoundButton {
    id: root

    flat: true
    padding: 8
    topPadding: 16
    bottomPadding: 16
    topInset: 0
    bottomInset: 0
    leftInset: 0
    rightInset: 0
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    Material.foreground: "#8989DA"
    icon.color: "#8989DA"
    icon.width: 24
    icon.height: 24
    FocusMark { radius: Math.min(width, height) / 2 }
}
