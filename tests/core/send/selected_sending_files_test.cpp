#include "core/net/send/selected_sending_files_notifier.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <future>
#include <mutex>

#include "core/net/send/progress_throttle.h"
#include "core/runtime/logger.h"
#include "test_receiver.h"

namespace kestrow {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using testing::TempDir;

template <class T>
T run(asio::awaitable<T> task) {
  asio::io_context context;
  auto future = asio::co_spawn(context, std::move(task), asio::use_future);
  context.run();
  return future.get();
}

CrossFile at(const std::string& path) {
  CrossFile item;
  item.name = path.substr(path.rfind('/') + 1);
  item.path = path;
  return item;
}

class SelectionTest : public ::testing::Test {
 protected:
  SelectedSendingFilesNotifier selection{SelectedSendingFilesNotifier::Hooks{
      [](std::string_view name) { return name.ends_with(".txt") ? FileType::text : FileType::other; },
      [](const std::string& path) -> asio::awaitable<CrossFile> { co_return at(path); },
      [this] { ++cacheClears; }}};
  int cacheClears = 0;

  void add(std::vector<std::string> paths) {
    AddFilesAction<std::string> action;
    action.sources = std::move(paths);
    action.converter = [](const std::string& p) -> asio::awaitable<CrossFile> { co_return at(p); };
    run(selection.dispatch(std::move(action)));
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& item : *selection.state()) out.push_back(item.name);
    return out;
  }
};

TEST_F(SelectionTest, new_files_go_first_in_reverse_and_a_path_already_chosen_is_not_added_again) {
  add({"/x/X"});
  add({"/x/A", "/x/B", "/x/C"});
  EXPECT_EQ(names(), (std::vector<std::string>{"C", "B", "A", "X"}));
  add({"/x/A", "/x/B"});
  EXPECT_EQ(names().size(), 4u);
  add({"/y/D", "/y/D"});  // within one action both stay
  EXPECT_EQ(names().size(), 6u);
}

TEST_F(SelectionTest, an_item_without_a_path_is_not_added_while_a_text_is_selected) {
  selection.dispatch(AddMessageAction{"hello", std::nullopt});
  AddFilesAction<int> pathless;
  pathless.sources = {1};
  pathless.converter = [](const int&) -> asio::awaitable<CrossFile> { co_return CrossFile{.name = "p.png"}; };
  run(selection.dispatch(std::move(pathless)));
  ASSERT_EQ(selection.state()->size(), 1u);
  const auto& text = selection.state()->front();
  EXPECT_TRUE(text.name.ends_with(".txt"));
  EXPECT_EQ(text.fileType, FileType::text);
  EXPECT_EQ(text.size, 5);
  EXPECT_FALSE(text.path.has_value());
}

TEST_F(SelectionTest, messages_are_inserted_updated_in_place_and_sized_in_utf8_bytes) {
  add({"/x/A"});
  selection.dispatch(AddMessageAction{"first", 0});
  selection.dispatch(AddMessageAction{"日本", std::nullopt});
  EXPECT_EQ(selection.state()->at(0).size, 5);
  EXPECT_EQ(selection.state()->at(2).size, 6);
  selection.dispatch(UpdateMessageAction{"changed", 0});
  const auto& updated = selection.state()->at(0);
  EXPECT_EQ(std::string(updated.bytes->data(), updated.bytes->data() + updated.bytes->size()), "changed");
  EXPECT_EQ(selection.state()->size(), 3u);
}

TEST_F(SelectionTest, removing_by_path_removes_every_copy_and_emptying_the_selection_clears_the_cache) {
  add({"/x/A"});
  add({"/x/B"});
  AddFilesAction<std::string> twice{
      {"/x/C", "/x/C"}, [](const std::string& p) -> asio::awaitable<CrossFile> { co_return at(p); }};
  run(selection.dispatch(std::move(twice)));
  selection.dispatch(RemoveSelectedFileAction{std::nullopt, "/x/C"});
  EXPECT_EQ(names(), (std::vector<std::string>{"B", "A"}));
  selection.dispatch(RemoveSelectedFileAction{});                 // neither: nothing
  selection.dispatch(RemoveSelectedFileAction{7, std::nullopt});  // out of range: nothing
  EXPECT_EQ(cacheClears, 0);
  selection.dispatch(RemoveSelectedFileAction{0, std::nullopt});
  selection.dispatch(RemoveSelectedFileAction{0, std::nullopt});
  EXPECT_TRUE(selection.state()->empty());
  EXPECT_EQ(cacheClears, 1);
  selection.dispatch(ClearSelectionAction{});
  EXPECT_EQ(cacheClears, 2);
}

TEST_F(SelectionTest, pasted_image_data_is_its_own_thumbnail) {
  const auto bytes = SharedBytes(std::vector<std::uint8_t>{1, 2, 3});
  selection.dispatch(AddBinaryAction{bytes, "clipboard.png"});
  const auto& item = selection.state()->back();
  EXPECT_EQ(item.fileType, FileType::image);
  EXPECT_EQ(item.size, 3);
  EXPECT_EQ(item.thumbnail, bytes);
  EXPECT_EQ(item.bytes, bytes);
}

