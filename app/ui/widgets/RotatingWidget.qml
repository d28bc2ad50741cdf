import QtQuick
import Kestrow

// Turns its content about its centre while `rotating` is on, one full turn per `turnDuration` ms,
// in 33 ms steps. The angle is kept while it is off, so the content stays where it stopped.
Item {
    id: root

    property int turnDuration: 1000
    property bool rotating: false
    property real angle: 0  // radians
    readonly property real step: Widgets.rotationStep(turnDuration)
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    function tick() {
        root.angle = (root.angle + root.step) % 6.28
    }

    Item {
        id: holder
        anchors.fill: parent
        rotation: root.angle * 180 / Math.PI
    }

    Timer {
        interval: 33
        repeat: true
        running: root.rotating && root.visible
        onTriggered: root.tick()
    }
}
