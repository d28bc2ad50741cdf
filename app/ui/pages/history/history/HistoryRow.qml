import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Layouts

// One history entry: its thumbnail, name and "date size" line, then the controls given as children.
// A tap elsewhere on the row raises `tapped`, a tap on the thumbnail `thumbnailTapped` when
// `thumbnailIsControl` is set.
Rectangle {
    id: row
    required property string fileName
    required property string detail
    required property url picture
    required property url typeIcon
    property bool thumbnailIsControl: false
    default property alias controls: controlRow.data
    signal tapped()
    signal thumbnailTapped()

    implicitHeight: 68
    radius: 10
    color: hover.hovered ? (AppTheme.dark ? "#26272D" : "#F5F5FA") : "transparent"

    HoverHandler { id: hover }
    TapHandler { onTapped: row.tapped() }
    // A button for keyboards and screen readers, called by the file's name.
    activeFocusOnTab: true
    Keys.onSpacePressed: row.tapped()
    Keys.onReturnPressed: row.tapped()
    Accessible.role: Accessible.Button
    Accessible.name: row.fileName
    Accessible.description: row.detail
    Accessible.onPressAction: row.tapped()
    FocusMark { anchors.margins: 1; radius: 10 }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 6
        spacing: 12

        // A 40 x 40 frame: the picture decoded off the GUI thread at the size shown, or the type icon
        // when there is none or it cannot be read.
        Rectangle {
            objectName: "thumbnail"
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            radius: 10
            color: AppTheme.dark ? "#2C2D33" : "#F3F3F8"
            clip: true
            Image {
                id: picture
                anchors.fill: parent
                source: row.picture
                asynchronous: true
                sourceSize: Qt.size(80, 80)
                fillMode: Image.PreserveAspectCrop
                // A file without a picture is answered with an empty one.
                visible: status === Image.Ready && implicitWidth > 0
            }
            Image {
                anchors.centerIn: parent
                width: 32
                height: 32
                visible: !picture.visible
                source: row.typeIcon
                sourceSize: Qt.size(64, 64)
            }
            TapHandler {
                enabled: row.thumbnailIsControl
                onTapped: row.thumbnailTapped()
            }
            activeFocusOnTab: row.thumbnailIsControl
            Keys.onSpacePressed: row.thumbnailTapped()
            Keys.onReturnPressed: row.thumbnailTapped()
            Accessible.role: row.thumbnailIsControl ? Accessible.Button : Accessible.Graphic
            Accessible.name: Tr.t("general.open")
            Accessible.onPressAction: if (row.thumbnailIsControl) row.thumbnailTapped()
            FocusMark {}
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                objectName: "fileName"
                Layout.fillWidth: true
                text: row.fileName
                textFormat: Text.PlainText
                // Every row starts at the same edge whatever the script of its name: the right one
                // in a mirrored layout.
                horizontalAlignment: Text.AlignLeft
                // Cut in the middle: the end of a long name (its extension, its number) tells files apart.
                elide: Text.ElideMiddle
                maximumLineCount: 1
                font.pixelSize: 15
                color: AppTheme.onSurface
                FullTextTip {}
            }
            Text {
                Layout.fillWidth: true
                objectName: "detail"
                text: row.detail
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                elide: Text.ElideRight
                font.pixelSize: 12
                color: "#9B9BA5"
            }
        }

        Row {
            id: controlRow
            spacing: 0
        }
    }
}
