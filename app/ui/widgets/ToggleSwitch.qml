import QtQuick
import QtQuick.Controls
import Kestrow

// An on/off switch drawn here: the style's own handle is an effect layer that software rendering
// leaves out, so the knob would vanish on machines without a GPU.
Switch {
    id: toggle
    indicator: Rectangle {
        implicitWidth: 44
        implicitHeight: 24
        x: toggle.leftPadding
        y: (toggle.height - height) / 2
        radius: 12
        color: toggle.checked ? AppTheme.primary : (AppTheme.dark ? "#44444C" : "#D6D4DE")
        Rectangle {
            width: 18
            height: 18
            radius: 9
            y: 3
            x: toggle.checked ? parent.width - width - 3 : 3
            color: toggle.checked ? AppTheme.onPrimary : (AppTheme.dark ? "#9A98A4" : "#FFFFFF")
            Behavior on x { NumberAnimation { duration: 120 } }
        }
    }

    // Reached by Tab and flipped by Space: the ring shows which switch that is.
    FocusMark {}
}
