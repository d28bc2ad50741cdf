import QtQuick
import Kestrow.Send

// The send tab as the home page shows it, with a view model of its own.
Item {
    id: host
    SendTab {
        anchors.fill: parent
        vm: SendTabViews.create(host)
    }
}
