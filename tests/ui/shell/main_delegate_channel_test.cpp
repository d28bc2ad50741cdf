/*
 * Exercises MainDelegateChannel over one in-process BinaryMessenger shared with a host-side
 * MethodChannel under the same channel name. FakeHost answers getPendingFiles with whatever
 * response its answer field holds, and ask builds a fresh client for each question and expects the
 * reply before getPendingFiles returns. The last test turns the direction round: the host invokes
 * onPendingFiles and onPendingStrings, and the listener set through listenToPendingFiles receives
 * each batch of files in order.
 */
#include "shell/native/main_delegate_channel.h"

#include <gtest/gtest.h>

namespace kestrow {
namespace {

using channel::EncodableList;
using channel::EncodableValue;
using channel::MethodResponse;

// The host side of the channel, answering getPendingFiles with a fixed response.
struct FakeHost {
  channel::BinaryMessenger messenger;
  // Registered under the client's channelName, so this handler receives the client's calls.
  channel::MethodChannel channel{messenger, MainDelegateChannel::channelName};
  MethodResponse answer =
      MethodResponse::success(EncodableList{EncodableValue("/a.txt"), EncodableValue("/b c")});

  FakeHost() {
    channel.setMethodCallHandler(
        [this](const channel::MethodCall& call, std::unique_ptr<channel::MethodResult> r) {
          // Any method other than getPendingFiles is reported as not implemented.
          if (call.method != "getPendingFiles") return r->notImplemented();
          if (answer.kind == MethodResponse::Kind::error)
            return r->error(answer.errorCode, answer.errorMessage);
          r->success(answer.value);
        });
  }
};

// Each call makes a new client on the host's messenger; if the callback never ran, the expectation
// fails and empty PendingFiles come back.
MainDelegateChannel::PendingFiles ask(FakeHost& host) {
  MainDelegateChannel ui(host.messenger);
  std::optional<MainDelegateChannel::PendingFiles> got;
  ui.getPendingFiles([&](MainDelegateChannel::PendingFiles files) { got = std::move(files); });
  EXPECT_TRUE(got.has_value());
  return got.value_or(MainDelegateChannel::PendingFiles{});
}

TEST(MainDelegateChannel, files_opened_before_start_arrive_as_paths) {
  FakeHost host;
  const auto files = ask(host);
  EXPECT_FALSE(files.error);
  EXPECT_EQ(files.paths, (std::vector<std::string>{"/a.txt", "/b c"}));
}

TEST(MainDelegateChannel, no_answer_is_the_unknown_error_and_host_errors_pass_on) {
  FakeHost host;
  // A success with no value carries no list, and the client turns it into the UNKNOWN error with
  // the message checked below.
  host.answer = MethodResponse::success();
  auto files = ask(host);
  ASSERT_TRUE(files.error);
  EXPECT_EQ(files.error->code, "UNKNOWN");
  EXPECT_EQ(files.error->message, "Unable to get files");
  // An error from the host keeps its own code, here DENIED.
  host.answer = MethodResponse::error("DENIED", "no access");
  files = ask(host);
  ASSERT_TRUE(files.error);
  EXPECT_EQ(files.error->code, "DENIED");
}

TEST(MainDelegateChannel, later_batches_reach_the_listener_in_order_and_strings_are_ignored) {
  channel::BinaryMessenger messenger;
  MainDelegateChannel ui(messenger);
  std::vector<std::vector<std::string>> batches;
  ui.listenToPendingFiles([&](std::vector<std::string> paths) { batches.push_back(std::move(paths)); });
  channel::MethodChannel host(messenger, MainDelegateChannel::channelName);
  std::vector<MethodResponse::Kind> answers;
  const auto send = [&](const char* method, EncodableValue args) {
    host.invokeMethod(method, std::move(args), [&](MethodResponse r) { answers.push_back(r.kind); });
  };
  send("onPendingFiles", EncodableList{EncodableValue("/one")});
  // Strings are answered with success but add no batch, which is why only two batches arrive.
  send("onPendingStrings", EncodableList{EncodableValue("hello")});
  send("onPendingFiles", EncodableList{EncodableValue("/two"), EncodableValue("/three")});
  EXPECT_EQ(batches, (std::vector<std::vector<std::string>>{{"/one"}, {"/two", "/three"}}));
  // All three invocations, the ignored strings included, are answered with success.
  EXPECT_EQ(answers, std::vector<MethodResponse::Kind>(3, MethodResponse::Kind::success));

  // A second listener replaces the first without cutting off the stream.
  std::vector<std::string> second;
  ui.listenToPendingFiles([&](std::vector<std::string> paths) { second = std::move(paths); });
  send("onPendingFiles", EncodableList{EncodableValue("/four")});
  EXPECT_EQ(second, std::vector<std::string>{"/four"});
  // The first listener no longer receives anything: it still holds two batches.
  EXPECT_EQ(batches.size(), 2u);
}

}  // namespace
}  // namespace kestrow
