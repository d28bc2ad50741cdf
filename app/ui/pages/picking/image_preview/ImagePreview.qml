import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material

// A full-window pager through image files: swipe or use the side buttons; the counter shows where
// one is. A file that cannot be read shows the image view's own failure.
Page {
    id: page
    property var vm
    // The page's name for screen readers too.
    title: page.vm ? page.vm.title : ""

    background: Rectangle { color: AppTheme.background }

    header: NoTooltipAppBar {
        title: page.title
    }

    ListView {
        id: pager
        objectName: "pager"
        anchors.fill: parent
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        highlightMoveDuration: 300
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        model: page.vm ? page.vm.images : []
        currentIndex: page.vm ? page.vm.currentIndex : 0
        onCurrentIndexChanged: if (page.vm) page.vm.currentIndex = currentIndex
        delegate: Item {
            required property var modelData
            width: pager.width
            height: pager.height
            Image {
                anchors.fill: parent
                anchors.margins: 8
                asynchronous: true
                fillMode: Image.PreserveAspectFit
                sourceSize.width: Math.min(2 * pager.width, 4096)
                source: "file://" + encodeURIComponent(modelData.path).replace(/%2F/g, "/")
            }
        }
    }

    component SideButton: Rectangle {
        id: button
        property string picture
        // The name of the picture it goes to: what screen readers call it.
        property string target
        property bool hovered: mouse.containsMouse
        signal tapped()
        width: 56
        height: 56
        radius: 28
        activeFocusOnTab: true
        Keys.onSpacePressed: button.tapped()
        Keys.onReturnPressed: button.tapped()
        Accessible.role: Accessible.Button
        Accessible.name: button.target
        Accessible.onPressAction: button.tapped()
        FocusMark { radius: 31 }
        color: "transparent"
        border.width: 1
        border.color: hovered ? "#212121" : "#DDDDDD"
        y: page.height / 2 - 80
        Image {
            anchors.centerIn: parent
            width: 24
            height: 24
            sourceSize: Qt.size(48, 48)
            source: Widgets.asset("assets/img/" + button.picture + (button.hovered ? "_selected" : "") + ".png")
        }
        MouseArea {
            id: mouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: button.tapped()
        }
    }

    SideButton {
        objectName: "previousButton"
        x: 20
        visible: page.vm ? page.vm.hasPrevious : false
        picture: "ic_pic_previous"
        target: visible ? page.vm.images[page.vm.currentIndex - 1].name : ""
        onTapped: page.vm.previous()
    }

    SideButton {
        objectName: "nextButton"
        x: page.width - width - 20
        visible: page.vm ? page.vm.hasNext : false
        picture: "ic_pic_next"
        target: visible ? page.vm.images[page.vm.currentIndex + 1].name : ""
        onTapped: page.vm.next()
    }

    Rectangle {
        width: 76
        height: 46
        radius: 10
        color: Qt.rgba(0, 0, 0, 0.7)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        Text {
            objectName: "counter"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            anchors.centerIn: parent
            text: page.vm ? page.vm.counter : ""
            color: "white"
            font.pixelSize: 18
        }
    }
}
