/*
 * Tests the file picker and its helpers by checking what they leave behind. In PickingTest, a
 * FilePicker is wired to a real SelectedSendingFilesNotifier, a FakePickDesktop that replays
 * queued dialog answers and a set clipboard, a FakeUiPort and a click recorder. Each pick runs the
 * io_context until the dispatched coroutine ends, and the assertions then read the selection's
 * items, the UI calls by kind and the recorded clicks. Separate tests cover option lists and label
 * texts, clipboard image names, app filtering and loading, the file info view, asset picker texts
 * and the composed PickingFeature. All tests share one LocaleSettings.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <deque>
#include <filesystem>

#include "core/composition/picking_feature.h"
#include "core/features/picking/app_picker.h"
#include "core/features/picking/asset_picker_texts.h"
#include "core/features/picking/file_info.h"
#include "core/features/picking/pick_file_action.h"
#include "core/net/send/selected_sending_files_notifier.h"
#include "core/runtime/resources.h"
#include "support/fake_ui_port.h"
#include "support/tab_recorder.h"
#include "support/temp_dir.h"

namespace kestrow {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using testing::TempDir;
using testing::writeFile;

// Function-local static, so the translation tables are loaded from the built resources once and
// shared by every test; a test that changes its locale has to set it back.
LocaleSettings& locales() {
  // The empty platform locale list leaves the locale to whatever setLocale is given.
  static LocaleSettings settings(LocaleSettings::loadTables(fs::path(builtResourcesDir()) / "i18n"),
                                 [] { return std::vector<PlatformLocale>{}; });
  return settings;
}

// Builds SharedBytes from a brace list so that the cases below can spell out leading bytes inline.
SharedBytes bytes(std::initializer_list<std::uint8_t> list) {
  return SharedBytes(std::vector<std::uint8_t>(list));
}

// Answers the pickers from queues, as a user would: the next dialog answer, the clipboard's content.
class FakePickDesktop final : public FileDialogService, public ClipboardReader {
 public:
  // Records each requested filter in call order, so a test can check which filter each picker
  // source asked for.
  void openFiles(Filter filter, std::function<void(FileDialogAnswer)> done) override {
    filters.push_back(filter);
    next(std::move(done));
  }
  void pickDirectory(std::function<void(FileDialogAnswer)> done) override { next(std::move(done)); }
  void read(std::function<void(ClipboardContent)> done) override { done(clipboard); }

  std::deque<FileDialogAnswer> answers;
  std::vector<Filter> filters;
  ClipboardContent clipboard;

 private:
  // Answers with the front of the queue, or with a default-constructed answer once the queue is
  // empty; the tests use that default as a cancelled dialog.
  void next(std::function<void(FileDialogAnswer)> done) {
    FileDialogAnswer answer;
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
    done(answer);
  }
};

class RecordingPickAnalytics final : public AnalyticsRecorder {
 public:
  // Only clicks are kept, as "page/name"; the other analytics calls are dropped.
  void click(const std::string& page, const std::string& name) override {
    clicks.push_back(page + "/" + name);
  }
  void addClick(const std::string&, const std::string&) override {}
  void pageShow(const std::string&) override {}
  void pageHide(const std::string&) override {}
  std::vector<std::string> clicks;
};

// The picker over a real selection, fake dialogs and a fake screen, run to the end of each pick.
class PickingTest : public ::testing::Test {
 protected:
  // restart is needed because run returned the last time it ran out of work; get rethrows anything
  // the pick coroutine threw, so such a failure fails the test.
  void pick(FilePickerOption option) {
    auto done = asio::co_spawn(context, picker.dispatch(PickFileAction{option}), asio::use_future);
    context.restart();
    context.run();
    done.get();
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& item : *selection.state()) out.push_back(item.name);
    return out;
  }
  // Collects only pasted or typed text items: those of text type with bytes and no path, so text
  // files chosen from disk are left out.
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& item : *selection.state())
      if (item.fileType == FileType::text && !item.path && item.bytes)
        out.emplace_back(item.bytes->vector().begin(), item.bytes->vector().end());
    return out;
  }

  // Declaration order matters: the context is built before the picker takes its executor, and the
  // selection is built before the picker that holds it.
  asio::io_context context;
  TempDir dir;
  testing::FakeUiPort ui;
  FakePickDesktop desktop;
  RecordingPickAnalytics analytics;
  FakeClock clock;
  SelectedSendingFilesNotifier selection{SelectedSendingFilesNotifier::standardHooks([] {})};
  FilePicker picker{FilePickerDeps{.executor = context.get_executor(),
                                   .ui = ui,
                                   .selection = selection,
                                   .fileDialogs = desktop,
                                   .clipboard = desktop,
                                   .analytics = analytics,
                                   .locales = locales(),
                                   .clock = clock}};
};

TEST(PickerOptions, this_build_offers_file_folder_and_history_and_each_label_has_a_text) {
  using O = FilePickerOption;
  // With no argument the list is this build's own; the two platform calls show the lists other
  // platforms get.
  EXPECT_EQ(getOptionsForPlatform(), (std::vector<O>{O::file, O::folder, O::record}));
  EXPECT_EQ(getOptionsForPlatform(PickerPlatform::iOS),
            (std::vector<O>{O::photo, O::video, O::file, O::record}));
  EXPECT_EQ(getOptionsForPlatform(PickerPlatform::android),
            (std::vector<O>{O::photo, O::video, O::file, O::app, O::folder, O::record}));
  EXPECT_EQ(toString(PickFileAction{O::clipboard}), "PickAction(option: FilePickerOption.clipboard)");
  // A misspelt key would show the key itself on the option tile.
  for (auto option : {O::file, O::folder, O::photo, O::video, O::text, O::app, O::clipboard, O::record}) {
    const std::string key(label(option));
    const std::string text(locales().translations(AppLocale::en)->text(key));
    EXPECT_FALSE(text.empty() || text == key) << toString(option);
  }
}

TEST(ClipboardImageName, date_time_and_the_type_the_bytes_begin_with) {
  // std::tm counts months from zero and years from 1900, so tm_mon 3 with tm_year 125 gives
  // "2025-04".
  std::tm at{};
  at.tm_year = 2025 - 1900;
  at.tm_mon = 3;
  at.tm_mday = 3;
  at.tm_hour = 9;
  at.tm_min = 5;
  struct Case {
    SharedBytes bytes;
    const char* name;
  };
  // The extension comes from the leading bytes; a lone 0xFF or unmatched bytes fall back to png,
  // as the last two cases expect.
  for (const auto& c : {Case{bytes({0xFF, 0xD8, 0x00}), "clipboard_2025-04-03_09-05.jpeg"},
                        Case{bytes({0x47, 0x49}), "clipboard_2025-04-03_09-05.gif"},
                        Case{bytes({0x42, 0x4D}), "clipboard_2025-04-03_09-05.bmp"},
                        Case{bytes({0xFF}), "clipboard_2025-04-03_09-05.png"},
                        Case{bytes({0x00, 0x01}), "clipboard_2025-04-03_09-05.png"}}) {
    EXPECT_EQ(clipboardImageName(c.bytes.span(), at), c.name);
  }
  // Hours, minutes and days are zero-padded to two digits, and December (tm_mon 11) gives "12".
  at.tm_hour = 23;
  at.tm_min = 59;
  at.tm_mon = 11;
  at.tm_mday = 31;
  EXPECT_EQ(clipboardImageName(bytes({0x89, 0x50}).span(), at), "clipboard_2025-12-31_23-59.png");
}

TEST_F(PickingTest, paste_takes_files_before_text_and_text_before_an_image) {
  writeFile(dir / "a.txt", "A");
  const auto image = bytes({0xFF, 0xD8, 0x01, 0x02});
  struct Case {
    const char* name;
    ClipboardContent content;
    std::vector<std::string> names;  // besides the text items
    std::vector<std::string> texts;
  };
  // The image is on the clipboard in every case, yet it is never added while files or any text,
  // even an empty one, are present.
  const std::vector<Case> cases = {
      {"files and text: the files", {{(dir / "a.txt").string()}, "some text", image}, {"a.txt"}, {}},
      {"text and image: the text", {{}, "some text", image}, {}, {"some text"}},
      {"present but empty text: an empty text item", {{}, "", image}, {}, {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty selection so that the items of earlier cases don't count.
    selection.dispatch(ClearSelectionAction{});
    desktop.clipboard = c.content;
    pick(FilePickerOption::clipboard);
    EXPECT_EQ(texts(), c.texts);
    std::vector<std::string> files;
    for (const auto& item : *selection.state())
      if (item.path) files.push_back(item.name);
    EXPECT_EQ(files, c.names);
  }
  // No case shows a toast or dialog, since each clipboard had something to add.
  EXPECT_TRUE(ui.calls.empty());
}

TEST_F(PickingTest, a_pasted_image_is_named_by_the_local_time_and_twice_gives_two_items) {
  const auto image = bytes({0xFF, 0xD8, 0x01, 0x02});
  // No files and no text, so the image is the only content left to take.
  desktop.clipboard = {{}, std::nullopt, image};
  pick(FilePickerOption::clipboard);
  pick(FilePickerOption::clipboard);

  // The expected name is built from the same clock, converted to local time, so the assertion
  // holds in any time zone.
  const std::time_t now = std::chrono::system_clock::to_time_t(clock.now());
  std::tm local{};
  localtime_r(&now, &local);
  const auto expected = clipboardImageName(image.span(), local);
  // Two equal names still give two items: pasting again does not replace the earlier item.
  EXPECT_EQ(names(), (std::vector<std::string>{expected, expected}));
  const auto& item = selection.state()->front();
  EXPECT_EQ(item.fileType, FileType::image);
  EXPECT_EQ(item.thumbnail, image) << "a pasted image is its own thumbnail";
}

TEST_F(PickingTest, an_empty_clipboard_says_so_and_changes_nothing) {
  // A default ClipboardContent has no files, no text and no image.
  pick(FilePickerOption::clipboard);
  EXPECT_TRUE(selection.state()->empty());
  EXPECT_EQ(ui.names("toast"), std::vector<std::string>{"No items in Clipboard."});
}

TEST_F(PickingTest, a_file_that_can_no_longer_be_read_shows_the_error_and_adds_nothing_of_that_pick) {
  writeFile(dir / "ok.txt", "fine");
  writeFile(dir / "locked.txt", "secret");
  ::chmod((dir / "locked.txt").c_str(), 0);
  struct Case {
    const char* name;
    std::string bad;
    bool applies;
  };
  // Root reads a file without permissions; the vanished file covers that run.
  for (const auto& c : {Case{"deleted after it was chosen", (dir / "gone.txt").string(), true},
                        Case{"no read permission", (dir / "locked.txt").string(), ::geteuid() != 0}}) {
    if (!c.applies) continue;
    SCOPED_TRACE(c.name);
    ui.calls.clear();
    // The readable file comes first in the answer, yet the whole pick is rejected, so the
    // selection stays empty.
    desktop.answers = {FileDialogAnswer{{(dir / "ok.txt").string(), c.bad}, std::nullopt}};
    pick(FilePickerOption::file);
    EXPECT_TRUE(selection.state()->empty());
    EXPECT_EQ(ui.names("dialog"), std::vector<std::string>{"NoSupportDialog"});

    ui.calls.clear();
    // A clipboard whose file is unreadable is rejected as well, even though it also has text.
    desktop.clipboard = {{c.bad}, "text", std::nullopt};
    pick(FilePickerOption::clipboard);
    EXPECT_TRUE(selection.state()->empty()) << "no fallback to the text either";
    EXPECT_EQ(ui.names("dialog"), std::vector<std::string>{"NoSupportDialog"});
  }
}

TEST_F(PickingTest, file_and_folder_dialogs_cancelled_failed_or_answered) {
  writeFile(dir / "a.txt", "A");
  writeFile(dir / "folder/b.txt", "B");
  writeFile(dir / "folder/sub/c.txt", "C");
  struct Case {
    const char* name;
    FilePickerOption option;
    FileDialogAnswer answer;
    std::vector<std::string> names;
    std::vector<std::string> dialogs;
  };
  using O = FilePickerOption;
  // A default answer is a plain cancel; a platform error coded "CANCELED" is also silent, while
  // any other error or a missing folder shows NoSupportDialog.
  const std::vector<Case> cases = {
      {"files cancelled", O::file, {}, {}, {}},
      {"files cancelled by the platform", O::file, {{}, PickerError{"CANCELED", ""}}, {}, {}},
      {"files failed", O::file, {{}, PickerError{"EIO", "broken"}}, {}, {"NoSupportDialog"}},
      {"files chosen", O::file, {{(dir / "a.txt").string()}, std::nullopt}, {"a.txt"}, {}},
      {"folder cancelled", O::folder, {}, {}, {}},
      {"folder cancelled by the platform", O::folder, {{}, PickerError{"CANCELED", ""}}, {}, {}},
      {"folder gone", O::folder, {{(dir / "gone").string()}, std::nullopt}, {}, {"NoSupportDialog"}},
      {"folder chosen", O::folder, {{(dir / "folder").string()}, std::nullopt}, {"b.txt", "c.txt"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    selection.dispatch(ClearSelectionAction{});
    ui.calls.clear();
    desktop.answers = {c.answer};
    pick(c.option);
    // Sorted because the folder walk gives no fixed order; the folder case expects files from
    // nested folders too.
    auto got = names();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.names);
    EXPECT_EQ(ui.names("dialog"), c.dialogs);
  }
}

TEST_F(PickingTest, each_source_opens_its_own_picker_after_its_analytics_click) {
  using O = FilePickerOption;
  using F = FileDialogService::Filter;
  // The file, photo and video sources go through openFiles; the filters they recorded are compared
  // below in the same order.
  pick(O::file);
  pick(O::photo);
  pick(O::video);
  EXPECT_EQ(desktop.filters, (std::vector<F>{F::any, F::images, F::videos}));
  // Record and app open pages of their own instead of a file dialog.
  pick(O::record);
  pick(O::app);
  EXPECT_EQ(ui.names("push"), (std::vector<std::string>{"/SelectRecordPage", "/ApkPickerPage"}));
  pick(O::text);
  pick(O::clipboard);
  // Seven picks but only five clicks: text and clipboard record none.
  EXPECT_EQ(analytics.clicks, (std::vector<std::string>{"发送_tab/文件", "发送_tab/图片", "发送_tab/视频",
                                                        "发送_tab/历史记录", "发送_tab/应用"}));
}

TEST_F(PickingTest, the_typed_text_is_added_as_it_is_and_a_cancel_adds_nothing) {
  // Queued answers for the three text dialogs: the text is kept verbatim with its spaces and
  // newline, an empty string is still added, and null is a cancel.
  ui.answers = {nlohmann::json(" two\nlines "), nlohmann::json(""), nlohmann::json(nullptr)};
  for (int i = 0; i < 3; ++i) pick(FilePickerOption::text);
  EXPECT_EQ(texts(), (std::vector<std::string>{" two\nlines ", ""}));
  ASSERT_EQ(ui.calls.size(), 3u);
  EXPECT_EQ(ui.calls[0].name, "MessageInputDialog");
  EXPECT_EQ(ui.calls[0].args, (nlohmann::json{{"initialText", ""}}));
}

InstalledApp app(std::string name, std::string package) {
  // Builds an app with no icon and an apk path made from the package name.
  return InstalledApp{std::move(name), std::move(package), std::nullopt, "/data/" + package + ".apk", {}};
}

TEST(AppPicker, the_query_is_trimmed_and_matches_names_in_any_case_or_package_names) {
  const std::vector<InstalledApp> apps = {app("zeta", "org.z"), app("Camera", "com.cam"),
                                          app("beta", "net.camel")};
  struct Case {
    const char* query;
    std::vector<std::string> names;
  };
  // Results are in byte order of name, so "Camera" sorts before "beta". " CAM " is trimmed and
  // matches names in any case, but not "net.camel", so package names are matched only as typed.
  // "cam" matches both.
  for (const auto& c : {Case{"", {"Camera", "beta", "zeta"}}, Case{"   ", {"Camera", "beta", "zeta"}},
                        Case{" CAM ", {"Camera"}}, Case{"cam", {"Camera", "beta"}}, Case{"org.", {"zeta"}},
                        Case{"nothing", {}}}) {
    std::vector<std::string> got;
    for (const auto& a : filterApps(apps, c.query)) got.push_back(a.name);
    EXPECT_EQ(got, c.names) << "'" << c.query << "'";
  }
}

class FailingApps final : public InstalledAppsProvider {
 public:
  // The unreachable co_return makes this a coroutine, so the exception comes out when the list is
  // awaited, not at the call.
  asio::awaitable<std::vector<InstalledApp>> list(bool, bool) override {
    throw std::runtime_error("no access");
    co_return std::vector<InstalledApp>{};
  }
};

TEST(AppPicker, this_build_lists_no_apps_and_a_failed_load_keeps_loading) {
  asio::io_context context;
  testing::FakeUiPort ui;
  SelectedSendingFilesNotifier selection{SelectedSendingFilesNotifier::standardHooks([] {})};
  auto run = [&context](asio::awaitable<void> task) {
    auto done = asio::co_spawn(context, std::move(task), asio::use_future);
    context.restart();
    context.run();
    done.get();
  };
  NoInstalledApps none;
  AppPickerVm desktop(context.get_executor(), none, selection, ui);
  // An unset apps list is the loading state.
  EXPECT_FALSE(desktop.state()->apps) << "loading until the list is there";
  run(desktop.load());
  EXPECT_EQ(desktop.state()->apps, std::vector<InstalledApp>{});

  FailingApps failing;
  AppPickerVm broken(context.get_executor(), failing, selection, ui);
  // The failed reload keeps apps unset, but the system apps flag is still switched on.
  run(broken.toggleSystemApps());
  EXPECT_FALSE(broken.state()->apps);
  EXPECT_TRUE(broken.state()->param.includeSystemApps);
}

TEST(FileInfo, a_file_shows_name_and_path_a_message_shows_its_text_under_the_table) {
  const auto& en = *locales().translations(AppLocale::en);
  ReceiveHistoryEntry file;
  file.fileName = "photo.jpg";
  file.path = "/home/u/photo.jpg";
  file.fileSize = 2048;
  file.senderAlias = "Calm Fig";
  using Rows = std::vector<std::pair<std::string, std::string>>;
  auto rows = [](const FileInfoView& view) {
    Rows out;
    for (const auto& r : view.rows) out.emplace_back(r.label, r.value);
    return out;
  };
  // The time text is passed in already formatted and is shown as it is.
  auto view = fileInfoView(file, en, "1/2/2025 10:30");
  // 2048 bytes are shown as "2.0 KB".
  EXPECT_EQ(rows(view), (Rows{{"File name:", "photo.jpg"},
                              {"Path:", "/home/u/photo.jpg"},
                              {"Size:", "2.0 KB"},
                              {"Sender:", "Calm Fig"},
                              {"Time:", "1/2/2025 10:30"}}));
  EXPECT_FALSE(view.messageText);

  file.savedToGallery = true;
  // The second row is the path row; a gallery save replaces the path with this text.
  EXPECT_EQ(fileInfoView(file, en, "").rows[1].value, "Saved in Photos");
  file.savedToGallery = false;
  file.path.reset();
  // With no path and no gallery save, the path row stays with an empty value.
  EXPECT_EQ(fileInfoView(file, en, "").rows[1].value, "");

  ReceiveHistoryEntry message = file;
  message.isMessage = true;
  message.fileName = "hello\nthere";
  // A message drops the name and path rows, and its text, newline included, goes to messageText
  // instead.
  view = fileInfoView(message, en, "t");
  EXPECT_EQ(rows(view), (Rows{{"Size:", "2.0 KB"}, {"Sender:", "Calm Fig"}, {"Time:", "t"}}));
  EXPECT_EQ(view.messageText, "hello\nthere");
}

TEST(AssetPickerTexts, every_request_has_a_text_and_follows_the_language) {
  TranslatedAssetPickerTextDelegate delegate(locales());
  // The locale is shared and static, so it is set here first and set back to English at the end.
  locales().setLocale(AppLocale::en);
  for (auto name : TranslatedAssetPickerTextDelegate::kTextNames) {
    EXPECT_FALSE(delegate.text(name).empty()) << name;
  }
  EXPECT_EQ(delegate.text("sActionSwitchPathLabel"), "change path");
  // An unknown name gives an empty text, not the name itself.
  EXPECT_EQ(delegate.text("notAText"), "");
  EXPECT_EQ(delegate.languageCode(), "en");
  locales().setLocale(AppLocale::zhCn);
  EXPECT_EQ(delegate.languageCode(), "zh");
  // Only checks that the Chinese table changes the text, without pinning a value.
  EXPECT_NE(delegate.text("confirm"), "Confirm");
  locales().setLocale(AppLocale::en);
}

TEST(PickingFeature, the_paste_shortcut_picks_from_the_attached_clipboard_then_shows_the_send_tab) {
  asio::io_context context;
  testing::FakeUiPort ui;
  testing::TabRecorder tabs;
  NullAnalytics analytics;
  SelectedSendingFilesNotifier selection{SelectedSendingFilesNotifier::standardHooks([] {})};
  PickingFeature picking({.executor = context.get_executor(),
                          .ui = ui,
                          .tabs = tabs,
                          .selection = selection,
                          .analytics = analytics,
                          .locales = locales()});
  auto settle = [&context] {
    context.restart();
    context.run();
  };
  // Before the desktop is attached: nothing to read, and no file dialog to open.
  picking.paste();
  picking.pick(FilePickerOption::file);
  settle();
  EXPECT_EQ(ui.names("toast"), std::vector<std::string>{"No items in Clipboard."});
  EXPECT_EQ(ui.names("dialog"), std::vector<std::string>{"NoSupportDialog"});
  // Only one send tab show comes from these two calls, which the test name ties to the paste.
  EXPECT_EQ(tabs.shown, std::vector<HomeTab>{HomeTab::send});

  FakePickDesktop desktop;
  desktop.clipboard.text = "pasted";
  // The same object serves as both file dialogs and clipboard reader.
  picking.attachDesktop(desktop, desktop);
  picking.paste();
  settle();
  ASSERT_EQ(selection.state()->size(), 1u);
  EXPECT_EQ(selection.state()->front().fileType, FileType::text);
  // The second paste adds its text and shows the send tab again.
  EXPECT_EQ(tabs.shown.size(), 2u);
}

}  // namespace
}  // namespace kestrow
