import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Layouts

// A failed transfer's error, selectable so that it can be copied.
SendDialog {
    property string errorMessage
    heading: Tr.t("dialogs.errorDialog.title")
    message: errorMessage
    selectable: true
    buttons: [{text: Tr.t("general.close"), answer: null, name: "closeButton"}]
}
