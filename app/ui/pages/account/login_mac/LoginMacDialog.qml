import QtQuick
import QtQuick.Controls
import Kestrow

// The maker's web log-in page (a WeChat QR code) in an embedded web view over the right part of the
// window. Its success page logs the person in and closes this page.
Item {
    id: page
    required property QtObject vm

    function handleBack() {
        page.vm.close()
        return true
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.background
    }

    Item {
        id: region
        x: page.width / 2 + 100 > page.width - 320 ? Math.max(0, page.width - 420) : page.width / 2 + 100
        width: page.width - x
        height: page.height

        // The browser engine starts only for an address it can load: an empty or malformed one
        // leaves the region empty.
        Loader {
            id: webViewLoader
            objectName: "webViewLoader"
            anchors.fill: parent
            Component.onCompleted: if (page.vm.loadable) setSource("WebLoginView.qml", {"vm": page.vm})
        }

        Text {
            anchors.top: parent.top
            anchors.topMargin: 80
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.StyledText
            text: "<font color=\"#333333\">" + Tr.t("account.welcome") + "</font><font color=\"#7F7FD6\">"
                  + Tr.appName + "</font>"
            font.pixelSize: 24
            font.bold: true
        }

        AssetImage {
            objectName: "closeButton"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 20
            width: 30
            height: 30
            smooth: true
            asset: "assets/img/ic_close_black.png"
            Accessible.role: Accessible.Button
            Accessible.name: Tr.t("general.close")
            Accessible.onPressAction: page.vm.close()
            activeFocusOnTab: true
            Keys.onSpacePressed: page.vm.close()
            Keys.onReturnPressed: page.vm.close()
            FocusMark { radius: 15 }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: page.vm.close()
            }
        }
    }
}
