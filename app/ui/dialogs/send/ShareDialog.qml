import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Layouts

// The download link is on the clipboard: pass it on to a friend.
SendDialog {
    id: dialog
    objectName: "shareDialog"
    outsideCloses: false
    showClose: true
    width: 500
    heading: Tr.t("share.copy_success")
    message: Tr.t("share.copy_hint")
    buttons: [{text: Tr.t("general.cancel"), answer: null, name: "cancelButton"},
              {text: Tr.t("general.confirm"), answer: null, filled: true, name: "confirmButton"}]
}
