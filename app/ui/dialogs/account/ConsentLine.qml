import QtQuick
import Kestrow

// "Agree 《User Agreement》 and 《Privacy Policy》": the two names are links. The parts flow onto a
// second line when the width given is too narrow for one.
Flow {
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
        Accessible.role: Accessible.Link
        Accessible.name: text
        Accessible.onPressAction: line.documentTapped(0)
        activeFocusOnTab: true
        Keys.onSpacePressed: line.documentTapped(0)
        Keys.onReturnPressed: line.documentTapped(0)
        FocusMark { radius: 4 }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: line.documentTapped(0)
        }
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
        Accessible.role: Accessible.Link
        Accessible.name: text
        Accessible.onPressAction: line.documentTapped(1)
        activeFocusOnTab: true
        Keys.onSpacePressed: line.documentTapped(1)
        Keys.onReturnPressed: line.documentTapped(1)
        FocusMark { radius: 4 }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: line.documentTapped(1)
        }
    }
}
