import QtQuick
import QtQuick.Controls
import Kestrow

// A vertical list of its children, centred and at most 600 wide, with the desktop insets on
// desktop widths and the narrow insets otherwise. Insets are {left, top, right, bottom}.
ResponsiveBuilder {
    id: root

    property var narrowInsets: ({ left: 15, top: 15, right: 15, bottom: 15 })
    property var desktopInsets: ({ left: 15, top: 30, right: 15, bottom: 30 })
    readonly property var insets: isDesktop ? desktopInsets : narrowInsets
    // The safe area at the bottom of the screen; none on the desktop.
    property real bottomSafeArea: 0
    default property alias content: column.data

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + root.insets.top + root.insets.bottom + root.bottomSafeArea
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            y: root.insets.top
            width: Math.min(600, flick.width) - root.insets.left - root.insets.right
            x: (flick.width - Math.min(600, flick.width)) / 2 + root.insets.left
            onChildrenChanged: stretch()
            onWidthChanged: stretch()

            function stretch() {
                for (let i = 0; i < children.length; ++i)
                    children[i].width = Qt.binding(() => column.width)
            }
        }
    }
}
