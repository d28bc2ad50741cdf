import QtQuick
import Kestrow

// The mark of the control that the keyboard's focus is on: a ring in the primary colour around its
// parent, shown when the focus came from the keyboard (Tab), so that a person moving through a
// page or dialog by keys sees which control Enter or Space will press. A plain item made a control
// (a row, a tile, a link) takes the focus only from the keyboard: the ring shows whenever it has it.
Rectangle {
    objectName: "focusMark"
    readonly property bool shown: parent !== null && (parent.visualFocus === true
                                                      || (parent.visualFocus === undefined && parent.activeFocus))
    anchors.fill: parent
    anchors.margins: -3
    radius: 8
    z: 10
    color: "transparent"
    border.width: 2
    border.color: AppTheme.primary
    visible: shown
}
