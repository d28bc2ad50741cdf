import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Layouts

SendDialog {
    heading: Tr.t("dialogs.noSupport.title")
    message: Tr.t("dialogs.noSupport.content")
    buttons: [{text: Tr.t("general.close"), answer: null, name: "closeButton"}]
}
