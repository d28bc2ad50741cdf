/*
 * Checks the backend client rig.api and its base transport rig.base against a scripted HTTP server
 * through BackendRig. Each request runs to completion on the rig's loop through testing::runOn.
 * The test then inspects what the server recorded, the toasts and debug lines in rig.output, and
 * the answer. Covered are the body's common parameters, how the response envelope maps to data,
 * null, refusal or error, which failures throw BackendError, the bearer header, offline behaviour,
 * masked debug logging, and the rules on plain HTTP and certificates.
 */
#include <gtest/gtest.h>

#include "core/maker/maker_routes.h"
#include "core/maker/secret_mask.h"
#include "core/maker/string_utils.h"
#include "maker_test_support.h"
#include "support/run_on.h"

namespace kestrow {
namespace {

using standin::Reply;
using testing::BackendRig;

// Lists the object's member names in stored order so tests can assert the body's key order.
std::vector<std::string> memberKeys(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// Builds a logged-in user with the given code and a token the tests later search for.
UserInfoBean userWithCode(std::string code, std::string token = "TOKEN-77") {
  UserInfoBean user;
  user.userCode = std::move(code);
  user.accessToken = std::move(token);
  return user;
}

TEST(BackendClient, body_is_the_common_parameters_in_order_then_the_own_keys) {
  BackendRig rig;
  rig.user.set(userWithCode("U-1"));
  // Of the caller's own keys, Platform collides with a common parameter and type does not.
  testing::runOn(rig.loop, rig.api.post(Json{{"type", 3}, {"Platform", "Other"}}, makerRoutes::wxConfigPc));

  const auto sent = rig.standin.requests(makerRoutes::wxConfigPc);
  ASSERT_EQ(sent.size(), 1u);
  const auto body = sent[0].json();
  // The user's code and token never travel in a body; a key of the caller's keeps its place.
  EXPECT_EQ(memberKeys(body),
            (std::vector<std::string>{"messageId", "ProductId", "ChannelNo", "Platform", "TimeStamp",
                                      "InnerVersion", "DeviceId", "deviceNumber", "type"}));
  EXPECT_EQ(body["messageId"], "");
  EXPECT_EQ(body["ProductId"], 2000);
  EXPECT_EQ(body["ChannelNo"], 292027);
  // The caller's Platform value wins while the key stays in its common position.
  EXPECT_EQ(body["Platform"], "Other");
  // TimeStamp is the rig clock's current time in milliseconds.
  EXPECT_EQ(body["TimeStamp"], rig.clock.nowMillis());
  EXPECT_EQ(body["InnerVersion"], 100);
  EXPECT_EQ(body["DeviceId"], "DEVICE-1");
  EXPECT_EQ(body["deviceNumber"], Json::object());
  EXPECT_EQ(sent[0].header("content-type"), "application/json");
}

TEST(BackendClient, answers_the_envelope_as_the_service_wrote_it) {
  enum class Kind { data, nullData, none, error };
  struct Case {
    const char* name;
    Reply reply;
    bool showErrorMessage;
    Kind kind;
    std::vector<std::string> toasts;
  };
  // A refusal (isSucceed false) and a non-200 status both give nothing when quiet. When shown, a
  // refusal only toasts, while a non-200 status also becomes an error answer. Status -2 is an
  // error and toasts even when quiet.
  const std::vector<Case> cases = {
      {"success with data", Reply::envelope(Json{{"a", 1}}), false, Kind::data, {}},
      {"success with null data", Reply::envelope(nullptr), true, Kind::nullData, {}},
      {"refusal, quiet", Reply::envelope(nullptr, 200, false, "no"), false, Kind::none, {}},
      {"refusal, shown", Reply::envelope(nullptr, 200, false, "no"), true, Kind::none, {"no"}},
      {"error status, quiet", Reply::envelope(nullptr, 500, false, "broken"), false, Kind::none, {}},
      {"error status, shown", Reply::envelope(nullptr, 500, false, "broken"), true, Kind::error, {"broken"}},
      {"status -2 always toasts",
       Reply::envelope(nullptr, -2, false, "too often"),
       false,
       Kind::error,
       {"too often"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BackendRig rig;
    rig.standin.script(makerRoutes::startConfig, {c.reply});
    const auto answer =
        testing::runOn(rig.loop, rig.api.post(Json::object(), makerRoutes::startConfig, c.showErrorMessage));
    EXPECT_EQ(rig.output.allToasts(), c.toasts);
    switch (c.kind) {
      case Kind::data:
        ASSERT_NE(answer.data(), nullptr);
        EXPECT_EQ(*answer.data(), (Json{{"a", 1}}));
        break;
      case Kind::nullData:
        EXPECT_TRUE(answer.isNull());
        EXPECT_TRUE(answer.isSucceeded());
        break;
      case Kind::none:
        EXPECT_TRUE(answer.isNull());
        EXPECT_FALSE(answer.isSucceeded());
        break;
      case Kind::error: {
        ASSERT_NE(answer.error(), nullptr);
        const auto reply = Json::parse(c.reply.body);
        // The error answer carries statusCode as msgCode and the message unchanged, and serialises
        // to exactly those two keys.
        EXPECT_EQ(answer.error()->msgCode, reply["statusCode"].get<std::int64_t>());
        EXPECT_EQ(answer.error()->message, reply["message"].get<std::string>());
        EXPECT_EQ(answer.error()->toJson().dump(),
                  Json({{"msgCode", reply["statusCode"]}, {"message", reply["message"]}}).dump());
        break;
      }
    }
  }
}

TEST(BackendClient, answers_without_an_envelope_fail_the_transport_and_the_operations) {
  Reply httpError = Reply::envelope(Json::object());
  httpError.status = 503;
  Reply notJson;
  notJson.body = "<html>";
  Reply array;
  array.body = "[1]";
  Reply badSucceed;
  badSucceed.body = R"({"statusCode":200,"isSucceed":"yes","data":{}})";
  Reply badMessage;
  badMessage.body = R"({"statusCode":500,"isSucceed":false,"message":5})";
  // Each answer that is not a well-formed envelope (HTTP error, non-JSON, array, wrong member
  // types, dropped connection) counts as a transport failure.
  const std::vector<std::pair<const char*, Reply>> cases = {
      {"HTTP 503", httpError},        {"not JSON", notJson},          {"an array", array},
      {"isSucceed text", badSucceed}, {"message number", badMessage}, {"dropped", Reply::dropped()}};
  for (const auto& [name, reply] : cases) {
    SCOPED_TRACE(name);
    BackendRig rig;
    // startConfig is scripted twice because both post and requestStartConfig call it.
    rig.standin.script(makerRoutes::startConfig, {reply, reply});
    rig.standin.script(makerRoutes::functionHide, {reply});
    EXPECT_THROW(testing::runOn(rig.loop, rig.api.post(Json::object(), makerRoutes::startConfig)),
                 BackendError);
    // The typed calls do not throw: requestStartConfig gives nullopt and requestFunctionHide gives
    // true, and neither shows a toast.
    EXPECT_EQ(testing::runOn(rig.loop, rig.api.requestStartConfig()), std::nullopt);
    EXPECT_TRUE(testing::runOn(rig.loop, rig.api.requestFunctionHide()));
    EXPECT_TRUE(rig.output.allToasts().empty());
  }
}

TEST(BackendClient, bearer_header_follows_a_non_empty_user_code) {
  struct Case {
    const char* name;
    std::optional<UserInfoBean> user;
    std::optional<std::string> header;
  };
  // A bearer header is added only for a non-empty user code; the text null counts as a code here,
  // unlike in StringUtils::isNull.
  const std::vector<Case> cases = {
      {"nobody logged in", std::nullopt, std::nullopt},
      {"empty user code", userWithCode(""), std::nullopt},
      {"user code \"null\"", userWithCode("null"), "Bearer TOKEN-77"},
      {"a user", userWithCode("U-9", "TOKEN-9"), "Bearer TOKEN-9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BackendRig rig;
    rig.user.set(c.user);
    EXPECT_NE(testing::runOn(rig.loop, rig.api.requestStartConfig()), std::nullopt);
    const auto sent = rig.standin.requests(makerRoutes::startConfig);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("Authorization"), c.header);
    // Whatever the user, neither credential appears in the body.
    EXPECT_FALSE(sent[0].json().contains("UserCode"));
    EXPECT_FALSE(sent[0].json().contains("AccessToken"));
    EXPECT_EQ(sent[0].body.find("TOKEN"), std::string::npos);
  }
}

TEST(BackendClient, offline_sends_nothing_and_answers_each_failure_value) {
  BackendRig rig;
  rig.online = false;
  // Offline, each call answers its own failure value: null for post, nullopt for the typed
  // requests, true for requestFunctionHide and false for uploadOaid.
  EXPECT_TRUE(testing::runOn(rig.loop, rig.api.post(Json::object(), makerRoutes::startConfig)).isNull());
  EXPECT_EQ(testing::runOn(rig.loop, rig.api.requestStartConfig()), std::nullopt);
  EXPECT_TRUE(testing::runOn(rig.loop, rig.api.requestFunctionHide()));
  EXPECT_EQ(testing::runOn(rig.loop, rig.api.postForObject(Json::object(), makerRoutes::getSmsCode)),
            std::nullopt);
  EXPECT_FALSE(rig.api.uploadOaid(2));
  try {
    // Called this way, the base post throws a BackendError whose url is the base URL.
    testing::runOn(rig.loop, rig.base.post(Json::object(), makerRoutes::startConfig, std::nullopt, true));
    ADD_FAILURE() << "no error offline";
  } catch (const BackendError& e) {
    EXPECT_STREQ(e.what(), "网络连接失败");
    EXPECT_EQ(e.url(), rig.standin.baseUrl());
  }
  // Nothing reaches the server and no toast is shown.
  EXPECT_TRUE(rig.standin.requests().empty());
  EXPECT_TRUE(rig.output.allToasts().empty());
}

TEST(BackendClient, relative_paths_go_below_the_base_url_with_a_slash) {
  BackendRig rig;
  rig.standin.setDefault("/custom/op", Reply::envelope(Json{{"ok", true}}));
  const auto answer =
      testing::runOn(rig.loop, rig.base.post(Json::object(), "custom/op", std::nullopt, false));
  ASSERT_NE(answer.object(), nullptr);
  EXPECT_EQ(rig.standin.count("/custom/op"), 1u);
  const auto lines = rig.output.allLines();
  ASSERT_EQ(lines.size(), 2u);
  // Each call writes two debug lines, request then response; the request line names the full URL,
  // the options and the route.
  EXPECT_NE(lines[0].find("*** request ***\napiUrl---" + rig.standin.baseUrl() +
                          "/custom/op\noptions---null\n"
                          "operate---/custom/op\nrequestData---"),
            std::string::npos);
  EXPECT_EQ(lines[1].find("*** response ***\napiUrl---"), 0u);
}

TEST(BackendClient, debug_lines_mask_every_secret_and_leave_account_bodies_out) {
  const std::vector<std::pair<std::string, std::string>> secrets = {
      {"accessToken", "SECRET-access"},
      {"AccessToken", "SECRET-Access"},
      {"token", "SECRET-token"},
      {"identityToken", "SECRET-identity"},
      {"authorizationCode", "SECRET-auth"},
      {"code", "SECRET-wxcode"},
      {"valCode", "SECRET-sms"},
      {"mobile", "SECRET-13812345678"},
      {"appSecret", "SECRET-app"},
      {"userCode", "SECRET-user"},
  };
  Json own = Json::object();
  Json answer = Json::object();
  for (const auto& [key, value] : secrets) {
    own[key] = value;
    answer[key] = value + "-answer";
  }
  // A token nested inside an array must be masked as well.
  own["nested"] = Json::array({Json{{"token", "SECRET-deep"}}});
  answer["functionHideItems"] = Json::array();

  BackendRig rig;
  // The bearer token in the Authorization header must be masked as well.
  rig.user.set(userWithCode("SECRET-code", "SECRET-bearer"));
  rig.standin.setDefault(makerRoutes::functionHide, Reply::envelope(answer));
  rig.standin.setDefault(makerRoutes::smsLogin, Reply::envelope(answer));
  // functionHide is logged with masked bodies and smsLogin with its bodies left out; two calls
  // give four lines.
  testing::runOn(rig.loop, rig.api.post(own, makerRoutes::functionHide));
  testing::runOn(rig.loop, rig.api.post(own, makerRoutes::smsLogin));

  const auto lines = rig.output.allLines();
  ASSERT_EQ(lines.size(), 4u);
  for (const auto& line : lines) EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
  // The configuration call shows its body with the secrets masked, and the header masked.
  EXPECT_NE(lines[0].find(R"("valCode":"******")"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(R"("Authorization":"******")"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find(R"("functionHideItems":[])"), std::string::npos) << lines[1];
  // An account call's bodies are not written at all.
  EXPECT_NE(lines[2].find("requestData---(not logged)"), std::string::npos) << lines[2];
  EXPECT_NE(lines[3].find("response---(not logged)"), std::string::npos) << lines[3];
}

TEST(BackendClient, plain_http_only_to_loopback_and_certificates_are_verified) {
  {
    BackendRig rig;
    // Plain HTTP to a host that is not loopback is refused with BackendError.
    EXPECT_THROW(testing::runOn(rig.loop, rig.base.post(Json::object(), "http://service.example/api/v1/x",
                                                        std::nullopt, false)),
                 BackendError);
  }
  standin::MakerStandin::Options https;
  https.tls = testing::loopbackCertificate();
  {
    // The stand-in's own certificate chains to no root of the system.
    BackendRig rig(https);
    // With system roots only, the handshake fails, the call answers nullopt and the server records
    // no request.
    EXPECT_EQ(testing::runOn(rig.loop, rig.api.requestStartConfig()), std::nullopt);
    EXPECT_TRUE(rig.standin.requests().empty());
  }
  {
    // Trusting the server's certificate as an extra root, with system roots dropped, lets the same
    // call through.
    BackendRig rig(https, CertificateTrust{.systemRoots = false, .extraRootsPem = https.tls->certificatePem});
    EXPECT_NE(testing::runOn(rig.loop, rig.api.requestStartConfig()), std::nullopt);
    EXPECT_EQ(rig.standin.count(makerRoutes::startConfig), 1u);
  }
}

TEST(StringUtils, null_texts_and_base64) {
  EXPECT_TRUE(StringUtils::isNull(std::optional<std::string>()));
  EXPECT_TRUE(StringUtils::isNull(std::optional<std::string>("")));
  // Only the exact lowercase text null counts, so NULL does not.
  EXPECT_TRUE(StringUtils::isNull(std::optional<std::string>("null")));
  EXPECT_FALSE(StringUtils::isNull(std::optional<std::string>("NULL")));
  EXPECT_EQ(StringUtils::getStringValue(std::nullopt), "");
  EXPECT_EQ(StringUtils::getStringValue(std::optional<std::string>("x")), "x");
  // Output comes in groups of four characters padded with =: the single byte f gives Zg==, two
  // bytes give Zm8=, and three bytes give Zm9v with no padding. 中 is three UTF-8 bytes, hence
  // 5Lit.
  const std::vector<std::pair<std::string, std::string>> base64 = {
      {"", ""},      {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"13800000000", "MTM4MDAwMDAwMDA="},
      {"中", "5Lit"}};
  for (const auto& [text, encoded] : base64)
    EXPECT_EQ(StringUtils::stringBase64Encode(text), encoded) << text;
}

}  // namespace
}  // namespace kestrow
