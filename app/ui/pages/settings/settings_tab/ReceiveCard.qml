import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrow

// Auto finish, the transfer password with its PIN row, quick save.
SettingsCard {
    id: card
    required property QtObject vm

    SettingsRow {
        objectName: "autoFinishRow"
        // Its switch is the control.
        activeFocusOnTab: false
        Accessible.ignored: true
        text: Tr.t("supplement.auto_finish_receive")
        onTapped: card.vm.toggleAutoFinish()
        ToggleSwitch {
            objectName: "autoFinishSwitch"
            Accessible.name: Tr.t("supplement.auto_finish_receive")
            checked: card.vm.autoFinish
            onToggled: { checked = Qt.binding(() => card.vm.autoFinish); card.vm.toggleAutoFinish() }
        }
    }
    SettingsRow {
        objectName: "openPinRow"
        // Its switch is the control.
        activeFocusOnTab: false
        Accessible.ignored: true
        text: Tr.t("supplement.receive_pwd")
        onTapped: card.vm.toggleOpenPin()
        ToggleSwitch {
            objectName: "openPinSwitch"
            Accessible.name: Tr.t("supplement.receive_pwd")
            checked: card.vm.openPin
            onToggled: { checked = Qt.binding(() => card.vm.openPin); card.vm.toggleOpenPin() }
        }
    }
    SettingsRow {
        objectName: "pinRow"
        visible: card.vm.openPin
        // A value shown on its own: in a mirrored page it stands at the start of the row as the other
        // rows' texts do, though neither "****" nor digits read right to left.
        text: Tr.isolated(card.vm.pinText)
        arrow: true
        onTapped: card.vm.changePin()
        Image {
            objectName: "eyeButton"
            width: 22
            height: 22
            sourceSize: Qt.size(44, 44)
            source: card.vm.showPwd ? "qrc:/kestrow/img/ic_eye.svg" : "qrc:/kestrow/img/ic_eye_off.svg"
            Accessible.role: Accessible.CheckBox
            Accessible.name: Tr.t("supplement.receive_pwd")
            Accessible.checkable: true
            Accessible.checked: card.vm.showPwd
            Accessible.onPressAction: card.vm.toggleShowPwd()
            activeFocusOnTab: true
            Keys.onSpacePressed: card.vm.toggleShowPwd()
            Keys.onReturnPressed: card.vm.toggleShowPwd()
            FocusMark {}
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
        // Its switch is the control.
        activeFocusOnTab: false
        Accessible.ignored: true
        text: Tr.t("general.quickSave")
        onTapped: card.vm.toggleQuickSave()
        ToggleSwitch {
            objectName: "quickSaveSwitch"
            Accessible.name: Tr.t("general.quickSave")
            checked: card.vm.quickSave
            onToggled: { checked = Qt.binding(() => card.vm.quickSave); card.vm.toggleQuickSave() }
        }
    }
}
