import QtQuick
import QtQuick.Controls

// A tab whose screen has not been built yet.
Item {
    Label {
        anchors.centerIn: parent
        text: ""
    }
}
