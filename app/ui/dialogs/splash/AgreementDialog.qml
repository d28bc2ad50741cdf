import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// First-run consent to the user agreement and the privacy policy.
ConsentDialog {
    id: dialog

    declineText: Tr.t("privacy.decline")
    acceptText: Tr.t("privacy.agree")
    title: Tr.t("privacy.dlg_title")

    body: [
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: Tr.t("privacy.subtitle")
        },
        // The two documents are links of their own, so that Tab reaches each and Enter or Space
        // opens it; the words flow onto a second line where one is too narrow.
        Flow {
            Layout.fillWidth: true
            spacing: 4
            Repeater {
                model: [{"text": Tr.t("privacy.agreement"), "document": "agreement"},
                         {"text": Tr.t("privacy.and")},
                         {"text": Tr.t("privacy.privacy"), "document": "privacy"},
                         {"text": "。"}]
                delegate: Label {
                    id: part
                    required property var modelData
                    readonly property bool link: modelData.document !== undefined
                    objectName: link ? modelData.document + "Link" : ""
                    text: modelData.text
                    textFormat: Text.PlainText
                    font.bold: link
                    color: link ? "#2F6BFF" : Material.foreground
                    activeFocusOnTab: link
                    Accessible.role: link ? Accessible.Link : Accessible.StaticText
                    Accessible.name: text
                    Accessible.onPressAction: if (link) part.open()
                    Keys.onSpacePressed: part.open()
                    Keys.onReturnPressed: part.open()
                    function open() {
                        NativeHelpers.openWebPage(modelData.document === "agreement"
                                                  ? NativeHelpers.userAgreementUrl()
                                                  : NativeHelpers.privacyPolicyUrl())
                    }
                    FocusMark { radius: 4 }
                    MouseArea {
                        anchors.fill: parent
                        enabled: part.link
                        cursorShape: Qt.PointingHandCursor
                        onClicked: part.open()
                    }
                }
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
