// The program against a stand-in of the maker's services, as a person meets them: the update notice
// the start configuration carries, and the rail's tab changes arriving as analytics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/maker/maker_routes.h"
#include "kestrow_window.h"
#include "maker_standin.h"
#include "support/temp_dir.h"

namespace kestrow::acceptance {
namespace {

using namespace std::chrono_literals;

// The shipped maker configuration with both service hosts pointed at `base`, named to the program by
// KESTROW_MAKER_CONFIG while this lives.
class MakerConfigOverride {
 public:
  explicit MakerConfigOverride(const std::string& base) {
    auto config = Json::parse(testing::readFile(KESTROW_MAKER_CONFIG_FILE));
    config["backendHost"] = base;
    config["actionReportHost"] = base;
    testing::writeFile(_dir.path() / "maker_config.json", config.dump());
    ::setenv("KESTROW_MAKER_CONFIG", (_dir.path() / "maker_config.json").c_str(), 1);
  }
  ~MakerConfigOverride() { ::unsetenv("KESTROW_MAKER_CONFIG"); }

 private:
  testing::TempDir _dir{"kestrow-maker-config"};
};

// Every analytics event the service took, as (page, click), in the order sent.
std::vector<std::pair<std::string, std::string>> delivered(const standin::MakerStandin& service) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& request : service.requests(makerRoutes::actionHandle)) {
    for (const auto& event : request.json().value("data", Json::array())) {
      out.emplace_back(event.value("pageName", ""), event.value("clickName", ""));
    }
  }
  return out;
}

TEST(MakerServices, the_update_notice_shows_and_the_rails_tab_changes_reach_the_service_as_one_batch) {
  standin::MakerStandin service;
  MakerConfigOverride config(service.baseUrl());
  KestrowWindow window({.name = "Mia"});
  window.start();

  // The start configuration's notice, its "\|" shown as a line break.
  ASSERT_TRUE(window.waitFor("updateButton")) << window.shownNames();
  EXPECT_EQ(service.count(makerRoutes::startConfig), 1u);
  EXPECT_NE(window.text("noticeText").find('\n'), std::string::npos) << window.text("noticeText");
  window.shot("update-notice");
  window.click("cancelButton");
  ASSERT_TRUE(window.waitUntil([&] { return !window.shows("updateButton"); })) << window.shownNames();

  // The start record goes alone; then five tab changes, two events each, fill a batch of ten.
  ASSERT_TRUE(service.waitForRequests(makerRoutes::actionHandle, 1));
  const std::vector<std::pair<int, std::string>> tabs = {
      {1, "发送页"}, {2, "聊天页"}, {3, "历史记录页"}, {0, "接收页"}, {1, "发送页"}};
  for (const auto& [rail, page] : tabs) window.click("railItem" + std::to_string(rail));
  ASSERT_TRUE(service.waitForRequests(makerRoutes::actionHandle, 2, 20'000ms));
  window.shot("after-tab-changes");

  std::vector<std::string> opened;
  for (const auto& [page, click] : delivered(service))
    if (page == "导航栏") opened.push_back(click);
  // The home page opens on the receive tab; then the person's changes, in the order clicked. Other
  // events (the window's showing) share the batches, so the last change may wait for the next one.
  std::vector<std::string> expected = {"接收页"};
  for (const auto& tab : tabs) expected.push_back(tab.second);
  ASSERT_GE(opened.size(), 4u);
  ASSERT_LE(opened.size(), expected.size());
  EXPECT_EQ(opened, std::vector<std::string>(expected.begin(), expected.begin() + opened.size()));

  for (const auto& request : service.requests())
    EXPECT_EQ(request.body.find("accessToken"), std::string::npos) << request.path;
}

// The controls that report what a person does, pressed in the real window: each press reaches the
// service as its (page, click), the code confirmation also for an empty field.
TEST(MakerServices, the_screens_buttons_reach_the_service_as_clicks) {
  standin::MakerStandin service;
  service.script(makerRoutes::startConfig, {standin::Reply::envelope(Json{{"messageInfos", Json::array()}})});
  MakerConfigOverride config(service.baseUrl());
  KestrowWindow window({.name = "Mia"});
  window.start();
  const auto back = [&] {
    window.click("backButton");
    ASSERT_TRUE(window.waitFor("railItem0")) << window.shownNames();
  };

  // The receive tab's password code, and its page's receive button with nothing typed.
  window.click("passwordCodeOption");
  ASSERT_TRUE(window.waitFor("receiveButton")) << window.shownNames();
  window.click("receiveButton");
  back();
  // The send tab without a device: both ways of its empty state, the code copied, the more menu.
  window.click("railItem1");
  ASSERT_TRUE(window.waitFor("emptyState/qrCodeButton", "", 20s)) << window.shownNames();
  window.click("emptyState/qrCodeButton");
  back();
  window.click("emptyState/passwordCodeButton");
  ASSERT_TRUE(window.waitFor("copyButton")) << window.shownNames();
  window.click("copyButton");
  back();
  window.click("moreButton");
  ASSERT_TRUE(window.waitFor("qrCodeItem")) << window.shownNames();
  window.click("qrCodeItem");
  back();

  const std::vector<std::pair<std::string, std::string>> expected = {
      {"首页", "口令码接收"},         {"口令码接收页", "接收"},       {"接收_tab", "口令确认"},
      {"发送页", "缺省页二维码发送"}, {"发送页", "缺省页口令码发送"}, {"发送_tab", "口令码"},
      {"发送页", "二维码发送"}};
  const auto missing = [&] {
    const auto got = delivered(service);
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& event : expected)
      if (std::find(got.begin(), got.end(), event) == got.end()) out.push_back(event);
    return out;
  };
  // Batches go ten events at a time: tab changes (two events each) push the last ones out.
  for (int round = 0; round < 6 && !missing().empty(); ++round) {
    window.click("railItem3");
    window.click("railItem1");
    service.waitForRequests(makerRoutes::actionHandle, service.count(makerRoutes::actionHandle) + 1, 3s);
  }
  for (const auto& [page, click] : missing()) ADD_FAILURE() << "never reported: " << page << " / " << click;
}

// The window still answers: every look at it for a while comes back at once, and a tab change
// shows within a bound a person would accept.
void expectResponsive(KestrowWindow& window) {
  const auto until = std::chrono::steady_clock::now() + 3s;
  while (std::chrono::steady_clock::now() < until) {
    const auto asked = std::chrono::steady_clock::now();
    window.find("railItem0");
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s) << "the window did not answer at once";
  }
  // The history tab, then back to the receive tab.
  window.click("railItem3");
  EXPECT_TRUE(window.waitFor("emptyHistory", "", 5s)) << window.shownNames();
  window.click("railItem0");
  EXPECT_TRUE(window.waitFor("feedbackButton", "", 5s)) << window.shownNames();
}

