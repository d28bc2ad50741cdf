import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// Shown after the consent was declined: read the agreement again, or leave the application.
ConsentDialog {
    id: dialog
    declineText: Tr.t("privacy.exit")
    acceptText: Tr.t("privacy.read")
    title: Tr.t("privacy.ensure_title")

    body: [
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.pixelSize: 15
            lineHeight: 1.4
            text: Tr.t("privacy.ensure_content")
        }
    ]
}
