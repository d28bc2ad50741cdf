import QtQuick
import Kestrow

// Before the whole history is deleted.
DelRecordDialog {
    heading: Tr.t("supplement.del_all_title")
    hint: Tr.t("supplement.del_all_hint")
}
