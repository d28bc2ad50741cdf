import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Layouts

// Nothing is selected: closing it also leaves every page above the home page.
SendDialog {
    sheet: true
    heading: Tr.t("dialogs.noFiles.title")
    message: Tr.t("dialogs.noFiles.content")
    buttons: [{text: Tr.t("general.close"), answer: null, filled: true, name: "closeButton"}]
    onAnswered: if (typeof navigator !== "undefined") navigator.popUntil("/HomePage")
}
