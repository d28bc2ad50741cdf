import QtQuick
import Kestrow
import QtQuick.Controls
import "../send"

// What quick save means, shown when it is turned on in the settings: one Close button.
SendDialog {
    objectName: "quickSaveNoticeDialog"
    heading: Tr.t("dialogs.quickSaveNotice.title")
    message: Tr.t("dialogs.quickSaveNotice.content")
    buttons: [{text: Tr.t("general.close"), answer: null, name: "closeButton"}]
}
