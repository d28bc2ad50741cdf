import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrow

// What may keep other devices from finding this one: a custom port, a custom multicast group.
ColumnLayout {
    id: warnings
    required property QtObject vm
    spacing: 6

    component Warning: Label {
        property bool shown
        Layout.fillWidth: true
        Layout.preferredHeight: opacity > 0 ? implicitHeight : 0
        visible: opacity > 0
        opacity: shown ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        wrapMode: Text.Wrap
        color: "grey"
        font.pixelSize: 13
    }

    Warning {
        objectName: "portWarning"
        shown: warnings.vm.portWarning
        text: Tr.t("settingsTab.network.portWarning")
    }
    Warning {
        objectName: "multicastWarning"
        shown: warnings.vm.multicastWarning
        text: Tr.t("settingsTab.network.multicastGroupWarning")
    }
}
