import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import "../../../dialogs/webshare"

// Share via link: the addresses a browser opens (each with its QR code) on the left, the browsers'
// requests on the right. Browser-supplied labels are plain text. A Text is not in the tree screen
// readers walk unless it says it is a static text: each that shows here does, read as it shows.
Item {
    id: page
    required property QtObject vm

    function handleBack() {
        page.vm.back()
        return true
    }

    Component.onCompleted: Qt.callLater(page.vm.firstFrame)

    Rectangle {
        anchors.fill: parent
        color: AppTheme.background
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // App bar.
        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            Layout.leftMargin: 8
            spacing: 4
            BackButton {
                objectName: "backButton"
                enabled: page.vm.phase !== "stopping"
                onClicked: page.handleBack()
            }
            Text {
                objectName: "pageTitle"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: Tr.t("webSharePage.title")
                font.pixelSize: 20
                color: AppTheme.onSurface
            }
            Item { Layout.fillWidth: true }
        }

        // Starting, stopping, or a failure.
        ColumnLayout {
            objectName: "statusColumn"
            visible: page.vm.phase !== "running" || !page.vm.hasShare
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 16
            Item { Layout.fillHeight: true }
            BusyIndicator {
                Layout.alignment: Qt.AlignHCenter
                visible: page.vm.phase !== "error"
                running: visible
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                visible: page.vm.phase === "error"
                text: "\u26A0"
                font.pixelSize: 44
                color: "#D9534F"
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: page.vm.phase === "stopping" ? Tr.t("webSharePage.stopping")
                    : page.vm.phase === "error" ? Tr.t("webSharePage.error") : Tr.t("webSharePage.loading")
                color: AppTheme.onSurface
                font.pixelSize: 16
            }
            TextEdit {
                objectName: "errorText"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: page.width - 80
                visible: page.vm.phase === "error"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: page.vm.errorText
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: AppTheme.onSurfaceVariant
            }
            Item { Layout.fillHeight: true }
        }

        // Running: the two panels of equal width.
        RowLayout {
            visible: page.vm.phase === "running" && page.vm.hasShare
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 16
            spacing: 16

            // Addresses.
            ScrollView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                clip: true
                contentWidth: availableWidth

                ColumnLayout {
                    width: parent.width
                    spacing: 12
                    Image {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.preferredWidth: 240
                        Layout.preferredHeight: 120
                        source: "qrc:/kestrow/img/web_share.svg"
                        sourceSize: Qt.size(480, 240)
                    }
                    Text {
                        objectName: "shareHint"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Layout.fillWidth: true
                        text: Tr.t("supplement.share_url_hint")
                        wrapMode: Text.Wrap
                        color: AppTheme.onSurfaceVariant
                    }
                    Repeater {
                        model: page.vm.addresses
                        delegate: Rectangle {
                            required property var modelData
                            required property int index
                            objectName: "addressCard" + index
                            Layout.fillWidth: true
                            Layout.preferredHeight: 72
                            radius: 12
                            color: AppTheme.dark ? "#25252D" : "#F1F1FA"

                            Text {
                                objectName: "addressUrl"
                                anchors.left: parent.left
                                anchors.leftMargin: 16
                                anchors.right: actions.left
                                anchors.verticalCenter: parent.verticalCenter
                                anchors.verticalCenterOffset: -6
                                text: modelData.url
                                textFormat: Text.PlainText
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                                // At the start of the card, over the badge, on a mirrored page too.
                                horizontalAlignment: Text.AlignLeft
                                elide: Text.ElideRight
                                font.pixelSize: 16
                                font.bold: true
                                color: AppTheme.onSurface
                            }
                            Image {
                                objectName: "networkBadge"
                                anchors.left: parent.left
                                anchors.leftMargin: 16
                                anchors.bottom: parent.bottom
                                anchors.bottomMargin: 8
                                width: 18
                                height: 18
                                sourceSize: Qt.size(36, 36)
                                source: modelData.wifi ? "qrc:/kestrow/img/net_wifi.svg" : "qrc:/kestrow/img/net_wired.svg"
                            }
                            Row {
                                id: actions
                                anchors.right: parent.right
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                ToolButton {
                                    objectName: "copyButton"
                                    Accessible.name: Tr.t("general.copy")
                                    text: "\u2398"
                                    font.pixelSize: 18
                                    onClicked: page.vm.copy(modelData.url, Tr.t("general.copiedToClipboard"))
                                    FocusMark { radius: Math.min(width, height) / 2 }
                                }
                                ToolButton {
                                    objectName: "qrButton"
                                    Accessible.name: Tr.t("dialogs.qr.title")
                                    text: "\u25A6"
                                    font.pixelSize: 20
                                    onClicked: qrDialog.show(modelData.qrData, modelData.url, page.vm.pin)
                                    FocusMark { radius: Math.min(width, height) / 2 }
                                }
                            }
                        }
                    }
                }
            }

            // Requests.
            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                radius: 12
                color: AppTheme.dark ? "#1E1E24" : "#FFFFFF"
                border.color: AppTheme.dark ? "#2E2E38" : "#E7E7EF"

                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 10
                    Text {
                        objectName: "requestsTitle"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        text: Tr.t("supplement.file_receive_http")
                        font.pixelSize: 17
                        font.bold: true
                        color: AppTheme.onSurface
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            Layout.fillWidth: true
                            text: Tr.t("supplement.auto_agree_http")
                            wrapMode: Text.Wrap
                            color: AppTheme.onSurface
                        }
                        ToggleSwitch {
                            objectName: "autoAcceptSwitch"
                            Accessible.name: Tr.t("supplement.auto_agree_http")
                            checked: page.vm.autoAccept
                            onToggled: {
                                page.vm.toggleAutoAccept()
                                checked = Qt.binding(() => page.vm.autoAccept)
                            }
                        }
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 1
                        color: AppTheme.dark ? "#2E2E38" : "#E7E7EF"
                    }
                    Text {
                        objectName: "transferHint"
                        visible: page.vm.transferInProgress
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Layout.fillWidth: true
                        text: Tr.t("receivePage.hint")
                        wrapMode: Text.Wrap
                        color: "#D9534F"
                    }
                    // Fills the rest as the list does, so that nothing above moves when the first
                    // request replaces it.
                    Text {
                        objectName: "noRequests"
                        visible: page.vm.requests.count === 0
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.topMargin: 24
                        verticalAlignment: Text.AlignTop
                        horizontalAlignment: Text.AlignHCenter
                        text: Tr.t("webSharePage.noRequests")
                        color: AppTheme.onSurfaceVariant
                    }
                    ListView {
                        objectName: "requestList"
                        visible: page.vm.requests.count > 0
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        spacing: 8
                        model: page.vm.requests
                        delegate: Rectangle {
                            id: request
                            required property string sessionId
                            required property string deviceInfo
                            required property string ip
                            required property bool waiting
                            required property string picture
                            width: ListView.view.width
                            height: 64
                            radius: 10
                            color: AppTheme.dark ? "#25252D" : "#F6F6FB"
                            RowLayout {
                                anchors.fill: parent
                                anchors.leftMargin: 12
                                anchors.rightMargin: 8
                                spacing: 10
                                Image {
                                    visible: request.picture !== ""
                                    Layout.preferredWidth: 36
                                    Layout.preferredHeight: 36
                                    sourceSize: Qt.size(72, 72)
                                    source: request.picture !== "" ? "qrc:/kestrow/img/device_" + request.picture + ".svg" : ""
                                }
                                // The browser's name over its address, both at the start of the
                                // row, on a mirrored page too: a name's own letters do not decide
                                // its side.
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 2
                                    Text {
                                        objectName: "requestName"
                                        Layout.fillWidth: true
                                        text: request.deviceInfo
                                        textFormat: Text.PlainText
                                        Accessible.role: Accessible.StaticText
                                        Accessible.name: text
                                        horizontalAlignment: Text.AlignLeft
                                        elide: Text.ElideRight
                                        font.bold: true
                                        color: AppTheme.onSurface
                                    }
                                    Text {
                                        objectName: "requestAddress"
                                        text: request.ip
                                        textFormat: Text.PlainText
                                        Accessible.role: Accessible.StaticText
                                        Accessible.name: text
                                        color: AppTheme.onSurfaceVariant
                                    }
                                }
                                FlatTextButton {
                                    objectName: "declineRequestButton"
                                    visible: request.waiting
                                    text: Tr.t("general.decline")
                                    onClicked: page.vm.decline(request.sessionId)
                                }
                                FilledButton {
                                    objectName: "acceptRequestButton"
                                    visible: request.waiting
                                    text: Tr.t("general.accept")
                                    onClicked: page.vm.accept(request.sessionId)
                                }
                                Text {
                                    visible: !request.waiting
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: text
                                    text: Tr.t("general.accepted")
                                    color: "#3DB67A"
                                    font.bold: true
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    QrDialog {
        id: qrDialog
        pendingRequests: page.vm.pendingRequests
        hasShare: page.vm.hasShare
    }
}
