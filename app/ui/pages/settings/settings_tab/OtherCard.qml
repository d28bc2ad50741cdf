import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrow

// About, update check, and the maker's pages in the browser.
SettingsCard {
    id: card
    required property QtObject vm
    // The page the feedback click is reported on.
    property string analyticsPage: "设置页"

    SettingsRow {
        objectName: "aboutRow"
        text: Tr.t("aboutPage.title")
        arrow: true
        onTapped: card.vm.openAbout()
    }
    SettingsRow {
        objectName: "updateRow"
        text: Tr.t("supplement.upgrade")
        arrow: true
        onTapped: card.vm.checkForUpdate()
    }
    SettingsRow {
        objectName: "customerServiceRow"
        text: Tr.t("settingsTab.other.customerService")
        arrow: true
        onTapped: NativeHelpers.openWebPage(NativeHelpers.customerServiceUrl())
    }
    SettingsRow {
        objectName: "feedbackRow"
        text: Tr.t("settingsTab.other.feedback")
        arrow: true
        onTapped: {
            Analytics.click("反馈建议", card.analyticsPage)
            NativeHelpers.feedbackSuggestion()
        }
    }
    SettingsRow {
        objectName: "privacyRow"
        text: Tr.t("settingsTab.other.privacyPolicy")
        arrow: true
        onTapped: NativeHelpers.openWebPage(NativeHelpers.privacyPolicyUrl())
    }
    SettingsRow {
        objectName: "agreementRow"
        text: Tr.t("settingsTab.other.userAgreement")
        arrow: true
        onTapped: NativeHelpers.openWebPage(NativeHelpers.userAgreementUrl())
    }
}
