import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Layouts

// A spinner that only the code that opened it closes.
SendDialog {
    outsideCloses: false
    width: 120
    BusyIndicator {
        running: true
        Layout.alignment: Qt.AlignHCenter
    }
}
