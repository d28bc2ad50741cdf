import QtQuick
import QtQuick.Controls
import Kestrow

// A vertical list of its children, centred and at most 600 wide, with the desktop insets on
// desktop widths and the narrow insets otherwise. Insets are {left, top, right, bottom}. Given a
// ready scroll view (`view`), it only surrounds that view with the insets.
ResponsiveBuilder {
    id: root

    property var narrowInsets: ({ left: 15, top: 15, right: 15, bottom: 15 })
    property var desktopInsets: ({ left: 15, top: 30, right: 15, bottom: 30 })
    readonly property var insets: isDesktop ? desktopInsets : narrowInsets
    // The safe area at the bottom of the screen; none on the desktop.
    property real bottomSafeArea: 0
    property Component view: null
    default property alias content: column.data

    Loader {
        active: root.view !== null
        sourceComponent: root.view
        x: (root.width - Math.min(600, root.width)) / 2 + root.insets.left
        y: root.insets.top
        width: Math.min(600, root.width) - root.insets.left - root.insets.right
        height: root.height - root.insets.top - root.insets.bottom
    }

    Flickable {
        id: flick
        visible: root.view === null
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
