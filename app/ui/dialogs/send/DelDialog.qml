import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Layouts

// Asks before items leave the selection: true to delete.
SendDialog {
    property bool deleteAll: false
    heading: Tr.t("permission.warn_hint")
    message: deleteAll ? Tr.t("selectedFilesPage.deleteHint") : Tr.t("selectedFilesPage.deleteHint1")
    buttons: [{text: Tr.t("general.cancel"), answer: null, name: "cancelButton"},
              {text: Tr.t("general.delete"), answer: true, filled: true, name: "deleteButton"}]
}
