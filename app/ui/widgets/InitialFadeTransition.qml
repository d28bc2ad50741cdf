import QtQuick

// Shows its content faded in once: invisible at first, then from 400 ms on to full opacity over
// 300 ms.
Item {
    id: root

    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
        opacity: 0
    }

    SequentialAnimation {
        running: true
        PauseAnimation { duration: 400 }
        NumberAnimation { target: holder; property: "opacity"; to: 1; duration: 300 }
    }
}
