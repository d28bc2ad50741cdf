import QtQuick
import Kestrow

// Under the own code: a second device asked to pair while the first waited for confirmation, and
// was refused. `address` is that device's address; nothing shows while it is empty.
Text {
    property string address
    objectName: "secondDeviceNotice"
    visible: address !== ""
    text: Tr.t("pairing_confirm.second_device", {ip: address})
    textFormat: Text.PlainText
    // Read by screen readers too.
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    wrapMode: Text.Wrap
    horizontalAlignment: Text.AlignHCenter
    font.pixelSize: 14
    color: "#E5484D"
}
