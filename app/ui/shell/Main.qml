import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material

// The root view: one navigator (StackView) whose pages logic can push, replace and pop by name, the
// dialog host and the toast overlay.
ApplicationWindow {
    id: window
    width: 1080
    height: 740
    minimumWidth: 1080
    minimumHeight: 740
    visible: false
    title: Tr.appName
    Material.theme: AppTheme.dark ? Material.Dark : Material.Light
    Material.primary: AppTheme.primary
    Material.accent: AppTheme.primary
    Material.background: AppTheme.background
    Material.foreground: AppTheme.onSurface
    // Right-to-left languages mirror the whole interface, dialogs and overlays included.
    LayoutMirroring.enabled: Tr.rightToLeft
    LayoutMirroring.childrenInherit: true

    StackView {
        id: stack
        objectName: "pageStack"
        anchors.fill: parent
        focus: true
        // Popping a page takes the focus away from whatever text field had it.
        onDepthChanged: window.activeFocusItem && stack.forceActiveFocus()
    }

    Connections {
        target: navigator
        // Each page owns the view model it was opened with, and takes it along when it goes.
        function onPushRequested(url, name, properties) {
            navigator.adoptViewModel(stack.push(url, properties))
        }
        function onReplaceRequested(url, name, properties) {
            navigator.adoptViewModel(stack.replace(stack.currentItem, url, properties))
        }
        function onPopRequested(newDepth) { stack.pop(stack.get(newDepth - 1)) }
        function onRemoveRequested(index, pagesAbove) {
            // StackView cannot drop a page from the middle, and the pages it pops are deleted: open
            // the pages above again, with the view models they had.
            stack.pop(stack.get(index - 1), StackView.Immediate)
            for (const page of pagesAbove)
                navigator.adoptViewModel(stack.push(page.url, page.properties, StackView.Immediate))
        }
        function onDialogRequested(id, url, properties) {
            const component = Qt.createComponent(url)
            const dialog = component.status === Component.Ready
                         ? component.createObject(window.contentItem, properties) : null
            if (!dialog) {
                console.warn(component.errorString())
                navigator.answerDialog(id, null)
                return
            }
            navigator.adoptViewModel(dialog)
            dialog.answered.connect(function (answer) {
                navigator.answerDialog(id, answer)
                dialog.close()
                dialog.destroy(500)
            })
            dialog.rejected.connect(function () {
                navigator.answerDialog(id, null)
                dialog.destroy(500)
            })
            dialog.open()
        }
        function onToastRequested(text) { toast.show(text) }
    }

    // Paste the clipboard's files, text or image into the send selection, but never take paste away
    // from a text field.
    Shortcut {
        sequences: [StandardKey.Paste]
        enabled: !(window.activeFocusItem && window.activeFocusItem.hasOwnProperty("selectedText"))
        onActivated: filePicker.paste()
    }

    Shortcut {
        sequence: "Ctrl+W"
        onActivated: watchers.closeWindow()
    }

    Shortcut {
        sequence: "Escape"
        onActivated: {
            const page = stack.currentItem
            if (page && page.handleBack && page.handleBack()) return
            navigator.pop()
        }
    }

    // Centred toasts on a 87 % black background.
    Rectangle {
        id: toast
        function show(text) {
            toastText.text = text
            opacity = 1
            hideTimer.restart()
        }
        anchors.centerIn: parent
        width: Math.min(toastText.implicitWidth + 32, parent.width - 64)
        height: toastText.implicitHeight + 20
        radius: 8
        color: Qt.rgba(0, 0, 0, 0.87)
        opacity: 0
        visible: opacity > 0
        z: 1000
        Behavior on opacity { NumberAnimation { duration: 250 } }
        Text {
            id: toastText
            objectName: "toastText"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, toast.parent.width - 96)
            wrapMode: Text.Wrap
            color: "white"
            font.pixelSize: 14
            textFormat: Text.PlainText
        }
        Timer { id: hideTimer; interval: 2000; onTriggered: toast.opacity = 0 }
    }
}
