import QtQuick
import Kestrow

// The dim behind every dialog and sheet: always a darkening, so a dark page stays dark and the card
// stands out on it.
Rectangle {
    color: AppTheme.scrimColor
}
