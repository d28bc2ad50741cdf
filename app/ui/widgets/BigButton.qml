import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrow

// A tile with an icon above a one-line label: 100 x 80 on desktop widths, 90 wide below 800.
ItemDelegate {
    id: root

    property string iconSource
    property string label

    readonly property bool wide: Widgets.isDesktop(Window.width)

    implicitWidth: wide ? 100 : 90
    implicitHeight: 80
    padding: 4
    // Read by screen readers and reached by Tab; the tile draws its own label.
    text: root.label
    focusPolicy: Qt.StrongFocus
    // A row of a list to screen readers unless it says that a press acts.
    Accessible.onPressAction: clicked()

    background: Rectangle {
        radius: 8
        color: "#ECECFF"
    }

    contentItem: Item {
        Column {
            anchors.centerIn: parent
            width: parent.width
            spacing: 6

            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 22
                height: 22
                sourceSize: Qt.size(44, 44)
                source: root.iconSource
                fillMode: Image.PreserveAspectFit
            }

            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.label
                textFormat: Text.PlainText
                color: "black"
                maximumLineCount: 1
                wrapMode: Text.NoWrap
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 8
                font.pixelSize: 14
            }
        }
    }

    FocusMark {}
}
