import QtQuick
import Kestrow

// "Agree 《User Agreement》 and 《Privacy Policy》": the two names are links of their own, each reached
// by Tab and opened by Enter or Space. The parts flow onto a second line when the width given is too
// narrow for one. `lead` and `tail` stand before and after the names (none when empty).
Flow {
    id: line
    signal documentTapped(int which)
    property color textColor: AppTheme.onSurface
    property color linkColor: "#3D7BF7"
    property bool boldLinks: false
    property int pixelSize: 13
    property string lead: Tr.t("privacy.agree")
    property string tail: ""
    spacing: 2

    component Part: Text {
        visible: text !== ""
        textFormat: Text.PlainText
        font.pixelSize: line.pixelSize
        color: line.textColor
        // Read between the links, in the order the line shows them.
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    component Link: Part {
        id: link
        required property int which
        color: line.linkColor
        font.bold: line.boldLinks
        Accessible.role: Accessible.Link
        Accessible.name: text
        Accessible.onPressAction: line.documentTapped(which)
        activeFocusOnTab: true
        Keys.onSpacePressed: line.documentTapped(which)
        Keys.onReturnPressed: line.documentTapped(which)
        FocusMark { radius: 4 }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: line.documentTapped(link.which)
        }
    }

    Part { text: line.lead }
    Link {
        objectName: "userAgreementLink"
        which: 0
        text: Tr.t("privacy.agreement")
    }
    Part { text: Tr.t("privacy.and") }
    Link {
        objectName: "privacyPolicyLink"
        which: 1
        text: Tr.t("privacy.privacy")
    }
    Part { text: line.tail }
}
