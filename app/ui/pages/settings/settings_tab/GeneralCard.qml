import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrow

// Language, device name, and the notice that the running server still serves the old values.
SettingsCard {
    id: card
    required property QtObject vm

    SettingsRow {
        objectName: "languageRow"
        text: Tr.t("settingsTab.general.language")
        arrow: true
        onTapped: card.vm.tapLanguage()
        Label {
            objectName: "languageValue"
            text: card.vm.languageName !== "" ? card.vm.languageName : Tr.t("settingsTab.general.languageOptions.system")
            textFormat: Text.PlainText
            color: AppTheme.onSurfaceVariant
            font.pixelSize: 14
        }
    }
    SettingsRow {
        objectName: "aliasRow"
        text: Tr.t("settingsTab.network.alias")
        onTapped: card.vm.editAlias()
        Label {
            objectName: "aliasValue"
            text: card.vm.alias
            textFormat: Text.PlainText
            elide: Text.ElideRight
            width: Math.min(implicitWidth, 220)
            color: AppTheme.onSurfaceVariant
            font.pixelSize: 14
        }
        Image {
            width: 16
            height: 16
            sourceSize: Qt.size(32, 32)
            source: "qrc:/kestrow/img/ic_edit.svg"
        }
    }
    Label {
        objectName: "restartNotice"
        Layout.fillWidth: true
        Layout.leftMargin: 15
        Layout.rightMargin: 15
        Layout.bottomMargin: opacity > 0 ? 10 : 0
        Layout.preferredHeight: opacity > 0 ? implicitHeight : 0
        visible: opacity > 0
        opacity: card.vm.needsRestart ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        text: Tr.t("settingsTab.network.needRestart")
        wrapMode: Text.Wrap
        color: "orange"
        font.pixelSize: 14
    }
}
