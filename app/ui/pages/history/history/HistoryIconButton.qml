import QtQuick
import Kestrow
import QtQuick.Controls

// A small icon button of the history screens.
ToolButton {
    id: button
    property string asset
    property string tip
    // Screen readers say what the icon does: its tip, or the name the row gives it.
    property string name: tip
    Accessible.name: name
    implicitWidth: 40
    implicitHeight: 40
    padding: 8
    contentItem: AssetImage {
        asset: button.asset
        smooth: true
        width: 22
        height: 22
    }
    ToolTip.visible: hovered && tip !== ""
    ToolTip.text: tip
    ToolTip.delay: 600
    FocusMark { radius: Math.min(width, height) / 2 }
}
