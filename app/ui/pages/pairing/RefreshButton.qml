import QtQuick
import Kestrow
import QtQuick.Controls

// The refresh icon of a code card; it turns once every 2 s while `spinning`.
ToolButton {
    id: button
    property bool spinning: false
    Accessible.name: Tr.t("general.refresh")
    width: 36
    height: 36
    contentItem: Text {
        text: "\u21BB"
        font.pixelSize: 20
        color: AppTheme.onSurfaceVariant
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        RotationAnimation on rotation {
            running: button.spinning
            loops: Animation.Infinite
            from: 0
            to: 360
            duration: 2000
        }
    }
    FocusMark { radius: Math.min(width, height) / 2 }
}
