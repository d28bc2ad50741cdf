/*
 * Tests the JSON records kept in preferences: the UserInfoBean and AdvInfo round trips, their key
 * order, defaults for missing or null values, and type errors. It also tests PersistenceController
 * reading cached ads from a string list. Json is the ordered variant, so dump() output can be
 * compared as text with keys in insertion order.
 */
#include <gtest/gtest.h>

#include "core/persistence/adv_info.h"
#include "core/persistence/persistence_controller.h"
#include "core/persistence/user_info_bean.h"
#include "support/persistence_fixture.h"

namespace kestrow {
namespace {

using Json = nlohmann::ordered_json;

TEST(UserInfoBean, writes_twelve_keys_in_order_and_reads_missing_values_as_empty) {
  UserInfoBean user;
  user.userName = "ann";
  user.sex = 1;
  user.accessToken = "tok";
  // The dump lists all twelve keys in a fixed order, with unset ones as empty strings or zero.
  EXPECT_EQ(
      user.toJson().dump(),
      R"({"userName":"ann","userHeader":"","mobile":"","nickName":"","userCode":"","sex":1,)"
      R"("accessToken":"tok","userDesc":"","unionId":"","userCommit":"","isNew":0,"loginDeviceCount":0})");
  EXPECT_EQ(UserInfoBean::fromJson(user.toJson()), user);
  // A null counts as missing and decodes to the default instead of failing.
  const auto sparse =
      UserInfoBean::fromJson(Json::parse(R"({"userName": "ann", "mobile": null, "isNew": null})"));
  EXPECT_EQ(sparse.userName, "ann");
  EXPECT_EQ(sparse.mobile, "");
  EXPECT_EQ(sparse.isNew, 0);
  EXPECT_EQ(user.toString().find("tok"), std::string::npos) << "the token never reaches a log";
}

TEST(UserInfoBean, a_value_of_the_wrong_type_fails_the_decode) {
  // A string where a number belongs, a number where a string belongs, a fraction where an integer
  // belongs, and an array instead of an object each throw invalid_argument.
  for (const char* bad : {R"({"sex": "1"})", R"({"userName": 5})", R"({"isNew": 1.5})", R"([])"}) {
    EXPECT_THROW(UserInfoBean::fromJson(Json::parse(bad)), std::invalid_argument) << bad;
  }
}

TEST(AdvInfo, keeps_the_stored_key_spelling_and_its_defaults) {
  // The unknown key extra is ignored, and postitionRemark is read and written with exactly this
  // spelling.
  const auto ad =
      AdvInfo::fromJson(Json::parse(R"({"productId": 3, "postitionRemark": "top", "extra": true})"));
  EXPECT_EQ(ad.productId, 3);
  EXPECT_EQ(ad.advPosition, 0);
  EXPECT_EQ(ad.postitionRemark, "top");
  EXPECT_EQ(ad.toJson().dump(),
            R"({"productId":3,"advType":"","advPosition":0,"advClientID":"","appID":0,"advPlat":"",)"
            R"("postitionRemark":"top","appPlatform":""})");
  EXPECT_THROW(AdvInfo::fromJson(Json::parse(R"({"advPosition": "2"})")), std::invalid_argument);
}

TEST(PersistenceController, cached_ads_are_read_in_stored_order_and_a_bad_entry_fails) {
  testing::PersistenceFixture fx;
  auto service = fx.start();
  PersistenceController controller(service->preferences());
  EXPECT_TRUE(controller.getAds().empty());
  // Each list entry is one JSON object held as a string; the result keeps list order, not
  // productId order.
  service->preferences()->setStringList("ls_ads", {R"({"productId": 2})", R"({"productId": 1})"});
  const auto ads = controller.getAds();
  ASSERT_EQ(ads.size(), 2u);
  EXPECT_EQ(ads[0].productId, 2);
  EXPECT_EQ(ads[1].productId, 1);
  service->preferences()->setStringList("ls_ads", {"not json"});
  // One entry that is not JSON fails the whole read instead of being skipped.
  EXPECT_THROW(controller.getAds(), std::invalid_argument);
}

}  // namespace
}  // namespace kestrow
