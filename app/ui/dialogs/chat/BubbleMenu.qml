import QtQuick
import Kestrow

// The one-entry menu beside a file message: a white pill with a soft shadow holding Delete.
Item {
    id: menu
    objectName: "bubbleMenu"
    signal deleteTapped()
    implicitWidth: pill.width
    implicitHeight: pill.height

    Rectangle {
        // The shadow.
        x: 0
        y: 2
        width: pill.width
        height: pill.height
        radius: pill.radius
        color: "#22000000"
    }
    Rectangle {
        id: pill
        width: label.implicitWidth + 32
        height: 30
        radius: 15
        color: "white"
        Text {
            id: label
            anchors.centerIn: parent
            text: Tr.t("general.delete")
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: "#333333"
        }
        // Keeps the click: a tap handler would let it on to the message under the menu.
        MouseArea {
            objectName: "bubbleDelete"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            Accessible.role: Accessible.Button
            Accessible.name: label.text
            Accessible.onPressAction: menu.deleteTapped()
            activeFocusOnTab: true
            focus: true
            Keys.onSpacePressed: menu.deleteTapped()
            Keys.onReturnPressed: menu.deleteTapped()
            FocusMark { radius: 15 }
            onClicked: menu.deleteTapped()
        }
    }
}
