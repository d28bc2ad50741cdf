import QtQuick
import QtQuick.Layouts
import Kestrow

// A rounded card that stacks its rows.
Rectangle {
    id: card
    default property alias rows: column.data
    implicitHeight: column.implicitHeight + 10
    radius: 10
    color: AppTheme.dark ? "#26262B" : AppTheme.colors.surfaceContainerLow || "#F6F2FA"

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.topMargin: 5
        anchors.bottomMargin: 5
        spacing: 0
    }
}
