import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// First-run consent to the user agreement and the privacy policy.
ConsentDialog {
    id: dialog
    declineText: texts.t("privacy.decline")
    acceptText: texts.t("privacy.agree")
    title: texts.t("privacy.dlg_title")

    body: [
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            textFormat: Text.StyledText
            text: texts.escape(texts.t("privacy.subtitle")).replace(/\n/g, "<br>")
                  + "<a href=\"agreement\"><b>" + texts.escape(texts.t("privacy.agreement")) + "</b></a>"
                  + texts.escape(texts.t("privacy.and"))
                  + "<a href=\"privacy\"><b>" + texts.escape(texts.t("privacy.privacy")) + "</b></a>。"
            linkColor: "#2F6BFF"
            onLinkActivated: function (link) { links.openDocument(link) }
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
                text: texts.t("privacy.content")
            }
        }
    ]
}
