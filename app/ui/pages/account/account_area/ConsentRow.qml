import QtQuick
import Kestrow
import "../../../dialogs/account"

// The consent box of the log-in pages and the line with the two document links beside it.
Row {
    id: row
    property bool checked: false
    signal toggled()
    signal documentTapped(int which)
    spacing: 6

    AssetImage {
        objectName: "consentBox"
        width: 20
        height: 20
        smooth: true
        asset: row.checked ? "assets/img/ic_check_yes_p.png" : "assets/img/ic_check_no.png"
        Accessible.role: Accessible.CheckBox
        Accessible.name: Tr.t("privacy.agree")
        Accessible.checkable: true
        Accessible.checked: row.checked
        Accessible.onPressAction: row.toggled()
        activeFocusOnTab: true
        Keys.onSpacePressed: row.toggled()
        Keys.onReturnPressed: row.toggled()
        FocusMark { radius: 4 }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: row.toggled()
        }
    }
    ConsentLine {
        anchors.verticalCenter: parent.verticalCenter
        textColor: "#8E8E93"
        onDocumentTapped: function (which) { row.documentTapped(which) }
    }
}
