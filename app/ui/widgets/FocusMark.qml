import QtQuick
import Kestrow

// The mark of the control that the keyboard's focus is on: a ring in the primary colour around its
// parent, shown when the focus came from the keyboard (Tab), so that a person moving through a
// dialog by keys sees which button Enter or Space will press.
Rectangle {
    objectName: "focusMark"
    readonly property bool shown: parent && parent.visualFocus === true
    anchors.fill: parent
    anchors.margins: -3
    radius: 8
    z: 10
    color: "transparent"
    border.width: 2
    border.color: AppTheme.primary
    visible: shown
}
