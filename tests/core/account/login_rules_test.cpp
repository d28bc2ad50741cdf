/*
 * Tests the pure rules behind the account pages: recognising the log-in success address and
 * reading its query, deciding where a customer-service web page may navigate, the timed progress
 * bar, and the phone-number and countdown-label rules. Each test is a table of cases or a short
 * sequence of calls, with no kit, clock or io_context.
 */
#include <gtest/gtest.h>

#include "core/features/account/login_phone_flow.h"
#include "core/features/account/login_success_address.h"
#include "core/features/account/web_page_host_lock.h"
#include "core/features/account/web_page_progress.h"

namespace kestrow::testing {
namespace {

using Parameters = LoginSuccessAddress::Parameters;

// A match needs the scheme, the host (in any letter case), the port (443 counts as none) and the
// exact path. Values come from the decoded query, where %2B is a plus and + a space; a fragment
// carries nothing. User info, a look-alike host, a longer path, or the page name only in the query
// or in another site's path never match.
TEST(LoginSuccessAddress, only_the_configured_https_page_logs_in_and_its_values_come_from_the_parsed_query) {
  const LoginSuccessAddress success("https://login.maker.test/web/loginSuccess.html");
  struct Case {
    std::string url;
    std::optional<Parameters> expected;
  };
  const std::vector<Case> cases = {
      {"https://login.maker.test/web/loginSuccess.html?usercode=u1&token=t1", Parameters{"u1", "t1"}},
      {"https://LOGIN.maker.test/web/loginSuccess.html?token=t%2B1&usercode=u+1", Parameters{"u 1", "t+1"}},
      {"https://login.maker.test:443/web/loginSuccess.html?token=t1", Parameters{std::nullopt, "t1"}},
      {"https://login.maker.test/web/loginSuccess.html", Parameters{}},
      {"https://login.maker.test/web/loginSuccess.html#usercode=u1", Parameters{}},
      // Plain http, another host or port, a look-alike host, another path: not the success page.
      {"http://login.maker.test/web/loginSuccess.html?usercode=u1&token=t1", std::nullopt},
      {"https://evil.test/web/loginSuccess.html?usercode=u1&token=t1", std::nullopt},
      {"https://login.maker.test.evil.test/web/loginSuccess.html?usercode=u1&token=t1", std::nullopt},
      {"https://login.maker.test:8443/web/loginSuccess.html?usercode=u1&token=t1", std::nullopt},
      {"https://login.maker.test/other/loginSuccess.html?usercode=u1&token=t1", std::nullopt},
      {"https://login.maker.test/web/loginSuccess.html.evil?usercode=u1&token=t1", std::nullopt},
      // The success page's name only in the query, or in the path of another site.
      {"https://evil.test/?next=https://login.maker.test/web/loginSuccess.html&usercode=u1&token=t1",
       std::nullopt},
      {"https://evil.test/login.maker.test/web/loginSuccess.html?usercode=u1&token=t1", std::nullopt},
      {"https://user@login.maker.test/web/loginSuccess.html?usercode=u1&token=t1", std::nullopt},
      {"javascript:alert('loginSuccess.html')", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(success.match(c.url), c.expected) << c.url;

  // A configured plain-http address on a public host is not usable. The loopback address below is
  // accepted over http, but then matches only http on its own port.
  EXPECT_FALSE(LoginSuccessAddress("http://login.maker.test/loginSuccess.html").usable());
  // A stand-in of the service on this machine may serve it over plain http, and then only so.
  const LoginSuccessAddress local("http://127.0.0.1:4100/standin/loginSuccess.html");
  EXPECT_EQ(local.match("http://127.0.0.1:4100/standin/loginSuccess.html?token=t"),
            (Parameters{std::nullopt, "t"}));
  EXPECT_FALSE(local.match("https://127.0.0.1:4100/standin/loginSuccess.html?token=t").has_value());
  EXPECT_FALSE(local.match("http://127.0.0.1:4101/standin/loginSuccess.html?token=t").has_value());
  // An empty configured address matches nothing.
  EXPECT_FALSE(LoginSuccessAddress("").match("https://x.test/loginSuccess.html?token=t").has_value());
  // withoutQuery drops both the query and the fragment, so the token does not survive into the
  // result.
  EXPECT_EQ(LoginSuccessAddress::withoutQuery("https://a.test/loginSuccess.html?token=secret#x"),
            "https://a.test/loginSuccess.html");
}

// Locked to kf.maker.test: that host or any subdomain proceeds, whatever the web scheme, port or
// letter case. Any other host opens outside, even one holding the name as a prefix, suffix, path
// part or query value. Non-web schemes stop.
TEST(WebPageHostLock, a_customer_service_page_keeps_the_person_on_its_host_and_hands_only_web_addresses_out) {
  using D = WebPageHostLock::Decision;
  const WebPageHostLock lock("kf.maker.test", "https://kf.maker.test/chat?model=x");
  ASSERT_TRUE(lock.locked());
  struct Case {
    std::string url;
    D expected;
  };
  const std::vector<Case> cases = {
      {"https://kf.maker.test/other", D::proceed},
      {"http://KF.maker.test:8080/x", D::proceed},
      {"https://img.kf.maker.test/a.png", D::proceed},
      {"https://example.test/", D::openOutside},
      {"https://kf.maker.test.evil.test/", D::openOutside},
      {"https://evilkf.maker.test/", D::openOutside},
      {"https://evil.test/kf.maker.test", D::openOutside},
      {"https://evil.test/?u=kf.maker.test", D::openOutside},
      {"file:///etc/passwd", D::stop},
      {"javascript:alert(1)", D::stop},
      {"mailto:someone@kf.maker.test", D::stop},
      {"weixin://dl/chat", D::stop},
  };
  for (const auto& c : cases) EXPECT_EQ(lock.decide(c.url), c.expected) << c.url;
}

// Only a page whose own host is the lock host is locked. A page merely mentioning it, an empty
// page or an empty lock host lets every navigation proceed.
TEST(WebPageHostLock, a_document_page_lets_every_navigation_proceed_inside) {
  for (const char* page : {"https://docs.maker.test/privacy.html", "https://evil.test/?u=kf.maker.test",
                           "https://evil.test/kf.maker.test/x", ""}) {
    const WebPageHostLock lock("kf.maker.test", page);
    EXPECT_FALSE(lock.locked()) << page;
    EXPECT_EQ(lock.decide("https://anywhere.test/"), WebPageHostLock::Decision::proceed) << page;
  }
  EXPECT_FALSE(WebPageHostLock("", "https://kf.maker.test/").locked());
}

// The first step gives 0.01. Steps then climb quickly to 0.5, more slowly to 0.6 and slowest to
// just above 0.7, where step() returns false. steps ends as the count of all calls, the final
// false one included.
TEST(WebPageProgress, the_bar_creeps_to_one_half_slows_down_waits_above_0_7_and_hides_when_finished) {
  WebPageProgress progress;
  int steps = 1;
  while (progress.step()) ++steps;
  // 50 quick steps to 0.5, about 50 slower ones to 0.6, about 100 slowest ones to just above 0.7:
  // roughly 6 s of 30 ms steps.
  EXPECT_NEAR(steps, 200, 3);
  EXPECT_GT(progress.value(), 0.7);
  EXPECT_LT(progress.value(), 0.702);
  EXPECT_FALSE(progress.step());

  WebPageProgress fresh;
  EXPECT_TRUE(fresh.step());
  EXPECT_NEAR(fresh.value(), 0.01, 1e-9);

  // finished shows 0.99 until settle sets the value to 1 and hides the bar, which then shows 0.
  progress.finished();
  EXPECT_DOUBLE_EQ(progress.shown(), 0.99);
  progress.settle();
  EXPECT_DOUBLE_EQ(progress.value(), 1.0);
  EXPECT_DOUBLE_EQ(progress.shown(), 0.0);

  WebPageProgress closing;
  closing.step();
  // After close, step reports that no further step is due.
  closing.close();
  EXPECT_FALSE(closing.step());
}

// A valid number has exactly eleven ASCII digits, with 1 first and 3 to 9 second. A space, a plus
// sign or a full-width digit fails.
TEST(LoginPhoneRules, a_mainland_mobile_number_is_eleven_digits_starting_1_then_3_to_9) {
  struct Case {
    std::string number;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"13800138000", true},
      {"19912345678", true},
      {"14000000000", true},
      {"10012345678", false},
      {"11012345678", false},
      {"12012345678", false},
      {"1380013800", false},
      {"138001380000", false},
      {"1380013800a", false},
      {"138 0013800", false},
      {"+8613800138", false},
      {"23800138000", false},
      {"", false},
      {"１3800138000", false},
  };
  for (const auto& c : cases) EXPECT_EQ(LoginPhoneFlow::isValidPhoneNumber(c.number), c.valid) << c.number;
  // The label puts the seconds in full-width parentheses and picks the unit by the language flag.
  EXPECT_EQ(LoginPhoneFlow::countdownLabel(59, false), "（59）s");
  EXPECT_EQ(LoginPhoneFlow::countdownLabel(1, true), "（1）秒");
}

}  // namespace
}  // namespace kestrow::testing
