import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrow

// Auto finish, the transfer password with its PIN row, quick save.
SettingsCard {
    id: card
    required property QtObject vm

    // Drawn here: the style's own handle is an effect layer that software rendering leaves out.
    component ToggleSwitch: Switch {
        id: toggle
        indicator: Rectangle {
            implicitWidth: 44
            implicitHeight: 24
            x: toggle.leftPadding
            y: (toggle.height - height) / 2
            radius: 12
            color: toggle.checked ? AppTheme.primary : (AppTheme.dark ? "#44444C" : "#D6D4DE")
            Rectangle {
                width: 18
                height: 18
                radius: 9
                y: 3
                x: toggle.checked ? parent.width - width - 3 : 3
                color: toggle.checked ? AppTheme.onPrimary : (AppTheme.dark ? "#9A98A4" : "#FFFFFF")
                Behavior on x { NumberAnimation { duration: 120 } }
            }
        }
    }

    SettingsRow {
        objectName: "autoFinishRow"
        text: Tr.t("supplement.auto_finish_receive")
        onTapped: card.vm.toggleAutoFinish()
        ToggleSwitch {
            objectName: "autoFinishSwitch"
            checked: card.vm.autoFinish
            onToggled: { checked = Qt.binding(() => card.vm.autoFinish); card.vm.toggleAutoFinish() }
        }
    }
    SettingsRow {
        objectName: "openPinRow"
        text: Tr.t("supplement.receive_pwd")
        onTapped: card.vm.toggleOpenPin()
        ToggleSwitch {
            objectName: "openPinSwitch"
            checked: card.vm.openPin
            onToggled: { checked = Qt.binding(() => card.vm.openPin); card.vm.toggleOpenPin() }
        }
    }
    SettingsRow {
        objectName: "pinRow"
        visible: card.vm.openPin
        text: card.vm.pinText
        arrow: true
        onTapped: card.vm.changePin()
        Image {
            objectName: "eyeButton"
            width: 22
            height: 22
            sourceSize: Qt.size(44, 44)
            source: card.vm.showPwd ? "qrc:/kestrow/img/ic_eye.svg" : "qrc:/kestrow/img/ic_eye_off.svg"
            MouseArea {
                anchors.fill: parent
                anchors.margins: -8
                cursorShape: Qt.PointingHandCursor
                onClicked: card.vm.toggleShowPwd()
            }
        }
    }
    SettingsRow {
        objectName: "quickSaveRow"
        text: Tr.t("general.quickSave")
        onTapped: card.vm.toggleQuickSave()
        ToggleSwitch {
            objectName: "quickSaveSwitch"
            checked: card.vm.quickSave
            onToggled: { checked = Qt.binding(() => card.vm.quickSave); card.vm.toggleQuickSave() }
        }
    }
}
