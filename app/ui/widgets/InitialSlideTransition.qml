import QtQuick

// Slides its content once into place from one own height above, over 400 ms, easing out.
Item {
    id: root

    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
        transform: Translate { id: shift; y: -root.height }
    }

    NumberAnimation {
        id: slide
        target: shift
        property: "y"
        to: 0
        duration: 400
        easing.type: Easing.OutCubic
    }

    Component.onCompleted: slide.start()
}
