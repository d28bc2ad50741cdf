import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A tappable area around its content with ink feedback, inside a box with the given margin,
// height, corner radius and colour.
Item {
    id: root

    property real margin: 0
    property real radius: 0
    property color color: "transparent"
    property color borderColor: "transparent"
    default property alias content: holder.data

    signal tapped()

    implicitWidth: holder.childrenRect.width + 2 * margin
    implicitHeight: holder.childrenRect.height + 2 * margin

    ItemDelegate {
        id: delegate
        anchors.fill: parent
        anchors.margins: root.margin
        padding: 0
        topPadding: 0
        bottomPadding: 0
        leftPadding: 0
        rightPadding: 0
        topInset: 0
        bottomInset: 0
        onClicked: root.tapped()
        // A row of a list to screen readers unless it says that a press acts.
        Accessible.onPressAction: clicked()
        background: Rectangle {
            radius: root.radius
            color: root.color
            border.color: root.borderColor
            clip: true

            Rectangle {
                anchors.fill: parent
                radius: root.radius
                color: Material.rippleColor
                opacity: delegate.down ? 1 : (delegate.hovered ? 0.5 : 0)
                Behavior on opacity { NumberAnimation { duration: 200 } }
            }
        }
        contentItem: Item {
            id: holder
        }
    }
}
