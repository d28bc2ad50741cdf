/*
 * Checks ReportForm in a table: each case applies reason toggles to a fresh form, submits with the
 * network up or down, and compares the outcome and the toast key it maps to.
 */
#include "core/features/chat/report_form.h"

#include <gtest/gtest.h>

namespace kestrow {
namespace {

TEST(ReportForm, submitting_says_what_the_ticks_and_the_network_allow) {
  struct Case {
    const char* name;
    std::vector<int> toggles;
    bool networkUp;
    ReportForm::Outcome outcome;
    const char* toast;
  };
  // The first reason starts ticked, so toggling index 0 leaves none ticked, and toggling 0 then 2
  // swaps the reason.
  const std::vector<Case> cases = {
      {"the first reason is ticked at once",
       {},
       true,
       ReportForm::Outcome::reported,
       "report_dialog.success"},
      {"no reason left", {0}, true, ReportForm::Outcome::noReason, "report_dialog.error"},
      {"another reason instead", {0, 2}, true, ReportForm::Outcome::reported, "report_dialog.success"},
      {"no network keeps the dialog", {}, false, ReportForm::Outcome::offline, "supplement.noNet"},
      {"no reason wins over no network", {0}, false, ReportForm::Outcome::noReason, "report_dialog.error"},
  };
  for (const auto& c : cases) {
    ReportForm form;
    for (int reason : c.toggles) form.toggle(reason);
    const auto outcome = form.submit(c.networkUp);
    EXPECT_EQ(outcome, c.outcome) << c.name;
    EXPECT_STREQ(ReportForm::toastKey(outcome), c.toast) << c.name;
  }
}

}  // namespace
}  // namespace kestrow
