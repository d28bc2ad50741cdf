/*
 * Tests the standard codec, the method channel and the pravik plugin with no event loop running.
 * Every answer is collected by a callback and checked straight after the calls, so this messenger
 * hands each answer over before the test goes on. Unknown methods and channels nobody listens on
 * both answer notImplemented rather than failing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "channel/method_channel.h"
#include "channel/plugin_registry.h"
#include "pravik_plugin.h"

namespace kestrow::channel {
namespace {

TEST(StandardCodec, every_value_kind_survives_a_round_trip) {
  // The string's 14 bytes cover the whole literal, because é takes two bytes in UTF-8, so the
  // embedded NUL and "world" must survive. The map mixes string, integer and null keys.
  const std::vector<EncodableValue> values = {
      EncodableValue(),
      EncodableValue(true),
      EncodableValue(false),
      EncodableValue(std::int64_t{-1} << 40),
      EncodableValue(std::numeric_limits<std::int64_t>::min()),
      EncodableValue(3.25),
      EncodableValue(std::string("héllo \0 world", 14)),
      EncodableValue(Bytes{0, 255, 7}),
      EncodableValue(EncodableList{1, "two", EncodableList{}, nullptr}),
      EncodableValue(EncodableMap{{"paths", EncodableList{"/a", "/b"}}, {7, 2.5}, {nullptr, Bytes{}}}),
  };
  for (const auto& v : values) EXPECT_EQ(decodeValue(encodeValue(v)), v);
}

TEST(StandardCodec, malformed_bytes_raise_codec_errors_instead_of_crashing) {
  const std::vector<Bytes> inputs = {
      {},                           // nothing
      {99},                         // unknown tag
      {5, 10, 'a'},                 // string shorter than its size
      {7, 0xff, 0xff, 0xff, 0x0f},  // list claims billions of items
      {3, 1, 2},                    // truncated integer
      {0, 0},                       // trailing bytes
  };
  for (const auto& in : inputs) EXPECT_THROW(decodeValue(in), CodecError);
  // Apart from their depth these bytes are well formed. Each 7,1 pair opens a list of one item,
  // and the final 0 is the one-byte value inside the innermost list, so only the nesting of 100
  // can cause the CodecError.
  Bytes nested;  // a hundred nested one-item lists
  for (int i = 0; i < 100; ++i) {
    nested.push_back(7);
    nested.push_back(1);
  }
  nested.push_back(0);
  EXPECT_THROW(decodeValue(nested), CodecError);
}

TEST(MethodChannel, calls_reach_the_handler_and_unknown_channels_answer_not_implemented) {
  BinaryMessenger messenger;
  // The server and the client below share one messenger and one channel name, which is how calls
  // on the client reach this handler.
  MethodChannel server(messenger, "main-delegate-channel");
  server.setMethodCallHandler([](const MethodCall& call, std::unique_ptr<MethodResult> result) {
    if (call.method == "echo") {
      result->success(call.arguments);
      result->error("LATE", "ignored");  // a second answer is dropped
    } else if (call.method == "fail") {
      result->error("UNKNOWN", "Unable to get files");
    } else {
      result->notImplemented();
    }
  });

  std::vector<MethodResponse> answers;
  auto collect = [&](MethodResponse r) { answers.push_back(std::move(r)); };
  MethodChannel client(messenger, "main-delegate-channel");
  // The calls run in order: echo succeeds, fail reports an error, and any other name falls through
  // to notImplemented.
  client.invokeMethod("echo", EncodableList{"x"}, collect);
  client.invokeMethod("fail", nullptr, collect);
  client.invokeMethod("other", nullptr, collect);
  // No handler is registered for "nobody", so the messenger itself answers notImplemented.
  MethodChannel(messenger, "nobody").invokeMethod("echo", nullptr, collect);

  ASSERT_EQ(answers.size(), 4u);
  EXPECT_EQ(answers[0], MethodResponse::success(EncodableList{"x"}));
  EXPECT_EQ(answers[1], MethodResponse::error("UNKNOWN", "Unable to get files"));
  EXPECT_EQ(answers[2].kind, MethodResponse::Kind::notImplemented);
  EXPECT_EQ(answers[3].kind, MethodResponse::Kind::notImplemented);
}

TEST(Pravik, answers_platform_version_and_nothing_else) {
  BinaryMessenger messenger;
  PluginRegistry registry(messenger);
  PravikPlugin::registerWith(registry.registrarFor(PravikPlugin::registryKey));
  MethodChannel channel(messenger, "pravik");

  std::vector<MethodResponse> answers;
  // Method names are matched by exact case: only the first spelling succeeds, and the other three
  // answer notImplemented.
  for (const char* method : {"getPlatformVersion", "getplatformversion", "GETPLATFORMVERSION", "other"}) {
    channel.invokeMethod(method, nullptr, [&](MethodResponse r) { answers.push_back(std::move(r)); });
  }
  ASSERT_EQ(answers.size(), 4u);
  ASSERT_EQ(answers[0].kind, MethodResponse::Kind::success);
  const auto& version = answers[0].value.as<std::string>();
  // rfind with position 0 tests for the prefix, so the version must start with "Linux " and carry
  // more text after it.
  EXPECT_EQ(version.rfind("Linux ", 0), 0u);
  EXPECT_GT(version.size(), 6u);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(answers[i].kind, MethodResponse::Kind::notImplemented);
}

}  // namespace
}  // namespace kestrow::channel
