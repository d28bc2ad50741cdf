import QtQuick
import QtQuick.Controls
import Kestrow

// The back arrow of a page. It points the way back: to the right in a layout mirrored for a
// right-to-left language.
ToolButton {
    Accessible.name: Tr.t("general.back")
    icon.source: mirrored ? "qrc:/kestrow/img/ic_arrow_forward.svg" : "qrc:/kestrow/img/ic_arrow_back.svg"
    FocusMark { radius: Math.min(width, height) / 2 }
}
