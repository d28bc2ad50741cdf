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
        color: "white"
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ToolBar {
            Layout.fillWidth: true
            background: Rectangle { color: "white" }
            ToolButton {
                objectName: "backButton"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                icon.source: "qrc:/kestrow/img/ic_arrow_back.svg"
                icon.color: "#222222"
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
                color: "#222222"
            }
        }

        // 1 pixel high, blue over a transparent track; a finished page shows none.
        Item {
            objectName: "progressBar"
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            Rectangle {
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