TEST_F(SelectionTest, a_folder_adds_its_files_flat_without_finder_and_lock_files_or_links) {
  TempDir dir;
  const auto folder = dir.path() / "trip";
  testing::writeFile(folder / ".DS_Store", "x");
  testing::writeFile(folder / "deep" / ".~lock.doc#", "x");
  testing::writeFile(folder / "deep" / "~notes.txt", "abc");
  std::filesystem::create_symlink("/etc/hostname", folder / "link");
  selection.dispatch(AddDirectoryAction{folder.string()});

  ASSERT_EQ(selection.state()->size(), 1u);
  const auto& item = selection.state()->front();
  EXPECT_EQ(item.name, "~notes.txt");
  EXPECT_EQ(item.fileType, FileType::text);
  EXPECT_EQ(item.size, 3);
  EXPECT_EQ(item.path, (folder / "deep" / "~notes.txt").string());
  ASSERT_TRUE(item.lastModified.has_value());
  EXPECT_TRUE(item.lastModified->isUtc());
  EXPECT_TRUE(item.lastAccessed.has_value());
  EXPECT_THROW(selection.dispatch(AddDirectoryAction{(dir.path() / "missing").string()}),
               std::filesystem::filesystem_error);
}

TEST_F(SelectionTest, start_arguments_add_files_and_folders_and_pass_over_options_and_missing_paths) {
  TempDir dir;
  testing::writeFile(dir.path() / "a.txt", "a");
  testing::writeFile(dir.path() / "folder" / "b.txt", "b");
  const auto [result, added] = run(selection.dispatch(
      LoadSelectionFromArgsAction{{"-v", (dir.path() / "missing").string(), (dir.path() / "a.txt").string(),
                                   (dir.path() / "folder").string()}}));
  EXPECT_TRUE(added);
  std::vector<std::string> got;
  for (const auto& item : result) got.push_back(item.name);
  EXPECT_EQ(got, (std::vector<std::string>{"b.txt", "a.txt"}));
  EXPECT_FALSE(run(selection.dispatch(LoadSelectionFromArgsAction{{"--hidden"}})).second);

  // A file named again, alone and inside its folder, is still selected once; all arrive in one change.
  int changes = 0;
  auto subscription = selection.subscribe([&](const auto&) { ++changes; });
  testing::writeFile(dir.path() / "folder" / "c.txt", "c");
  run(selection.dispatch(
      LoadSelectionFromArgsAction{{(dir.path() / "folder" / "c.txt").string(),
                                   (dir.path() / "folder").string(), (dir.path() / "a.txt").string()}}));
  EXPECT_EQ(names(), (std::vector<std::string>{"c.txt", "b.txt", "a.txt"}));
  EXPECT_EQ(changes, 1);
}

TEST_F(SelectionTest, a_loop_of_links_among_the_arguments_is_named_in_the_log_and_the_rest_still_added) {
  TempDir dir;
  testing::writeFile(dir.path() / "a.txt", "a");
  testing::writeFile(dir.path() / "folder" / "b.txt", "b");
  const auto loop = dir.path() / "loop";
  std::filesystem::create_symlink(dir.path() / "loop-back", loop);
  std::filesystem::create_symlink(loop, dir.path() / "loop-back");
  std::vector<std::string> warnings;
  std::mutex mutex;
  const int sink = LogRoot::addSink([&](const LogRecord& record) {
    std::lock_guard lock(mutex);
    if (record.level >= LogLevel::warning) warnings.push_back(record.message);
  });
  const auto [result, added] = run(selection.dispatch(LoadSelectionFromArgsAction{
      {loop.string(), (dir.path() / "a.txt").string(), (dir.path() / "folder").string()}}));
  LogRoot::removeSink(sink);
  EXPECT_TRUE(added);
  EXPECT_EQ(names(), (std::vector<std::string>{"b.txt", "a.txt"}))
      << "the paths after the loop are added too";
  std::lock_guard lock(mutex);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find(loop.string()), std::string::npos) << warnings[0];
  EXPECT_EQ(warnings[0].find("a.txt"), std::string::npos) << "only the path that could not be read";
}

TEST(ProgressThrottle, lets_a_value_through_only_after_the_interval) {
  FakeClock clock;
  ProgressThrottle throttle(clock, 100ms);
  EXPECT_FALSE(throttle.due());
  clock.advance(99ms);
  EXPECT_FALSE(throttle.due());
  clock.advance(1ms);
  EXPECT_TRUE(throttle.due());
  clock.advance(50ms);
  EXPECT_FALSE(throttle.due());
  clock.advance(60ms);
  EXPECT_TRUE(throttle.due());
}

}  // namespace
}  // namespace kestrow
