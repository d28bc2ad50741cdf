import QtQuick
import Kestrow

// "Agree 《User Agreement》 and 《Privacy Policy》": the two names are links.
Row {
    id: line
    signal documentTapped(int which)
    property color textColor: AppTheme.onSurface
    spacing: 2

    Text {
        text: Tr.t("privacy.agree")
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: line.textColor
    }
    Text {
        objectName: "userAgreementLink"
        text: Tr.t("privacy.agreement")
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: "#3D7BF7"
        TapHandler { onTapped: line.documentTapped(0) }
    }
    Text {
        text: Tr.t("privacy.and")
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: line.textColor
    }
    Text {
        objectName: "privacyPolicyLink"
        text: Tr.t("privacy.privacy")
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: "#3D7BF7"
        TapHandler { onTapped: line.documentTapped(1) }
    }
}