std::size_t characters(const std::string& text) {
  std::size_t count = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

TEST(MakerServices, hostile_start_configurations_leave_the_window_responsive) {
  struct Case {
    std::string name;
    standin::Reply reply;
    bool notice;  // a (bounded) update notice shows
    bool toast;   // a (bounded) message of the service shows
  };
  const std::string huge(3'000'000, 'x');
  const auto withNotice = [](Json title) {
    return standin::Reply::envelope(Json{
        {"messageInfos",
         Json::array({Json{
             {"messageType", 2}, {"downloadUrl", "https://dl.example/app"}, {"title", std::move(title)}}})}});
  };
  std::string manyLines;
  for (int i = 0; i < 200'000; ++i) manyLines += "line\\|";
  standin::Reply deep;
  deep.body = R"({"statusCode":200,"isSucceed":true,"data":{"messageInfos":)" + std::string(200'000, '[') +
              std::string(200'000, ']') + "}}";
  const std::vector<Case> cases = {
      {"a title of three million characters", withNotice(huge), true, false},
      {"a title of two hundred thousand lines", withNotice(manyLines), true, false},
      {"a title that is a number", withNotice(5), false, false},
      {"notices nested two hundred thousand deep", deep, false, false},
      {"empty lists",
       standin::Reply::envelope(Json{{"messageInfos", Json::array()}, {"banner", Json::array()}}), false,
       false},
      {"an answer of six megabytes", withNotice(huge + huge), false, false},
      {"a refusal with a message of three million characters",
       standin::Reply::envelope(nullptr, -2, false, huge), false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    standin::MakerStandin service;
    service.script(makerRoutes::startConfig, {c.reply});
    MakerConfigOverride config(service.baseUrl());
    KestrowWindow window({.name = "Mia"});
    window.start();
    ASSERT_TRUE(service.waitForRequests(makerRoutes::startConfig, 1));
    if (c.notice) {
      ASSERT_TRUE(window.waitFor("updateButton")) << window.shownNames();
      const auto text = window.text("noticeText");
      EXPECT_GT(characters(text), 0u);
      EXPECT_LE(characters(text), 2000u);
      window.shot("bounded-notice");
      window.click("cancelButton");
      ASSERT_TRUE(window.waitUntil([&] { return !window.shows("updateButton"); })) << window.shownNames();
    }
    if (c.toast) {
      const auto toast = window.waitForToast();
      EXPECT_GT(characters(toast), 0u);
      EXPECT_LE(characters(toast), 300u);
    }
    expectResponsive(window);
    EXPECT_FALSE(window.shows("updateButton"));
    window.stop();
  }
}

}  // namespace
}  // namespace kestrow::acceptance
