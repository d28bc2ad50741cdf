import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// First-run consent to the user agreement and the privacy policy.
ConsentDialog {
    id: dialog

    // Table texts are laid out with links here, so they must never become markup themselves.
    function escapeHtml(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }
    declineText: Tr.t("privacy.decline")
    acceptText: Tr.t("privacy.agree")
    title: Tr.t("privacy.dlg_title")

    body: [
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            textFormat: Text.StyledText
            text: escapeHtml(Tr.t("privacy.subtitle")).replace(/\n/g, "<br>")
                  + "<a href=\"agreement\"><b>" + escapeHtml(Tr.t("privacy.agreement")) + "</b></a>"
                  + escapeHtml(Tr.t("privacy.and"))
                  + "<a href=\"privacy\"><b>" + escapeHtml(Tr.t("privacy.privacy")) + "</b></a>。"
            linkColor: "#2F6BFF"
            onLinkActivated: function (link) {
                NativeHelpers.openWebPage(link === "agreement" ? NativeHelpers.userAgreementUrl()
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
