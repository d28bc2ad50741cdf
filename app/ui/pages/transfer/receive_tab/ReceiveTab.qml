import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The receive tab of the desktop home page: how to be found, the nickname, the other way to receive,
// and the details of the running server behind the info button.
Item {
    id: tab
    objectName: "receiveTab"
    // This view's view model, made by its route's factory.
    required property QtObject vm

    // Leaving the tab hides the details, so they are closed on return.
    onVisibleChanged: if (!visible && tab.vm.showAdvanced) tab.vm.toggleAdvanced()

    Connections {
        target: tab.vm
        function onQuickSaveNotice() { quickSaveNotice.open() }
    }

    AppDialog {
        id: quickSaveNotice
        objectName: "quickSaveNotice"
        modal: true
        anchors.centerIn: parent
        width: 420
        title: Tr.t("dialogs.quickSaveNotice.title")
        Label {
            width: parent.width
            wrapMode: Text.Wrap
            text: Tr.t("dialogs.quickSaveNotice.content")
        }
        footer: DialogButtonBox {
            FlatTextButton {
                text: Tr.t("general.close")
                implicitWidth: 100
                implicitHeight: 40
                onClicked: quickSaveNotice.close()
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 60
        anchors.rightMargin: 60
        anchors.topMargin: 64
        anchors.bottomMargin: 24
        spacing: 12

        ReceiveSteps {
            Layout.fillWidth: true
            onShareApp: {
                Analytics.click("分享应用", "接收文件页")
                tab.vm.shareApp()
            }
        }

        Item { Layout.fillHeight: true }

        ReceiveNickname {
            Layout.alignment: Qt.AlignHCenter
            nickname: tab.vm.nickname
        }

        Label {
            objectName: "pinGuessingLine"
            visible: tab.vm.pinGuessers > 0
            Layout.fillWidth: true
            Layout.maximumWidth: 420
            Layout.alignment: Qt.AlignHCenter
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: AppTheme.colors.error
            text: visible ? Tr.t("home_tab_page.pin_guessing", {count: tab.vm.pinGuessers}) : ""
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.maximumWidth: 420
            Layout.alignment: Qt.AlignHCenter
            spacing: 12
            Rectangle { Layout.fillWidth: true; height: 1; color: AppTheme.colors.outlineVariant }
            Label { text: Tr.t("receive_select_method_page.other_methods"); color: AppTheme.onSurfaceVariant }
            Rectangle { Layout.fillWidth: true; height: 1; color: AppTheme.colors.outlineVariant }
        }

        ItemDelegate {
            objectName: "passwordCodeOption"
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 101
            implicitHeight: 110
            // Read by screen readers and reached by Tab; the option draws its own label.
            text: Tr.t("receive_select_method_page.password_code")
            focusPolicy: Qt.StrongFocus
            // A row of a list to screen readers unless it says that a press opens it.
            Accessible.onPressAction: clicked()
            FocusMark {}
            onClicked: {
                Analytics.click("口令码接收", "首页")
                tab.vm.openPasswordCode()
            }
            contentItem: Column {
                spacing: 8
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 50; height: 50; radius: 25
                    color: AppTheme.colors.surfaceContainerHighest
                    Label { anchors.centerIn: parent; text: "***"; font.bold: true; color: AppTheme.primary }
                }
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: Tr.t("receive_select_method_page.password_code")
                }
            }
        }

        Item { Layout.fillHeight: true }
    }

    // Feedback and info, top left.
    Row {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 4
        // Glyphs at the size of an icon: at the text size they read as specks.
        ToolButton {
            objectName: "feedbackButton"
            Accessible.name: Tr.t("settingsTab.other.feedback")
            text: "\u270E"
            font.pixelSize: 20
            ToolTip.visible: hovered
            ToolTip.text: Tr.t("settingsTab.other.feedback")
            onClicked: {
                Analytics.click("反馈建议", "首页")
                NativeHelpers.feedbackSuggestion()
            }
            FocusMark { radius: Math.min(width, height) / 2 }
        }
        ToolButton {
            objectName: "infoButton"
            Accessible.name: Tr.t("general.info")
            text: "\u24D8"
            font.pixelSize: 20
            highlighted: tab.vm.showAdvanced
            onClicked: tab.vm.toggleAdvanced()
            FocusMark { radius: Math.min(width, height) / 2 }
        }
    }

    ReceiveDetails {
        objectName: "detailsCard"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.leftMargin: 16
        anchors.topMargin: 60
        model: tab.vm
        opacity: tab.vm.showAdvanced ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 50 } }
    }
}
