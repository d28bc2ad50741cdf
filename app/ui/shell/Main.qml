import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

ApplicationWindow {
    id: window
    width: 1080
    height: 740
    minimumWidth: 1080
    minimumHeight: 740
    visible: false
    title: "Kestrow"
    Material.theme: Material.System
}
