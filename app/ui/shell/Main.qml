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
        Accessible.name: Tr.appName
        // Hidden while a page or dialog stands over the whole window: screen readers are told what is
        // shown by what is visible, and would read the pages under it as shown.
        visible: !window.pagesCovered
        // Popping a page takes the focus away from whatever text field had it.
        onDepthChanged: window.activeFocusItem && stack.forceActiveFocus()
    }

    // The dialogs the navigator has open, oldest first. A page opened while one of them is up (a
    // document opened from a consent sheet) stands over it, in the page layer, and the dialog is there
    // again when the page goes.
    property var openDialogs: []

    // A page of the page layer, or a dialog over the whole window (an offer), covers the pages.
    readonly property bool pagesCovered: pageLayer.opened || openDialogs.some(window.coversWindow)

    function coversWindow(dialog) {
        return dialog.opened && dialog.width >= window.width && dialog.height >= window.height
    }

    // Shows or hides a dialog where it stands, leaving it open: the item that holds its frame.
    function showDialog(dialog, shown) {
        if (dialog.contentItem && dialog.contentItem.parent) dialog.contentItem.parent.visible = shown
    }

    // The open dialogs that the page layer stands over, and those hidden under a cover.
    property var dialogsUnderPages: []
    property var hiddenDialogs: []

    // The dialogs under the page layer or under a dialog over the whole window opened after them are
    // hidden while it covers them, for screen readers too, and shown again as it starts to go, so that
    // the focus can go back to them. Only a dialog shown, or hidden here and not gone since, is
    // touched: one not open yet or closed stays as Qt left it.
    function showUncoveredDialogs() {
        // Called by a dialog closing as the window is destroyed, when the window is gone already.
        if (!window) return
        const dialogs = window.openDialogs
        const hidden = []
        for (let i = 0; i < dialogs.length; ++i) {
            const dialog = dialogs[i]
            const covered = window.dialogsUnderPages.includes(dialog)
                          || dialogs.slice(i + 1).some(window.coversWindow)
            const hiddenHere = window.hiddenDialogs.includes(dialog)
            if (covered && (hiddenHere || dialog.visible)) {
                window.showDialog(dialog, false)
                hidden.push(dialog)
            } else if (!covered && hiddenHere) {
                window.showDialog(dialog, true)
            }
        }
        window.hiddenDialogs = hidden
    }
    onOpenDialogsChanged: showUncoveredDialogs()

    // The popups that pages open themselves (a QR code, a tip), each with the cover it lies under:
    // {popup, cover}.
    property var popupsUnderCovers: []

    // A page of the page layer or a dialog over the whole window has just opened: the popups of the
    // pages shown then lie under it, and are hidden as the navigator's dialogs are. A menu or a tip
    // closes: it was for that moment.
    function coverPopups(cover) {
        const under = []
        const popups = Widgets.shownPopups(window.contentItem)
        for (let i = 0; i < popups.length; ++i) {
            const popup = popups[i]
            if (popup === toast || popup === pageLayer || window.openDialogs.includes(popup)) continue
            if (Widgets.passing(popup)) {
                popup.close()
            } else {
                // Qt reads a popup whose frame is hidden as not opened: one that goes under the cover
                // says so as it starts to go.
                const entry = {popup: popup, cover: cover, closed: false}
                entry.forget = function () { entry.closed = true }
                popup.aboutToHide.connect(entry.forget)
                window.showDialog(popup, false)
                under.push(entry)
            }
        }
        window.popupsUnderCovers = window.popupsUnderCovers.concat(under)
    }

    // The cover starts to go: the popups it hid are there again, those still open, so that the focus
    // can go back to them. One closed meanwhile stays gone (Qt shows its frame again as it opens).
    function uncoverPopups(cover) {
        if (!window) return
        const kept = []
        for (const entry of window.popupsUnderCovers) {
            if (entry.cover !== cover) {
                kept.push(entry)
            } else if (entry.popup) {
                entry.popup.aboutToHide.disconnect(entry.forget)
                if (!entry.closed) window.showDialog(entry.popup, true)
            }
        }
        window.popupsUnderCovers = kept
    }

    // The page that Escape and the back action act on: the top of the page layer while it holds pages.
    function currentPage() {
        return upperStack.depth > 0 ? upperStack.currentItem : stack.currentItem
    }

    Connections {
        target: navigator
        // Each page owns the view model it was opened with, and takes it along when it goes.
        function onPushRequested(url, name, properties) {
            if (window.openDialogs.length > 0 || upperStack.depth > 0) {
                navigator.adoptViewModel(upperStack.push(url, properties, upperStack.depth > 0
                                                                          ? StackView.PushTransition
                                                                          : StackView.Immediate))
                pageLayer.open()
                return
            }
            navigator.adoptViewModel(stack.push(url, properties))
        }
        function onReplaceRequested(url, name, properties) {
            const target = upperStack.depth > 0 ? upperStack : stack
            navigator.adoptViewModel(target.replace(target.currentItem, url, properties))
        }
        function onPopRequested(newDepth) {
            const lower = stack.depth
            if (newDepth > lower) {
                upperStack.pop(upperStack.get(newDepth - lower - 1))
                return
            }
            if (upperStack.depth > 0) {
                pageLayer.close()
                upperStack.clear(StackView.Immediate)
            }
            if (newDepth < lower) stack.pop(stack.get(newDepth - 1))
        }
        function onRemoveRequested(index, pagesAbove) {
            // StackView cannot drop a page from the middle, and the pages it pops are deleted: open
            // the pages above again, with the view models they had, each in the layer it was in.
            const lower = stack.depth
            if (index >= lower) {
                if (index > lower) upperStack.pop(upperStack.get(index - lower - 1), StackView.Immediate)
                else upperStack.clear(StackView.Immediate)
                for (const page of pagesAbove)
                    navigator.adoptViewModel(upperStack.push(page.url, page.properties, StackView.Immediate))
                if (upperStack.depth === 0) pageLayer.close()
                return
            }
            const keptBelow = lower - index - 1
            upperStack.clear(StackView.Immediate)
            stack.pop(stack.get(index - 1), StackView.Immediate)
            for (let i = 0; i < pagesAbove.length; ++i) {
                const page = pagesAbove[i]
                const target = i < keptBelow ? stack : upperStack
                navigator.adoptViewModel(target.push(page.url, page.properties, StackView.Immediate))
            }
            if (upperStack.depth === 0) pageLayer.close()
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
            // One over the whole window covers the dialogs under it once it has opened, until it goes.
            dialog.openedChanged.connect(window.showUncoveredDialogs)
            dialog.openedChanged.connect(function () {
                if (!window) return
                if (dialog.opened && window.coversWindow(dialog)) window.coverPopups(dialog)
                else window.uncoverPopups(dialog)
            })
            // One that goes while hidden under a cover stays hidden: Qt would not show its frame again.
            dialog.aboutToHide.connect(function () {
                if (!window) return
                window.hiddenDialogs = window.hiddenDialogs.filter(function (d) { return d !== dialog })
            })
            window.openDialogs = window.openDialogs.concat([dialog])
            const forget = function () {
                window.openDialogs = window.openDialogs.filter(function (d) { return d !== dialog })
            }
            dialog.answered.connect(function (answer) {
                forget()
                navigator.answerDialog(id, answer)
                dialog.close()
                dialog.destroy(500)
            })
            dialog.rejected.connect(function () {
                forget()
                navigator.answerDialog(id, null)
                dialog.destroy(500)
            })
            dialog.open()
        }
        function onToastRequested(text) { toast.show(text) }
    }

    // Pages opened over a dialog. Dialogs opened after it stand over it in turn.
    Popup {
        id: pageLayer
        objectName: "pageLayer"
        parent: Overlay.overlay
        x: 0
        y: 0
        width: window.width
        height: window.height
        padding: 0
        modal: true
        dim: false
        focus: true
        closePolicy: Popup.NoAutoClose
        background: null
        enter: null
        exit: null
        // Its name for screen readers goes on the item it stands in, where Qt reads a popup's name.
        Component.onCompleted: contentItem.parent.Accessible.name = Qt.binding(function () { return Tr.appName })
        // It covers the dialogs open when it opened (showUncoveredDialogs).
        onOpened: {
            window.dialogsUnderPages = window.openDialogs.slice()
            window.showUncoveredDialogs()
            window.coverPopups(pageLayer)
        }
        onAboutToHide: {
            window.dialogsUnderPages = []
            window.showUncoveredDialogs()
            window.uncoverPopups(pageLayer)
        }
        contentItem: StackView {
            id: upperStack
            objectName: "upperPageStack"
            focus: true
            Accessible.name: Tr.appName
        }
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
            const page = window.currentPage()
            if (page && page.handleBack && page.handleBack()) return
            navigator.pop()
        }
    }

    // Centred toasts on a 87 % black background, over every page and dialog: a toast about a dialog
    // (a choice missing in it) is read while the dialog is still open.
    Popup {
        id: toast
        objectName: "toast"
        function show(text) {
            // In a mirrored window a line without a right-to-left letter (English the language
            // lacks, a message of the system) reads as a left-to-right run, its stop at its end.
            const rightToLeftLetter = /[\u0590-\u08FF\uFB1D-\uFDFF\uFE70-\uFEFF]/
            toastText.text = Tr.rightToLeft && !rightToLeftLetter.test(text)
                    ? "\u200F\u2066" + text + "\u2069" : text
            open()
            toastBox.opacity = 1
            hideTimer.restart()
        }
        parent: Overlay.overlay
        z: 1000
        modal: false
        dim: false
        focus: false
        closePolicy: Popup.NoAutoClose
        x: (window.width - width) / 2
        y: (window.height - height) / 2
        padding: 0
        enter: null
        exit: null
        background: null
        // Screen readers read it by its text, on the item it stands in, where Qt reads a popup's name.
        Component.onCompleted: contentItem.parent.Accessible.name = Qt.binding(function () { return toastText.text })
        contentItem: Rectangle {
            id: toastBox
            implicitWidth: Math.min(toastText.implicitWidth + 32, window.width - 64)
            implicitHeight: toastText.implicitHeight + 20
            radius: 8
            color: Qt.rgba(0, 0, 0, 0.87)
            opacity: 0
            Behavior on opacity { NumberAnimation { duration: 250 } }
            onOpacityChanged: if (opacity === 0) toast.close()
            Text {
                id: toastText
                objectName: "toastText"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, window.width - 96)
                wrapMode: Text.Wrap
                color: "white"
                font.pixelSize: 14
                textFormat: Text.PlainText
            }
        }
        Timer { id: hideTimer; interval: 2000; onTriggered: toastBox.opacity = 0 }
    }
}
