import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The details card of the receive tab: alias, addresses and port of the running server. A TextEdit
// is read as a static text, by what it shows: as the editable text it is by default a reader gets
// no name from it.
Rectangle {
    id: card
    property QtObject model

    implicitWidth: grid.implicitWidth + 32
    implicitHeight: grid.implicitHeight + 32
    radius: 12
    color: AppTheme.colors.surfaceContainerLow
    border.color: AppTheme.colors.outlineVariant

    GridLayout {
        id: grid
        anchors.centerIn: parent
        columns: 2
        columnSpacing: 12
        rowSpacing: 6
        Label { objectName: "detailAliasLabel"; text: Tr.t("receiveTab.infoBox.alias"); font.bold: true }
        TextEdit {
            objectName: "detailAlias"
            readOnly: true; selectByMouse: true; textFormat: TextEdit.PlainText
            Accessible.role: Accessible.StaticText; Accessible.name: text
            color: AppTheme.onSurface
            text: card.model.detailAlias
        }
        Label { text: Tr.t("receiveTab.infoBox.ip"); font.bold: true; Layout.alignment: Qt.AlignTop }
        TextEdit {
            objectName: "detailIps"
            readOnly: true; selectByMouse: true; textFormat: TextEdit.PlainText
            Accessible.role: Accessible.StaticText; Accessible.name: text
            color: AppTheme.onSurface
            text: card.model.detailIps.length === 0 ? Tr.t("general.unknown") : card.model.detailIps.join("\n")
        }
        Label { text: Tr.t("receiveTab.infoBox.port"); font.bold: true }
        TextEdit {
            objectName: "detailPort"
            readOnly: true; selectByMouse: true; textFormat: TextEdit.PlainText
            Accessible.role: Accessible.StaticText; Accessible.name: text
            color: AppTheme.onSurface
            text: card.model.detailPort
        }
    }
}
