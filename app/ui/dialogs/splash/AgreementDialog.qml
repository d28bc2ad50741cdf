import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import "../account"

// First-run consent to the user agreement and the privacy policy.
ConsentDialog {
    id: dialog

    declineText: Tr.t("privacy.decline")
    acceptText: Tr.t("privacy.agree")
    title: Tr.t("privacy.dlg_title")

    body: [
        Label {
            id: subtitle
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: Tr.t("privacy.subtitle")
        },
        // The two documents are links of their own, so that Tab reaches each and Enter or Space
        // opens it.
        ConsentLine {
            Layout.fillWidth: true
            spacing: 4
            lead: ""
            tail: "。"
            pixelSize: subtitle.font.pixelSize
            textColor: Material.foreground
            linkColor: "#2F6BFF"
            boldLinks: true
            onDocumentTapped: function (which) {
                NativeHelpers.openWebPage(which === 0 ? NativeHelpers.userAgreementUrl()
                                                      : NativeHelpers.privacyPolicyUrl())
            }
        },
        ScrollView {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentText.implicitHeight, 260)
            clip: true
            Label {
                id: contentText
                width: dialog.availableWidth
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: Tr.t("privacy.content")
            }
        }
    ]
}
