import QtQuick
import Kestrow

// The picture of an application asset path ("assets/img/ic_type_pdf.png"), drawn without
// smoothing like the other small pictures.
Image {
    property string asset

    source: Widgets.asset(asset)
    smooth: false
    fillMode: Image.PreserveAspectFit
    sourceSize.width: width > 0 ? width * 2 : undefined
    sourceSize.height: height > 0 ? height * 2 : undefined
}
