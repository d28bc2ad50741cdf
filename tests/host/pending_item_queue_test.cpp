/*
 * Checks PendingItemQueue, a host-side queue of file paths kept in memory that answers the
 * interface on "main-delegate-channel". pathArguments turns command-line arguments into paths: it
 * drops the options and makes relative paths absolute. getPendingFiles hands over everything
 * queued and then empties the queue. Once the interface answers, files added later are pushed to
 * it as one onPendingFiles call, and an unanswered push keeps the files queued. An optional
 * callback runs on every getPendingFiles answer.
 */
#include "pending_item_queue.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kestrow {
namespace {

using channel::EncodableList;
using channel::MethodResponse;

TEST(PendingItemQueue, files_from_the_command_line_wait_until_asked_and_are_taken_once) {
  channel::BinaryMessenger messenger;
  int fronts = 0;
  PendingItemQueue queue(messenger, [&] { ++fronts; });
  // The arguments starting with "-" are dropped; the relative a.txt becomes absolute under the
  // current folder, and "/tmp/b c" is kept as it is.
  queue.addFiles(pathArguments({"-v", "--hidden", "a.txt", "/tmp/b c", "--unknown"}));

  channel::MethodChannel ui(messenger, "main-delegate-channel");
  std::vector<MethodResponse> answers;
  auto collect = [&](MethodResponse r) { answers.push_back(std::move(r)); };
  ui.invokeMethod("getPendingFiles", nullptr, collect);
  ui.invokeMethod("getPendingFiles", nullptr, collect);

  ASSERT_EQ(answers.size(), 2u);
  const EncodableList expected{(std::filesystem::current_path() / "a.txt").string(), "/tmp/b c"};
  EXPECT_EQ(answers[0], MethodResponse::success(expected));
  EXPECT_EQ(answers[1], MethodResponse::success(EncodableList{}));
  // The callback runs for both answers, including the second one, which is empty.
  EXPECT_EQ(fronts, 2);
}

TEST(PendingItemQueue, later_files_reach_the_listening_interface_and_none_is_lost_before_it_answers) {
  channel::BinaryMessenger host, app;
  channel::BinaryMessenger::connect(host, app);
  // Built without a callback, since this test does not count fronts.
  PendingItemQueue queue(host);
  channel::MethodChannel ui(app, "main-delegate-channel");
  std::vector<MethodResponse> answers;
  ui.invokeMethod("getPendingFiles", nullptr, [&](MethodResponse r) { answers.push_back(std::move(r)); });

  // The interface has no handler yet: the batch stays queued.
  queue.addFiles({"/tmp/one"});
  // The push found no handler on the interface side, so nothing answered and the path is still
  // queued.
  EXPECT_EQ(queue.files(), std::vector<std::string>{"/tmp/one"});

  std::vector<channel::EncodableValue> batches;
  ui.setMethodCallHandler(
      [&](const channel::MethodCall& call, std::unique_ptr<channel::MethodResult> result) {
        if (call.method == "onPendingFiles") batches.push_back(call.arguments);
        result->success();
      });
  queue.addFiles({"/tmp/two"});
  ASSERT_EQ(batches.size(), 1u);
  // The next add pushes the waiting path and the new one together, in order, and the queue is then
  // empty.
  EXPECT_EQ(batches[0], channel::EncodableValue(EncodableList{"/tmp/one", "/tmp/two"}));
  EXPECT_TRUE(queue.files().empty());
  // The host's own handler still answers the interface on the same channel name.
  ui.invokeMethod("getPendingFiles", nullptr, [&](MethodResponse r) { answers.push_back(std::move(r)); });
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1], MethodResponse::success(EncodableList{}));
}

TEST(PendingItemQueue, unknown_methods_answer_not_implemented_and_status_bar_is_accepted) {
  channel::BinaryMessenger messenger;
  PendingItemQueue queue(messenger);
  channel::MethodChannel ui(messenger, "main-delegate-channel");
  std::vector<MethodResponse> answers;
  auto collect = [&](MethodResponse r) { answers.push_back(std::move(r)); };
  ui.invokeMethod("setupStatusBar", nullptr, collect);
  // getPendingStrings answers an empty list, while a method name that differs only in case is not
  // implemented.
  ui.invokeMethod("getPendingStrings", nullptr, collect);
  ui.invokeMethod("GetPendingFiles", nullptr, collect);
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0].kind, MethodResponse::Kind::success);
  EXPECT_EQ(answers[1], MethodResponse::success(EncodableList{}));
  EXPECT_EQ(answers[2].kind, MethodResponse::Kind::notImplemented);
}

}  // namespace
}  // namespace kestrow
