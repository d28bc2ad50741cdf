import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrow

// One web page inside the app (the documents, customer service): an app bar with the title, a thin
// progress bar that creeps while the page loads, and the web view.
Item {
    id: page
    required property QtObject vm

    function handleBack() {
        if (webViewLoader.item && webViewLoader.item.canGoBack) webViewLoader.item.goBack()
        else page.vm.close()
        return true
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.background
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The app bar: the back arrow, which a person with a mouse needs to leave, and the title
        // centred. Its own height: a bar sized from its content alone collapses to nothing.
        ToolBar {
            objectName: "appBar"
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            background: Rectangle { color: AppTheme.surface }
            BackButton {
                objectName: "backButton"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                icon.color: AppTheme.onSurface
                onClicked: page.handleBack()
            }
            Label {
                objectName: "pageTitle"
                anchors.centerIn: parent
                width: parent.width - 120
                horizontalAlignment: Text.AlignHCenter
                text: page.vm.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 18
                color: AppTheme.onSurface
            }
        }

        // 1 pixel high, blue over a transparent track; a finished page shows none.
        Item {
            objectName: "progressBar"
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            Rectangle {
                objectName: "progressFill"
                height: parent.height
                width: parent.width * page.vm.progress
                color: "#2196F3"
            }
        }

        // The browser engine starts only when there is an address to load.
        Loader {
            id: webViewLoader
            objectName: "webViewLoader"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Component.onCompleted: if (page.vm.url !== "") setSource("KfWebView.qml", {"vm": page.vm})
        }
    }
}
