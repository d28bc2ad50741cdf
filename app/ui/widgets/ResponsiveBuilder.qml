import QtQuick
import Kestrow

// Holds content that switches on the window's width: `isMobile` below 700, `isDesktop` from 800,
// neither in between. Children read `parent.isDesktop` or the builder's id.
Item {
    id: root

    readonly property real screenWidth: Window.width > 0 ? Window.width : width
    readonly property bool isMobile: Widgets.isMobile(screenWidth)
    readonly property bool isDesktop: Widgets.isDesktop(screenWidth)
}
