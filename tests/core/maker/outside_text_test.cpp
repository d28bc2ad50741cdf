// The maker's answers as outside input: what their texts may bring to a view is bounded where they
// are read, whatever the service sends.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/maker/app_config_controller.h"
#include "core/maker/maker_routes.h"
#include "core/maker/outside_text.h"
#include "core/maker/update_notice.h"
#include "maker_test_support.h"
#include "support/fake_ui_port.h"
#include "support/run_on.h"

namespace kestrow {
namespace {

using standin::Reply;
using testing::BackendRig;

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx). For example, "é" is C3 A9 and
// counts 1, and "\U0001F600" is four bytes and counts 1.
std::size_t codePoints(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

// Counts line breaks plus one, so "" is 1 line and "a\nb\nc" is 3.
std::size_t lines(std::string_view text) {
  return 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(OutsideText, a_text_is_cut_at_a_character_or_line_bound_and_marked) {
  struct Case {
    std::string text;
    std::size_t chars;
    std::size_t lines;
    std::string clipped;
  };
  const std::vector<Case> cases = {
      {"short", 10, 3, "short"},
      {"exactly", 7, 3, "exactly"},
      {"one more", 7, 3, "one mo\u2026"},
      // Two-, three- and four-byte characters count once and are never split.
      {"\u00e9\u00e9\u00e9", 2, 3, "\u00e9\u2026"},
      {"\u65b0\u7248\u672c\u53ef\u7528", 3, 3, "\u65b0\u7248\u2026"},
      {"\U0001F600\U0001F600", 1, 3, "\u2026"},
      {"a\nb\nc", 100, 3, "a\nb\nc"},
      {"a\nb\nc\nd", 100, 3, "a\nb\nc\u2026"},
      {"\n\n\n\n", 100, 2, "\n\u2026"},
      {"ab\ncd", 3, 1, "ab\u2026"},
      {"", 0, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The ellipsis counts against both limits: "one more" at 7 characters becomes six characters
    // plus "…", and "\n\n\n\n" at 2 lines becomes "\n…". If only one character fits, only the
    // ellipsis is left.
    EXPECT_EQ(clipText(c.text, c.chars, c.lines), c.clipped);
    // Clipping an already clipped text must return it unchanged, so the output always fits the
    // limits it was cut to.
    EXPECT_EQ(clipText(c.clipped, c.chars, c.lines), c.clipped);
  }
  // An address of exactly addressBytes passes whole, while one byte more is rejected rather than
  // shortened.
  EXPECT_EQ(boundedAddress(std::string(OutsideTextLimits::addressBytes, 'a')).value_or("").size(),
            OutsideTextLimits::addressBytes);
  EXPECT_FALSE(boundedAddress(std::string(OutsideTextLimits::addressBytes + 1, 'a')));
}

// Gives valid JSON arrays nested `depth` deep, for example depth 2 gives "[[]]".
std::string nested(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// Splices `data` into the body as raw text, so input that a Json value could not hold, such as
// extreme nesting, reaches the client's parser as sent.
Reply startConfig(const std::string& data) {
  Reply reply;
  reply.body = R"({"statusCode":200,"isSucceed":true,"data":)" + data + R"(,"message":""})";
  return reply;
}

// `title` is a Json value so that cases can send numbers or objects where text is expected.
Json withNotice(Json title, Json url = "https://dl.example/app") {
  return Json{
      {"messageInfos", Json::array({Json{{"messageType", 2}, {"downloadUrl", url}, {"title", title}}})}};
}

TEST(OutsideText, hostile_start_configurations_raise_at_most_a_bounded_notice) {
  struct Case {
    const char* name;
    Reply reply;
    bool notice;  // the update dialog comes up (bounded)
  };
  // Far past every bound, and small enough to keep the test quick under the sanitizers.
  const std::string huge(300'000, 'x');
  std::string manyLines;
  // In C++ source "a\\|" is a, backslash, bar. UpdateNotice::content turns each backslash-bar into
  // a line break, so this title holds 50,000 breaks.
  for (int i = 0; i < 50'000; ++i) manyLines += "a\\|";
  std::string wide;
  for (int i = 0; i < 100'000; ++i) wide += "\u65b0";
  // The title alone is maxAnswerBytes long, so the whole body, including its envelope, is past the
  // cap.
  Reply oversized = startConfig(withNotice(std::string(BaseApi::maxAnswerBytes, 'x')).dump());
  Reply hugeRefusal = Reply::envelope(nullptr, -2, false, huge);
  const std::vector<Case> cases = {
      {"a title of three hundred thousand characters", Reply::envelope(withNotice(huge)), true},
      {"a title of a hundred thousand three-byte characters", Reply::envelope(withNotice(wide)), true},
      {"a title of fifty thousand line breaks", Reply::envelope(withNotice(manyLines)), true},
      {"a download address of three hundred thousand characters",
       Reply::envelope(withNotice("new", "https://dl.example/" + huge)), false},
      {"an answer past the size cap", oversized, false},
      {"a refusal with a message of three hundred thousand characters", hugeRefusal, false},
      {"a title that is a number", Reply::envelope(withNotice(5)), false},
      {"a title that is an object", Reply::envelope(withNotice(Json{{"a", huge}})), false},
      {"notices that are a text", Reply::envelope(Json{{"messageInfos", huge}}), false},
      {"notices nested a hundred thousand deep", startConfig(R"({"messageInfos":)" + nested(100'000) + "}"),
       false},
      {"a list nested deep elsewhere", startConfig(R"({"messageInfos":[],"bhinfo":)" + nested(100'000) + "}"),
       false},
      {"empty lists", Reply::envelope(Json{{"messageInfos", Json::array()}, {"banner", Json::array()}}),
       false},
      {"two hundred thousand empty notices",
       startConfig(R"({"messageInfos":[)" +
                   [] {
                     std::string list = "{}";
                     for (int i = 1; i < 200'000; ++i) list += ",{}";
                     return list;
                   }() +
                   "]}"),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh rig and UI, so scripted replies and recorded dialogs do not carry
    // over between cases.
    BackendRig rig;
    testing::FakeUiPort ui;
    AppConfigController controller(rig.api, ui, rig.loop.context().get_executor());
    rig.standin.script(makerRoutes::startConfig, {c.reply});
    testing::runOn(rig.loop, controller.requestStartConfig());
    // Only the three string-title cases expect a dialog. Its content must be non-empty, fit both
    // notice limits and end in "…", which shows it was clipped.
    if (c.notice) {
      ASSERT_EQ(ui.names("dialog"), std::vector<std::string>{UpdateNotice::dialog});
      const auto content = ui.calls.back().args.value("content", std::string());
      EXPECT_GT(codePoints(content), 0u);
      EXPECT_LE(codePoints(content), OutsideTextLimits::noticeChars);
      EXPECT_LE(lines(content), OutsideTextLimits::noticeLines);
      EXPECT_TRUE(content.ends_with("\u2026"));
    } else {
      EXPECT_TRUE(ui.names("dialog").empty());
    }
    // Whatever toasts a case produces, each one stays within messageChars.
    for (const auto& toast : rig.output.allToasts())
      EXPECT_LE(codePoints(toast), OutsideTextLimits::messageChars);
  }
}

TEST(OutsideText, the_services_message_reaches_the_toast_bounded) {
  const std::string huge(1'000'000, 'm');
  // Reads the envelope directly, with no network. The one-million-character message comes back at
  // exactly messageChars, with the ellipsis counted in that total.
  const auto answer = BaseApi::readEnvelope(
      Json{{"statusCode", -2}, {"isSucceed", false}, {"data", nullptr}, {"message", huge}}.dump(), "u", false,
      [](const std::string&) {});
  ASSERT_NE(answer.error(), nullptr);
  ASSERT_TRUE(answer.error()->message);
  EXPECT_EQ(codePoints(*answer.error()->message), OutsideTextLimits::messageChars);
}

TEST(OutsideText, the_start_configurations_other_texts_are_bounded_and_long_addresses_dropped) {
  const std::string huge(100'000, 's');
  const auto config = AppConfig::fromJson(Json{{"startServiceInfo",
                                                {{"privateUrl", "https://p.example/" + huge},
                                                 {"shareMessage", huge},
                                                 {"agreementUrl", "https://a.example/"}}}});
  // An over-long address is dropped entirely, while a short one in the same object is kept.
  EXPECT_FALSE(config.startServiceInfo.privateUrl);
  EXPECT_EQ(config.startServiceInfo.agreementUrl, "https://a.example/");
  ASSERT_TRUE(config.startServiceInfo.shareMessage);
  // Free text is clipped to messageChars, not dropped.
  EXPECT_EQ(codePoints(*config.startServiceInfo.shareMessage), OutsideTextLimits::messageChars);
}

}  // namespace
}  // namespace kestrow
