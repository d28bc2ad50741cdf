import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// Shown after the consent was declined: read the agreement again, or leave the application.
ConsentDialog {
    id: dialog
    declineText: texts.t("privacy.exit")
    acceptText: texts.t("privacy.read")
    title: texts.t("privacy.ensure_title")

    body: [
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.pixelSize: 15
            lineHeight: 1.4
            text: texts.t("privacy.ensure_content")
        }
    ]
}
