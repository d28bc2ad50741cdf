import QtQuick
import Kestrow

// Before one history record is deleted.
DelRecordDialog {
    heading: Tr.t("supplement.del_one_title")
    centred: true
}
