import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrow

// One help picture under a title, both given by the page that opens it.
Item {
    id: page
    property string title: ""
    property string image: ""

    function handleBack() {
        navigator.pop()
        return true
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.dark ? "#202024" : "#F2F2F2"
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        NoTooltipAppBar {
            Layout.fillWidth: true
            title: page.title
        }
        Flickable {
            id: flick
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: picture.height + 30
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            Image {
                id: picture
                objectName: "helpPicture"
                x: 15
                y: 15
                width: flick.width - 30
                height: status === Image.Ready && implicitWidth > 0 ? width * implicitHeight / implicitWidth : 0
                fillMode: Image.PreserveAspectFit
                source: page.image === "" ? "" : (page.image.indexOf(":") >= 0 ? page.image : "qrc:/kestrow/" + page.image)
            }
        }
    }
}
