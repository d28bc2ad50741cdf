import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrow

// One row of a card: its text on the left, its control on the right; a tap anywhere outside the
// control calls `tapped`. The row is a button of its own: Tab reaches it, Enter or Space press it, and
// screen readers call it by its text. A row that only labels its switch leaves both to the switch.
Item {
    id: row
    property string text
    property bool arrow: false
    default property alias trailing: trailingRow.data
    signal tapped()

    Layout.fillWidth: true
    implicitHeight: Math.max(50, label.implicitHeight + 20)

    activeFocusOnTab: true
    Keys.onSpacePressed: row.tapped()
    Keys.onReturnPressed: row.tapped()
    Accessible.role: Accessible.Button
    Accessible.name: row.text
    Accessible.onPressAction: row.tapped()

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: row.tapped()
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 15
        anchors.rightMargin: 10
        spacing: 8

        Label {
            id: label
            objectName: "rowText"
            Layout.fillWidth: true
            text: row.text
            wrapMode: Text.Wrap
            font.pixelSize: 15
            color: AppTheme.onSurface
        }
        Row {
            id: trailingRow
            Layout.alignment: Qt.AlignVCenter
            spacing: 6
        }
        Image {
            visible: row.arrow
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
            sourceSize: Qt.size(36, 36)
            source: "qrc:/kestrow/img/ic_chevron_right.svg"
            // Points onwards: to the left in a mirrored layout.
            mirror: LayoutMirroring.enabled
        }
    }

    FocusMark { anchors.margins: 2 }
}
