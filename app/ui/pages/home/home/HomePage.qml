import QtQuick
import Kestrow
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The main screen: the navigation rail on the left and the page of the current tab. A scope of the
// keyboard's focus, so that coming back to it (a page over it popped, a dialog closed) hands the focus
// to the tab shown.
FocusScope {
    id: page
    // This page's view model, made by the navigator when the page was opened.
    required property QtObject vm
    property bool dragging: false
    property int hoveredTab: -1

    // Escape on the home page never pops it: a second press within 2 s quits.
    function handleBack() {
        page.vm.back()
        return true
    }

    Component.onCompleted: Qt.callLater(page.vm.firstFrame)

    // A tab chosen on the rail takes the focus into what it shows, so that the next Tab goes on there
    // rather than at the rail's top. Chosen from the keyboard, the focus lands on a control with its
    // mark: on the field the tab keeps it on (the chat's), or else on its first control. Chosen with
    // the mouse, the tab takes it unmarked, and the next Tab goes on inside it. The view model shows the
    // tab a moment later: the choice waits for it.
    property int chosenTab: -1
    property bool chosenByKeyboard: false

    function chooseTab(index, byKeyboard) {
        page.chosenTab = index
        page.chosenByKeyboard = byKeyboard
        page.vm.tapTab(index)
        const tab = tabLoaders.itemAt(index)
        if (tab && tab.current) page.enterTab(tab)
    }

    function enterTab(tab) {
        if (page.chosenTab !== tab.index || !tab.current) return
        page.chosenTab = -1
        const byKeyboard = page.chosenByKeyboard
        tab.forceActiveFocus(byKeyboard ? Qt.TabFocusReason : Qt.MouseFocusReason)
        const focused = page.Window.activeFocusItem
        // A text field the tab gives the focus keeps it (the chat's field): one comes there to type.
        if (!focused || focused.hasOwnProperty("cursorPosition")) return
        // Whatever else the tab held the focus on before lets it go: the tab holds it, and the next
        // Tab goes to its first control.
        if (!byKeyboard) {
            if (focused !== tab) focused.focus = false
            return
        }
        if (!page.focusFirstControl(tab)) {
            // A tab shown for the first time may still be filling in its controls.
            firstControlLater.tab = tab
            firstControlLater.holder = focused
            firstControlLater.tries = 0
            firstControlLater.restart()
        }
    }

    // Gives the first control of the tab the focus, with its mark; false when it has none yet.
    function focusFirstControl(tab) {
        const first = tab.nextItemInFocusChain(true)
        for (let above = first; above; above = above.parent) {
            if (above === tab) {
                first.forceActiveFocus(Qt.TabFocusReason)
                return true
            }
        }
        return false
    }

    // Moves the focus from the item that has it to the next (or previous) one Tab reaches.
    function focusNext(forward) {
        const focused = page.Window.activeFocusItem
        const next = focused ? focused.nextItemInFocusChain(forward) : null
        if (!next || next === focused) return false
        next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        return true
    }

    Timer {
        id: firstControlLater
        property Item tab: null
        property Item holder: null
        property int tries: 0
        interval: 50
        repeat: true
        // Only while the focus stays where the tab put it: a key or click since then has moved it.
        onTriggered: if (++tries > 40 || !tab || page.Window.activeFocusItem !== holder
                         || page.focusFirstControl(tab)) stop()
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            id: rail
            Layout.fillHeight: true
            Layout.preferredWidth: 168
            // The rail's light grey is fixed for light schemes; a dark scheme gets a dark rail, or the
            // window would be half light and half black.
            color: AppTheme.dark ? "#1E1E22" : "#EFEFEF"

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                Item { Layout.preferredHeight: 40; visible: page.height > 500 }
                Image {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 55
                    Layout.preferredHeight: 55
                    visible: page.height > 500
                    source: "qrc:/kestrow/img/home_logo.svg"
                    sourceSize: Qt.size(110, 110)
                    objectName: "homeLogo"
                }
                Item { Layout.preferredHeight: 60 }

                Repeater {
                    model: page.vm.railTabs
                    delegate: Rectangle {
                        id: item
                        required property var modelData
                        required property int index
                        readonly property bool current: page.vm.currentTab === index
                        readonly property bool hovered: page.hoveredTab === index
                        // The unread count the tab's badge shows; empty without a badge.
                        readonly property string unread: index === 2 ? page.vm.badgeText : ""
                        objectName: "railItem" + index
                        // A tab as screen readers and keyboards know it: named by its label (with
                        // the unread count its badge shows), chosen by Tab and Space or Enter, marked
                        // while it has the keyboard's focus.
                        Accessible.role: Accessible.PageTab
                        Accessible.name: unread === ""
                            ? modelData.label
                            : Tr.t("supplement.unread_tab", {tab: modelData.label, count: unread})
                        Accessible.selected: current
                        Accessible.focusable: true
                        Accessible.onPressAction: page.chooseTab(index, true)
                        activeFocusOnTab: true
                        Keys.onSpacePressed: page.chooseTab(index, true)
                        Keys.onReturnPressed: page.chooseTab(index, true)
                        Layout.alignment: Qt.AlignHCenter
                        Layout.preferredWidth: 92
                        Layout.preferredHeight: 86
                        Layout.bottomMargin: 18
                        radius: 10
                        color: current ? "#7F7FD6" : (hovered ? (AppTheme.dark ? "#2E2E34" : "#E0E0E0") : "transparent")

                        Column {
                            anchors.centerIn: parent
                            spacing: 5
                            Image {
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: 34
                                height: 34
                                sourceSize: Qt.size(68, 68)
                                source: "qrc:/kestrow/img/" + (item.current ? modelData.selectedIcon : modelData.icon) + ".svg"
                            }
                            Text {
                                objectName: "railLabel"
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: modelData.label
                                textFormat: Text.PlainText
                                font.pixelSize: 14
                                color: item.current ? "white" : "#939393"
                            }
                        }

                        Rectangle {
                            objectName: "railBadge"
                            visible: item.unread !== ""
                            x: 58
                            y: 0
                            height: 20
                            width: page.vm.badgeWidth
                            radius: 20
                            color: "#EA4349"
                            Text {
                                objectName: "badgeText"
                                anchors.centerIn: parent
                                text: item.unread
                                color: "white"
                                font.pixelSize: 12
                            }
                        }

                        Rectangle {
                            objectName: "focusMark"
                            anchors.fill: parent
                            anchors.margins: -3
                            radius: 12
                            color: "transparent"
                            border.width: 2
                            border.color: AppTheme.primary
                            visible: item.activeFocus
                        }

                        MouseArea {
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onEntered: page.hoveredTab = index
                            onExited: if (page.hoveredTab === index) page.hoveredTab = -1
                            onClicked: page.chooseTab(index, false)
                        }
                    }
                }

                Item { Layout.fillHeight: true }

                Item {
                    id: settingsButton
                    objectName: "settingsButton"
                    Accessible.role: Accessible.Button
                    Accessible.name: Tr.t("general.settings")
                    Accessible.focusable: true
                    Accessible.onPressAction: page.vm.openSettings()
                    activeFocusOnTab: true
                    Keys.onSpacePressed: page.vm.openSettings()
                    Keys.onReturnPressed: page.vm.openSettings()
                    Layout.alignment: Qt.AlignHCenter
                    Layout.bottomMargin: 20
                    implicitWidth: settingsColumn.implicitWidth + 16
                    implicitHeight: settingsColumn.implicitHeight
                    Column {
                        id: settingsColumn
                        anchors.centerIn: parent
                        spacing: 5
                        Image {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 22
                            height: 22
                            sourceSize: Qt.size(44, 44)
                            source: "qrc:/kestrow/img/ic_setting_desktop.svg"
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: Tr.t("general.settings")
                            font.pixelSize: 10
                            color: AppTheme.dark ? "#A0A6B4" : "#646C7C"
                        }
                    }
                    Rectangle {
                        objectName: "focusMark"
                        anchors.fill: parent
                        anchors.margins: -3
                        radius: 8
                        color: "transparent"
                        border.width: 2
                        border.color: AppTheme.primary
                        visible: settingsButton.activeFocus
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: page.vm.openSettings()
                    }
                }
            }
        }

        Item {
            id: content
            Layout.fillWidth: true
            Layout.fillHeight: true

            StackLayout {
                id: tabs
                objectName: "tabPages"
                anchors.fill: parent
                currentIndex: page.vm.currentTab
                Repeater {
                    id: tabLoaders
                    model: page.vm.tabRoutes
                    // A tab is built the first time it is shown and then kept: the start builds only
                    // the tab it opens on. Its view and view model come from the navigator, as any
                    // page's do; a tab without a registered view shows an empty page.
                    delegate: Loader {
                        id: tab
                        required property string modelData
                        required property int index
                        readonly property bool current: tabs.currentIndex === index
                        objectName: "tab" + index
                        // Only the tab shown holds the keyboard's focus: a hidden tab's field would
                        // still take the keys typed on the tab shown (and send on Enter). The tab
                        // shown gets the focus back where it had it.
                        focus: current
                        active: false
                        function build() {
                            if (active) return
                            const view = navigator.tabView(modelData, tab)
                            if (view.url) setSource(view.url, view.vm ? { vm: view.vm } : {})
                            else setSource("EmptyTab.qml")
                            active = true
                        }
                        // Tab goes on from an item that is no control (the tab itself, a list in
                        // it, after a click on the rail) as it goes on from a control: Qt Quick
                        // moves the focus only from an item reached by Tab, and would start again
                        // at the rail's top.
                        Keys.onTabPressed: function (event) { event.accepted = page.focusNext(true) }
                        Keys.onBacktabPressed: function (event) { event.accepted = page.focusNext(false) }
                        onCurrentChanged: if (current) {
                            build()
                            // Once the tab has laid itself out.
                            Qt.callLater(page.enterTab, tab)
                        }
                        Component.onCompleted: if (current) build()
                    }
                }
            }

            // Shown while something is dragged over the window.
            Rectangle {
                anchors.fill: parent
                visible: page.dragging
                color: Material.backgroundColor
                Column {
                    anchors.centerIn: parent
                    spacing: 30
                    Image {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 128
                        height: 128
                        sourceSize: Qt.size(256, 256)
                        source: "qrc:/kestrow/img/ic_download.svg"
                    }
                    Label {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: Tr.t("sendTab.placeItems")
                        font.pixelSize: 22
                    }
                }
            }
        }
    }

    DropArea {
        anchors.fill: parent
        onEntered: function (drag) { page.dragging = true; drag.accept(Qt.CopyAction) }
        onExited: page.dragging = false
        onDropped: function (drop) {
            page.dragging = false
            if (drop.hasUrls) page.vm.dropUrls(drop.urls)
        }
    }
}
