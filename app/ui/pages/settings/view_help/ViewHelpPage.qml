import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrow

// One help picture under a title, both given by the page that opens it, with the words a screen reader
// reads for it.
Item {
    id: page
    property string title: ""
    property string image: ""
    property string description: ""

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
            // The whole picture in the page, no wider than a person takes in at a glance.
            HelpPicture {
                id: picture
                x: (flick.width - width) / 2
                y: 15
                width: Math.min(flick.width - 30, 1000)
                height: page.image === "" ? 0 : Math.max(0, flick.height - 30)
                asset: page.image
                description: page.description
            }
        }
    }
}
