import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The session has expired. Sign in answers true; Cancel or a tap outside answers nothing.
AppDialog {
    id: dialog
    signal answered(var answer)
    property bool _done: false

    onAnswered: _done = true
    onRejected: _done = true
    onClosed: if (!_done) { _done = true; dialog.rejected() }

    modal: true
    anchors.centerIn: parent
    width: 290
    padding: 20
    topPadding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside


    contentItem: Text {
        objectName: "loginInvalidText"
        text: Tr.t("account.login_invalid")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 15
        color: AppTheme.onSurface
    }

    footer: RowLayout {
        spacing: 12
        Item { Layout.fillWidth: true }
        Button {
            objectName: "cancelButton"
            Layout.preferredWidth: 119
            Layout.preferredHeight: 44
            Layout.bottomMargin: 20
            flat: true
            contentItem: Text {
                text: Tr.t("general.cancel")
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 15
                color: AppTheme.onSurface
            }
            background: Rectangle {
                radius: 22
                color: "transparent"
                border.color: "#C4C4CC"
            }
            onClicked: dialog.reject()
        }
        Button {
            objectName: "signInButton"
            Layout.preferredWidth: 119
            Layout.preferredHeight: 44
            Layout.bottomMargin: 20
            contentItem: Text {
                text: Tr.t("settingsTab.other.login")
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 15
                color: "white"
            }
            background: Rectangle {
                radius: 22
                color: parent.down ? Qt.darker(AppTheme.primary, 1.15) : AppTheme.primary
            }
            onClicked: dialog.answered(true)
        }
        Item { Layout.fillWidth: true }
    }
}
