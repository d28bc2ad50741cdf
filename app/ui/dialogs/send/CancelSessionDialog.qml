import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Layouts

// True cancels the running transfer, false goes on; closed otherwise it answers nothing.
SendDialog {
    sheet: true
    heading: Tr.t("dialogs.cancelSession.title")
    message: Tr.t("dialogs.cancelSession.content")
    buttons: [{text: Tr.t("general.continueStr"), answer: false, name: "continueButton"},
              {text: "\u2715  " + Tr.t("general.cancel"), answer: true, filled: true, name: "cancelButton"}]
}
