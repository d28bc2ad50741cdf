import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrow

// The top bar of a page: a back arrow without tooltip, the title, and optional actions on the
// right. The back arrow pops the current route unless `popsRoute` is off.
ToolBar {
    id: root

    property string title
    property color backgroundColor: AppTheme.surface
    property bool popsRoute: true
    default property alias actions: actionRow.data

    signal backPressed()

    Material.background: backgroundColor
    Material.foreground: AppTheme.onSurface
    Material.elevation: 0

    RowLayout {
        anchors.fill: parent
        spacing: 4

        BackButton {
            objectName: "backButton"
            icon.color: AppTheme.onSurface
            onClicked: {
                root.backPressed()
                if (root.popsRoute && typeof navigator !== "undefined" && navigator)
                    navigator.pop()
            }
        }

        Label {
            Layout.fillWidth: true
            text: root.title
            textFormat: Text.PlainText
            // Beside the back button, on a mirrored page too, whatever letters a title (a file's
            // name) begins with.
            horizontalAlignment: Text.AlignLeft
            elide: Text.ElideRight
            font.pixelSize: 20
            verticalAlignment: Text.AlignVCenter
        }

        Row {
            id: actionRow
            spacing: 4
        }
    }
}
