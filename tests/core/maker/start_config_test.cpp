/*
 * Covers strict decoding of the start configuration, the update-notice dialog, the feature-hide
 * switch, stored ad slots and update-notice text rules. The controller tests share one pattern.
 * Each builds a fresh BackendRig, scripts one reply for a route on the standin and runs a
 * controller coroutine on the rig's loop through runOn. Then it inspects the FakeUiPort calls and
 * the standin's request counts. The ad test needs no network and instead reads from a Preferences
 * file in a temporary directory.
 */
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "core/maker/ad_controller.h"
#include "core/maker/app_config_controller.h"
#include "core/maker/maker_routes.h"
#include "core/maker/update_notice.h"
#include "core/persistence/memory_credential_store.h"
#include "core/persistence/shared_preferences_file.h"
#include "maker_test_support.h"
#include "support/fake_ui_port.h"
#include "support/run_on.h"
#include "support/temp_dir.h"

namespace kestrow {
namespace {

using standin::Reply;
using testing::BackendRig;

TEST(StartConfig, decodes_strictly_with_the_stated_defaults) {
  struct Case {
    const char* name;
    const char* json;
    bool decodes;
  };
  // Null counts as absent and is accepted. A present value of the wrong JSON type makes fromJson
  // throw std::invalid_argument.
  const std::vector<Case> cases = {
      {"empty object", "{}", true},
      {"null start service info", R"({"startServiceInfo":null,"messageInfos":null})", true},
      {"notice with nulls", R"({"messageInfos":[{"ver":null,"messageType":2,"title":"t"}]})", true},
      {"notices not a list", R"({"messageInfos":{}})", false},
      {"notice not an object", R"({"messageInfos":[3]})", false},
      {"version as text", R"({"messageInfos":[{"ver":"2"}]})", false},
      {"title as number", R"({"messageInfos":[{"title":5}]})", false},
      {"protocol version as text", R"({"startServiceInfo":{"protocolVer":"1"}})", false},
      {"banner not a list", R"({"banner":"x"})", false},
      {"not an object", "[]", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto json = Json::parse(c.json);
    if (c.decodes) {
      EXPECT_NO_THROW(AppConfig::fromJson(json));
    } else {
      EXPECT_THROW(AppConfig::fromJson(json), std::invalid_argument);
    }
  }
  const auto empty = AppConfig::fromJson(Json::parse("{}"));
  EXPECT_TRUE(empty.messageInfos.empty());
  EXPECT_EQ(empty.startServiceInfo, StartServiceInfo{});
  // toJson writes every field in a fixed order, with absent optionals as null and lists as empty
  // arrays.
  EXPECT_EQ(
      empty.toJson().dump(),
      R"({"messageInfos":[],"bhinfo":[],"serviceTip":null,"startServiceInfo":{"privateUrl":null,"protocolVer":null,)"
      R"("shareMessage":null,"agreementUrl":null,"personalInformationUrl":null,"sdkShareUrl":null},"banner":[],"shareurl":null})");
  // Missing `ver` and `downloadUrl` are written back as null.
  const auto notice = MessageInfos::fromJson(Json::parse(R"({"title":"t","messageType":3})"));
  EXPECT_EQ(notice.toJson().dump(), R"({"ver":null,"messageType":3,"downloadUrl":null,"title":"t"})");
}

// A nullopt `url` becomes a JSON null downloadUrl, as the service would send it.
Json notice(int type, std::optional<std::string> url, std::string title) {
  return Json{
      {"ver", 1}, {"messageType", type}, {"downloadUrl", url ? Json(*url) : Json()}, {"title", title}};
}

TEST(StartConfig, the_first_update_notice_with_an_address_raises_the_dialog_once) {
  struct Case {
    const char* name;
    Reply reply;
    std::optional<Json> args;
  };
  const auto cfg = [](Json notices) { return Reply::envelope(Json{{"messageInfos", std::move(notices)}}); };
  // The first notice of type 2 or 3 is chosen. If that notice has no address there is no dialog,
  // even when a later notice has one. A plain-http address becomes https except on loopback, and
  // "\\|" in the title becomes a line break.
  const std::vector<Case> cases = {
      {"types 1, 2, 3: the type 2",
       cfg({notice(1, "https://a/1", "one"), notice(2, "https://a/2", "two"),
            notice(3, "https://a/3", "three")}),
       Json{{"content", "two"}, {"forced", false}, {"downloadUrl", "https://a/2"}}},
      {"type 3, http made https", cfg(Json::array({notice(3, "http://dl.example/app", "A\\|B|C")})),
       Json{{"content", "A\nB|C"}, {"forced", false}, {"downloadUrl", "https://dl.example/app"}}},
      {"loopback stays http", cfg(Json::array({notice(2, "http://127.0.0.1:9/d", "x")})),
       Json{{"content", "x"}, {"forced", false}, {"downloadUrl", "http://127.0.0.1:9/d"}}},
      {"first update notice has no address",
       cfg({notice(3, std::nullopt, "no"), notice(2, "https://a", "yes")}), std::nullopt},
      {"only other types", cfg({notice(1, "https://a", "x"), notice(4, "https://a", "y")}), std::nullopt},
      {"no notices", Reply::envelope(Json::object()), std::nullopt},
      {"null data", Reply::envelope(nullptr), std::nullopt},
      {"service error", Reply::envelope(nullptr, 500, false, "down"), std::nullopt},
      {"does not decode", cfg(Json{{"messageType", 2}}), std::nullopt},
      {"dropped", Reply::dropped(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BackendRig rig;
    testing::FakeUiPort ui;
    AppConfigController controller(rig.api, ui, rig.loop.context().get_executor());
    rig.standin.script(makerRoutes::startConfig, {c.reply});
    testing::runOn(rig.loop, controller.requestStartConfig());
    testing::runOn(rig.loop, controller.requestStartConfig());
    // requestStartConfig runs twice, but the standin sees one request in every case, including
    // errors and a dropped reply. So the second call never reaches the service.
    EXPECT_EQ(rig.standin.count(makerRoutes::startConfig), 1u);
    if (c.args) {
      ASSERT_EQ(ui.names("dialog"), std::vector<std::string>{"UpdateTipDialog"});
      EXPECT_EQ(ui.calls.back().args, nlohmann::json(*c.args));
    } else {
      EXPECT_TRUE(ui.names("dialog").empty());
    }
    // No case shows a toast, not even the service error.
    EXPECT_TRUE(ui.names("toast").empty());
  }
}

TEST(StartConfig, feature_switch_shows_the_feature_only_when_the_service_lists_it_as_not_hidden) {
  struct Case {
    const char* name;
    std::optional<Reply> reply;  // none: offline
    bool shown;
  };
  const auto items = [](Json list) { return Reply::envelope(Json{{"functionHideItems", std::move(list)}}); };
  // The feature is shown only when the list is present, is an array and lacks the id 2019 that the
  // first case lists. A missing list, null data, an error status, a dropped reply and offline all
  // leave it hidden.
  const std::vector<Case> cases = {
      {"feature listed as hidden", items(Json::array({Json{{"functionId", 7}}, Json{{"functionId", 2019}}})),
       false},
      {"other features hidden", items(Json::array({Json{{"functionId", 7}}})), true},
      {"nothing hidden", items(Json::array()), true},
      {"list missing", Reply::envelope(Json::object()), false},
      {"list not an array", items(Json{{"functionId", 7}}), false},
      {"null data", Reply::envelope(nullptr), false},
      {"status -2", Reply::envelope(nullptr, -2, false, "later"), false},
      {"dropped", Reply::dropped(), false},
      {"offline", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BackendRig rig;
    testing::FakeUiPort ui;
    AppConfigController controller(rig.api, ui, rig.loop.context().get_executor());
    if (c.reply) {
      rig.standin.script(makerRoutes::functionHide, {*c.reply});
    } else {
      // No reply is scripted here. With `online` false the client is expected not to reach the
      // standin at all.
      rig.online = false;
    }
    testing::runOn(rig.loop, controller.getAppConfig());
    EXPECT_EQ(*controller.functionShown().state(), c.shown);
  }
}

TEST(AdSlots, stored_slots_load_and_one_that_does_not_decode_is_skipped) {
  testing::TempDir dir;
  auto prefs =
      std::make_shared<Preferences>(std::make_shared<SharedPreferencesFile>(dir / "settings.json"),
                                    std::make_shared<MemoryCredentialStore>(), std::set<std::string>{});
  prefs->open();
  // Of the four stored entries, two decode. The entry whose advPosition is the text "3" is
  // skipped, and so is "not json". A missing advPosition defaults to 0.
  prefs->setStringList("ls_ads", {R"({"productId":2000,"advType":"banner","postitionRemark":"top"})",
                                  R"({"advPosition":"3"})", "not json", R"({"advPosition":4,"appID":9})"});
  AdController ads(prefs);
  // onInit runs before init, the order the controller's lifecycle calls them in.
  ads.onInit();
  ads.init();
  const auto& state = *ads.state();
  EXPECT_TRUE(state.showAd);
  ASSERT_EQ(state.adList.size(), 2u);
  EXPECT_EQ(state.adList[0].advType, "banner");
  EXPECT_EQ(state.adList[0].advPosition, 0);
  EXPECT_EQ(state.adList[0].postitionRemark, "top");
  EXPECT_EQ(state.adList[1].advPosition, 4);
  EXPECT_EQ(
      state.adList[1].toJson().dump(),
      R"({"productId":0,"advType":"","advPosition":4,"advClientID":"","appID":9,"advPlat":"","postitionRemark":"","appPlatform":""})");
}

TEST(UpdateNotice, only_a_backslash_bar_breaks_the_line_and_only_web_addresses_open) {
  EXPECT_EQ(UpdateNotice::content("New version\\|Fixes"), "New version\nFixes");
  // A lone bar and a lone backslash stay as they are. Only the pair backslash-bar becomes a line
  // break, and a trailing pair leaves a trailing "\n".
  EXPECT_EQ(UpdateNotice::content("a|b\\c\\|"), "a|b\\c\n");
  EXPECT_TRUE(UpdateNotice::isOpenable("https://dl.example/x"));
  // Plain http is accepted here for a loopback host. The file, itms-apps and javascript schemes
  // are refused.
  EXPECT_TRUE(UpdateNotice::isOpenable("http://127.0.0.1:8/d"));
  EXPECT_FALSE(UpdateNotice::isOpenable("file:///etc/passwd"));
  EXPECT_FALSE(UpdateNotice::isOpenable("itms-apps://apps.apple.com/app/id1"));
  EXPECT_FALSE(UpdateNotice::isOpenable("javascript:alert(1)"));
}

}  // namespace
}  // namespace kestrow
