// The web share while it is off and while it shares: the page, its scripts, images and texts.
#include <gtest/gtest.h>

#include "core/net/server/send_controller.h"
#include "send_controller_fixture.h"

namespace kestrow::testing {
namespace {

// While nothing is shared, the page and the scripts share one 403 HTML body. Images get an empty
// body under the HTML type. API routes answer with a JSON message.
TEST_F(SendControllerTest, every_route_refuses_while_the_web_share_is_off) {
  const auto page = fetch("GET", "/");
  EXPECT_EQ(page.status, 403);
  EXPECT_EQ(page.header("content-type"), "text/html; charset=utf-8");
  EXPECT_NE(page.body.find("403"), std::string::npos);
  for (const char* script : {"/main.js", "/swiper.js", "/qrcode.js"}) {
    const auto answer = fetch("GET", script);
    EXPECT_EQ(answer.status, 403) << script;
    EXPECT_EQ(answer.body, page.body) << script;
  }
  // Iterating `imagePaths()` covers every image route without naming each one.
  for (const auto& image : SendController::imagePaths()) {
    const auto answer = fetch("GET", image);
    EXPECT_EQ(answer.status, 403) << image;
    EXPECT_EQ(answer.body, "") << image;
    EXPECT_EQ(answer.header("content-type"), "text/html; charset=utf-8") << image;
  }
  const struct {
    const char* method;
    const char* path;
    int status;
    const char* message;
  } refusals[] = {
      {"GET", "/i18n.json", 403, "Web send not initialized."},
      {"POST", "/api/Zephrin/v2/prepare-download", 403, "Web send not initialized."},
      {"GET", "/api/Zephrin/v2/download?sessionId=127.0.0.1&fileId=x", 403, "Invalid sessionId."},
      {"GET", "/api/Zephrin/v2/download", 400, "Missing sessionId."},
  };
  // The download route checks the session before the share, so an id that is present gets "Invalid
  // sessionId." even while the share is off. An id that is absent gets a 400.
  for (const auto& r : refusals) {
    const auto answer = fetch(r.method, r.path);
    EXPECT_EQ(answer.status, r.status) << r.path;
    EXPECT_EQ(answer.message(), r.message) << r.path;
  }
}

// Once a share exists, the same routes succeed and the page carries a content security policy.
TEST_F(SendControllerTest, page_scripts_images_and_texts_are_served_with_a_strict_policy_while_sharing) {
  share({diskFile("a.txt", "a")});
  const auto page = fetch("GET", "/");
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(page.header("content-type"), "text/html; charset=utf-8");
  const auto policy = page.header("content-security-policy");
  EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << policy;
  EXPECT_NE(policy.find("script-src 'self'"), std::string::npos) << policy;
  EXPECT_NE(policy.find("style-src 'sha256-"), std::string::npos) << policy;
  // Any "unsafe" source keyword anywhere in the policy fails the test.
  EXPECT_EQ(policy.find("unsafe"), std::string::npos) << policy;
  EXPECT_EQ(page.header("x-content-type-options"), "nosniff");

  for (const char* script : {"/main.js", "/swiper.js", "/qrcode.js"}) {
    const auto answer = fetch("GET", script);
    EXPECT_EQ(answer.status, 200) << script;
    EXPECT_EQ(answer.header("content-type"), "text/javascript; charset=utf-8") << script;
    EXPECT_FALSE(answer.body.empty()) << script;
  }
  for (const auto& image : SendController::imagePaths()) {
    const auto answer = fetch("GET", image);
    EXPECT_EQ(answer.status, 200) << image;
    // The GIF too goes out with the PNG type; browsers read the format from the bytes.
    EXPECT_EQ(answer.header("content-type"), "image/png; charset=utf-8") << image;
    EXPECT_GT(answer.body.size(), 8u) << image;
  }
  // Pins the number of image routes, so adding or removing one must change this count.
  EXPECT_EQ(SendController::imagePaths().size(), 19u);

  const auto texts = fetch("GET", "/i18n.json");
  ASSERT_EQ(texts.status, 200);
  // `ordered_json` keeps the keys in the order they were sent, so the comparison below checks
  // their order as well as their set.
  const auto json = nlohmann::ordered_json::parse(texts.body);
  std::vector<std::string> keys;
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  const std::vector<std::string> expected = {
      "waiting",      "enterPin",    "invalidPin",   "tooManyAttempts", "rejected",     "files",
      "fileName",     "size",        "srcollTitle1", "srcollDesc1",     "srcollTitle2", "srcollDesc2",
      "srcollTitle3", "srcollDesc3", "qrcodeText1",  "qrcodeText2",     "qrcodeText3",  "qrcodeText4",
      "tipDesc1",     "tipDesc2",    "sureBtn",      "sureFiles",       "language"};
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(json["waiting"], "Waiting for response...");  // a link to another section, resolved
  EXPECT_EQ(json["enterPin"], "Enter PWD");
  EXPECT_EQ(json["language"], "2");
}

}  // namespace
}  // namespace kestrow::testing
