import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Layouts

// True removes the favourite; the caller removes it.
SendDialog {
    property var favorite: ({})
    heading: Tr.t("dialogs.favoriteDeleteDialog.title")
    message: Tr.t("dialogs.favoriteDeleteDialog.content", {favoriteName: favorite.alias || ""})
    buttons: [{text: Tr.t("general.cancel"), answer: null, name: "cancelButton"},
              {text: Tr.t("general.delete"), answer: true, filled: true, name: "deleteButton"}]
}
