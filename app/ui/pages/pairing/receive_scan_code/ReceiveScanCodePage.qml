import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import QtMultimedia
import ".."

// Reads a peer's QR code: the camera view under the steps and the aiming frame, or, where there is
// no camera, a picture of the code chosen in a file dialog or dropped on the page. The first code
// read is handled and the page then closes.
Item {
    id: page
    required property QtObject vm

    Rectangle {
        anchors.fill: parent
        color: "#1B1B1F"
    }

    VideoOutput {
        id: video
        objectName: "cameraView"
        anchors.fill: parent
        visible: page.vm.hasCamera
        fillMode: VideoOutput.PreserveAspectCrop
        Component.onCompleted: if (page.vm.hasCamera) page.vm.videoSink = video.videoSink
    }

    DropArea {
        objectName: "dropArea"
        anchors.fill: parent
        onDropped: function (drop) {
            if (drop.hasUrls) page.vm.decodeDropped(drop.urls)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: bandColumn.implicitHeight + 16
            color: "#000000"
            ColumnLayout {
                id: bandColumn
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                spacing: 0
                PairingAppBar {
                    title: Tr.t("receive_scan_code_page.title")
                    textColor: "#FFFFFF"
                }
                PairingSteps {
                    section: "receive_scan_code_page"
                    onShareApp: {
                        Analytics.click("分享应用", "扫码接收页")
                        page.vm.shareApp()
                    }
                    textColor: "#C9C9D1"
                    strongColor: "#FFFFFF"
                    Layout.fillWidth: true
                    Layout.leftMargin: 32
                    Layout.rightMargin: 32
                }
            }
        }

        Text {
            objectName: "scanPrompt"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 20
            text: Tr.t("receive_scan_code_page.scan_prompt")
            font.pixelSize: 16
            color: "#FFFFFF"
        }

        Rectangle {
            objectName: "aimFrame"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 16
            Layout.preferredWidth: 280
            Layout.preferredHeight: 280
            radius: 28
            color: "transparent"
            border.color: "#FFFFFF"
            border.width: 3

            ColumnLayout {
                anchors.centerIn: parent
                visible: !page.vm.hasCamera
                spacing: 14
                // A picture of a code: the button beside it says what to do.
                Text {
                    Accessible.ignored: true
                    Layout.alignment: Qt.AlignHCenter
                    text: "\u25A6"
                    font.pixelSize: 56
                    color: "#8E8E99"
                }
                ElevatedButton {
                    objectName: "pickPictureButton"
                    Layout.alignment: Qt.AlignHCenter
                    enabled: !page.vm.handling && page.vm.unavailable === ""
                    text: Tr.t("sendTab.picker.file")
                    icon.source: "qrc:/kestrow/img/ic_type_pic.svg"
                    onClicked: pictureDialog.open()
                }
                Text {
                    objectName: "unavailableText"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Layout.alignment: Qt.AlignHCenter
                    Layout.maximumWidth: 240
                    visible: page.vm.unavailable !== ""
                    text: page.vm.unavailable
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: 12
                    color: "#C9C9D1"
                }
            }
            BusyIndicator {
                anchors.centerIn: parent
                running: page.vm.handling
                visible: running
            }
        }

        Text {
            id: howToView
            objectName: "howToView"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 20
            text: Tr.t("receive_scan_code_page.how_to_view")
            font.pixelSize: 14
            font.underline: true
            color: "#C9C9D1"
            Accessible.role: Accessible.Link
            Accessible.name: text
            Accessible.onPressAction: follow()
            activeFocusOnTab: true
            Keys.onSpacePressed: follow()
            Keys.onReturnPressed: follow()
            FocusMark { radius: 4 }
            function follow() {
                Analytics.click("如何查看二维码", "扫码接收页")
                navigator.push("/ViewHelpPage", {
                    "title": howToView.text,
                    "image": "assets/img/" + Tr.imageLanguage + "/help_send_qr_code.png",
                    "description": Tr.t("receive_scan_code_page.help_picture")
                })
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: howToView.follow()
            }
        }

        Item { Layout.fillHeight: true }
    }

    FileDialog {
        id: pictureDialog
        nameFilters: ["*.png *.jpg *.jpeg *.bmp *.gif *.webp"]
        onAccepted: page.vm.decodeFile(selectedFile)
    }
}
