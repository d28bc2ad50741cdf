/*
 * Tests the send tab's pure rules and its flow. Free functions are checked in tables: merging
 * peers, shortening names, icons, the selection grid and labels. SendTabFlowTest drives a
 * SendTabFlow over a shared Notifier<SendTabState>, a FakeServices that records each request and
 * can hold sessions open on a timer, a FakePick and a FakeUiPort whose queued answers play the
 * dialogs. Changing the selection or the devices bumps the state's generation, which the flow uses
 * to tell a repeated tap from a new one. FavoriteFormTest runs FavoriteEditForm::confirm against
 * the same FakeServices.
 */
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <functional>
#include <string>
#include <vector>

#include "core/features/send/favorite_edit_form.h"
#include "core/features/send/send_tab_flow.h"
#include "core/features/send/send_tab_rules.h"
#include "support/fake_ui_port.h"

namespace kestrow {
namespace {

// Builds a peer whose fingerprint joins id and ip, so two addresses of one id still get different
// fingerprints.
Device peer(std::string id, std::string alias, std::string ip, std::int64_t scanTime = 0,
            std::optional<std::string> model = std::nullopt) {
  Device d;
  d.id = std::move(id);
  d.alias = std::move(alias);
  d.ip = std::move(ip);
  d.port = 7826;
  d.https = true;
  d.fingerprint = "FP-" + d.id + d.ip;
  d.deviceModel = std::move(model);
  d.scanTime = scanTime;
  return d;
}

CrossFile file(std::string name, std::int64_t size) {
  CrossFile f;
  f.name = name;
  f.path = "/tmp/" + name;
  f.size = size;
  return f;
}

// Joins alias and ip so that a peer seen at two addresses shows up as two strings.
std::vector<std::string> names(const std::vector<Device>& devices) {
  std::vector<std::string> out;
  for (const auto& d : devices) out.push_back(d.alias + "@" + d.ip);
  return out;
}

TEST(SendTabDevices, one_tile_per_peer_newest_announcement_first) {
  struct Case {
    const char* name;
    std::vector<Device> found;
    std::vector<std::string> tiles;
  };
  // Tiles come newest scan first: in the second case Fig (scan 100) comes before Oak (scan 50).
  const std::vector<Case> cases = {
      {"same id and alias on two addresses: the newer one",
       {peer("a", "Fig", "10.0.0.1", 100), peer("a", "Fig", "10.0.0.2", 200)},
       {"Fig@10.0.0.2"}},
      {"same id, other alias: two peers",
       {peer("a", "Fig", "10.0.0.1", 100), peer("a", "Oak", "10.0.0.2", 50)},
       {"Fig@10.0.0.1", "Oak@10.0.0.2"}},
      {"no id: alias, model and address tell them apart",
       {peer("", "Fig", "10.0.0.1", 1, "Mac"), peer("", "Fig", "10.0.0.2", 2, "Mac")},
       {"Fig@10.0.0.2", "Fig@10.0.0.1"}},
      {"no id and no model at one address: one tile",
       {peer("", "Fig", "10.0.0.1", 1), peer("", "Fig", "10.0.0.1", 5)},
       {"Fig@10.0.0.1"}},
  };
  for (const auto& c : cases) EXPECT_EQ(names(uniqueDevices(c.found)), c.tiles) << c.name;
}

TEST(SendTabDevices, names_longer_than_six_code_units_are_cut) {
  struct Case {
    std::string name;
    std::string shown;
  };
  // Lengths count UTF-16 code units, and names over six units keep six and gain "...".
  const std::vector<Case> cases = {
      {"Laptop", "Laptop"},
      {"Laptops", "Laptop..."},
      {"Calm Fig 42", "Calm F..."},
      {"小米手机很好用", "小米手机很好..."},
      // A character outside the BMP counts as two units and is never split.
      {"ab\xF0\x9F\x98\x80"
       "cd",
       "ab\xF0\x9F\x98\x80"
       "cd"},
      {"abcde\xF0\x9F\x98\x80", "abcde..."},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(shortDeviceName(c.name), c.shown) << c.name;
}

TEST(SendTabDevices, a_peer_that_scanned_the_code_shows_the_scanned_icon) {
  Device phone = peer("a", "Fig", "10.0.0.1");
  phone.deviceType = DeviceType::mobile;
  EXPECT_EQ(deviceTileIcon(phone), "ic_type_phone_big");
  // Any nonzero scanTime switches a phone to the scanned icon.
  phone.scanTime = 1;
  EXPECT_EQ(deviceTileIcon(phone), "ic_scanned_phone");
  Device server = peer("b", "Box", "10.0.0.2", 1);
  server.deviceType = DeviceType::server;
  // A server gets the PC icon even with a scan time set.
  EXPECT_EQ(deviceTileIcon(server), "ic_type_pc_big");
}

TEST(SendTabSelection, the_panel_shows_five_items_at_most_and_an_all_cell_from_six_on) {
  struct Case {
    std::size_t items;
    std::vector<int> cells;  // item index per cell, -1 for "all"
    int height;
    double aspect;
    bool scrolls;
    int dividers;
  };
  // Six or more items show the first five and an "all" cell (-1); 20 items give the same grid as
  // 6.
  const std::vector<Case> cases = {
      {1, {0}, 45, 2.8, false, 0},
      {3, {0, 1, 2}, 100, 5, true, 3},
      {5, {0, 1, 2, 3, 4}, 140, 5.3, true, 4},
      {6, {0, 1, 2, 3, 4, -1}, 140, 5.3, true, 4},
      {20, {0, 1, 2, 3, 4, -1}, 140, 5.3, true, 4},
  };
  for (const auto& c : cases) {
    const auto grid = selectionGrid(c.items);
    std::vector<int> cells;
    int dividers = 0;
    for (const auto& cell : grid.cells) {
      cells.push_back(cell.item);
      dividers += cell.divider ? 1 : 0;
    }
    EXPECT_EQ(cells, c.cells) << c.items;
    EXPECT_EQ(grid.height, c.height) << c.items;
    EXPECT_DOUBLE_EQ(grid.aspectRatio, c.aspect) << c.items;
    EXPECT_EQ(grid.scrolls, c.scrolls) << c.items;
    EXPECT_EQ(dividers, c.dividers) << c.items;
  }
  std::vector<CrossFile> twenty;
  for (int i = 0; i < 20; ++i) twenty.push_back(file("f" + std::to_string(i), 1000 + i));
  // 1000 times 20, plus 0 + 1 + ... + 19 = 190.
  EXPECT_EQ(totalSize(twenty), 20 * 1000 + 190);
}

TEST(SendTabSelection, a_text_item_is_named_by_its_text_on_one_line) {
  CrossFile text;
  text.name = "x.txt";
  text.fileType = FileType::text;
  text.bytes = SharedBytes::fromText("first line\nsecond\r\nthird");
  // Both "\n" and "\r\n" become one space, and the text is quoted.
  EXPECT_EQ(selectionItemLabel(text), "\"first line second third\"");
  EXPECT_EQ(selectionItemLabel(file("photo.jpg", 3)), "photo.jpg");
}

// The services the tab drives, recording what it asked; a session stays open until released.
struct FakeServices final : SendTabServices {
  boost::asio::io_context& io;
  explicit FakeServices(boost::asio::io_context& context) : io(context) {}

  bool online = true;
  bool holdSessions = false;
  std::optional<Device> probeAnswer;
  std::vector<std::string> calls;
  // Every started session as the files and the device it was given, whether or not it is still
  // held.
  std::vector<std::pair<std::vector<CrossFile>, Device>> sessions;
  std::vector<std::shared_ptr<boost::asio::steady_timer>> running;
  std::vector<FavoriteDevice> added, updated;

  boost::asio::awaitable<bool> heartbeat(Device device) override {
    calls.push_back("heartbeat " + device.ip);
    co_return online;
  }
  boost::asio::awaitable<void> startSession(std::shared_ptr<const std::vector<CrossFile>> files,
                                            Device device) override {
    sessions.emplace_back(*files, std::move(device));
    if (!holdSessions) co_return;
    auto timer = std::make_shared<boost::asio::steady_timer>(io, std::chrono::hours(1));
    running.push_back(timer);
    boost::system::error_code ec;
    auto wait = timer->async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, ec));
    co_await std::move(wait);
  }
  void setSendMode(SendMode mode) override { calls.push_back("mode " + std::string(toString(mode))); }
  void clearAllSessions() override { calls.push_back("clearAllSessions"); }
  void openWebShare(const std::vector<CrossFile>& s) override {
    calls.push_back("webShare " + std::to_string(s.size()));
  }
  boost::asio::awaitable<void> smartScan() override {
    calls.push_back("smartScan");
    co_return;
  }
  void rescanFrom(const std::string& ip, const std::vector<Device>& known) override {
    calls.push_back("rescan " + ip + " " + std::to_string(known.size()));
  }
  void rereadAddresses() override { calls.push_back("reread"); }
  void offerToChats(const std::vector<Device>& devices) override {
    calls.push_back("chats " + ::testing::PrintToString(names(devices)));
  }
  boost::asio::awaitable<std::optional<Device>> probe(bool https, std::string ip,
                                                      std::int64_t port) override {
    calls.push_back(std::string("probe ") + (https ? "https " : "http ") + ip + ":" + std::to_string(port));
    co_return probeAnswer;
  }
  void addFavorite(FavoriteDevice f) override { added.push_back(std::move(f)); }
  void updateFavorite(FavoriteDevice f) override { updated.push_back(std::move(f)); }
  void removeFavorite(const std::string& fp) override { calls.push_back("removeFavorite " + fp); }
  std::int64_t ownPort() override { return 7826; }
  bool ownHttps() override { return false; }
  void removeSelected(std::size_t i) override { calls.push_back("remove " + std::to_string(i)); }
  void clearSelection() override { calls.push_back("clear"); }
  // Returns the key with a prefix, so tests can tell which text was asked for.
  std::string text(const std::string& key) override { return "text:" + key; }
};

struct FakePick final : SendTabPickPort {
  std::vector<std::string> calls;
  void pick(PickSource s) override { calls.push_back("pick " + std::to_string(static_cast<int>(s))); }
  void editText(std::size_t i) override { calls.push_back("edit " + std::to_string(i)); }
  void showFileInfo(std::size_t i) override { calls.push_back("info " + std::to_string(i)); }
};

class SendTabFlowTest : public ::testing::Test {
 protected:
  // Each change bumps generation, as a real state change would, which the flow reads to release a
  // pending tap.
  void setSelection(std::vector<CrossFile> files) {
    state.update([&](SendTabState& s) {
      s.selection = std::make_shared<const std::vector<CrossFile>>(std::move(files));
      ++s.generation;
    });
  }
  void setDevices(std::vector<Device> devices) {
    state.update([&](SendTabState& s) {
      s.devices.clear();
      // Devices are keyed by ip, so a second device at the same ip replaces the first.
      for (const auto& device : devices) s.devices.insertOrAssign(device.ip, device);
      ++s.generation;
    });
  }
  // poll runs only ready work, so a held session stays suspended and the test goes on while it
  // runs.
  void run(boost::asio::awaitable<void> task) {
    boost::asio::co_spawn(io, std::move(task), boost::asio::detached);
    io.restart();
    io.poll();
  }
  std::vector<std::string> dialogs() const { return ui.names("dialog"); }

  boost::asio::io_context io;
  testing::FakeUiPort ui;
  FakeServices services{io};
  FakePick pick;
  Notifier<SendTabState> state;
  SendTabFlow flow{ui, services, pick, state};
};

TEST_F(SendTabFlowTest, a_tap_sends_the_selection_only_when_there_is_one_and_the_peer_answers) {
  struct Case {
    const char* name;
    bool files;
    bool online;
    Device device;
    bool checkFirst;
    std::vector<std::string> dialogs;
    std::vector<std::string> toasts;
    std::size_t sessions;
  };
  const Device found = peer("a", "Fig", "10.0.0.1");
  const Device scanned = peer("b", "Oak", "10.0.0.2", 1700000000000);
  // checkFirst false stands for a paired peer: it skips the heartbeat and, with an empty
  // selection, also skips the no-files dialog.
  const std::vector<Case> cases = {
      {"empty selection, found device", false, true, found, true, {"NoFilesDialog"}, {}, 0},
      {"empty selection, peer that scanned the code", false, true, scanned, false, {}, {}, 0},
      {"empty selection, scanned peer tapped on its tile",
       false,
       true,
       scanned,
       true,
       {"NoFilesDialog"},
       {},
       0},
      {"peer does not answer its heartbeat", true, false, found, true, {}, {"text:connection.error"}, 0},
      {"peer answers", true, true, found, true, {}, {}, 1},
      {"paired peer is sent to without a check", true, false, scanned, false, {}, {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui.calls.clear();
    services.sessions.clear();
    services.online = c.online;
    setSelection(c.files ? std::vector<CrossFile>{file("a.jpg", 10)} : std::vector<CrossFile>{});
    run(flow.onDeviceTap(c.device, c.checkFirst));
    EXPECT_EQ(dialogs(), c.dialogs);
    EXPECT_EQ(ui.names("toast"), c.toasts);
    ASSERT_EQ(services.sessions.size(), c.sessions);
    if (c.sessions) {
      EXPECT_EQ(services.sessions[0].second, c.device);
      EXPECT_EQ(services.sessions[0].first.size(), 1u);
    }
    // Once a tap has been handled, even by refusing it, the tap mark is clear.
    EXPECT_FALSE(flow.tapMark()) << "a handled tap leaves the tab free";
  }
}

TEST_F(SendTabFlowTest, a_second_tap_during_a_session_does_nothing_until_the_tab_state_changes) {
  services.holdSessions = true;
  setSelection({file("a.jpg", 10)});
  const Device a = peer("a", "Fig", "10.0.0.1");
  run(flow.onDeviceTap(a, true));
  // The first session is still held, so the tap mark is set and this second tap does nothing.
  run(flow.onDeviceTap(a, true));
  EXPECT_EQ(services.sessions.size(), 1u) << "the first session still runs";

  // A new state generation clears the way for one more tap, even while a session runs.
  setDevices({a});  // new scan results: a new tab state
  run(flow.onDeviceTap(a, true));
  EXPECT_EQ(services.sessions.size(), 2u);

  // Cancelling the timers ends the held sessions; the flow clears its mark when its session ends.
  for (auto& t : services.running) t->cancel();
  io.restart();
  io.poll();
  EXPECT_FALSE(flow.tapMark());
  run(flow.onDeviceTap(a, true));
  EXPECT_EQ(services.sessions.size(), 3u);
}

TEST_F(SendTabFlowTest, only_a_device_that_was_found_is_sent_to_from_a_tile) {
  setSelection({file("a.jpg", 10)});
  const Device a = peer("a", "Fig", "10.0.0.1");
  setDevices({a});
  Device forged = a;
  forged.ip = "10.9.9.9";
  // The tile is looked up by ip among the found devices; an ip that was never found sends nothing.
  run(flow.tapTile(forged));
  EXPECT_TRUE(services.sessions.empty());
  Device stale = a;
  stale.alias = "shown before a rename";
  // Same ip with a changed alias still matches, and the session gets the stored device.
  run(flow.tapTile(stale));
  ASSERT_EQ(services.sessions.size(), 1u);
  EXPECT_EQ(services.sessions[0].second.alias, "Fig") << "the device as found, not as the view had it";
}

TEST_F(SendTabFlowTest, send_modes_store_the_mode_and_link_opens_the_web_share) {
  struct Case {
    SendMode mode;
    std::vector<std::string> calls;
  };
  setSelection({file("a.jpg", 10), file("b.jpg", 5)});
  // Single mode also clears all sessions; link opens the web share with both selected items and
  // stores no mode.
  const std::vector<Case> cases = {
      {SendMode::multiple, {"mode SendMode.multiple"}},
      {SendMode::single, {"mode SendMode.single", "clearAllSessions"}},
      {SendMode::link, {"webShare 2"}},
  };
  for (const auto& c : cases) {
    services.calls.clear();
    run(flow.onTapSendMode(c.mode));
    EXPECT_EQ(services.calls, c.calls);
  }
}

TEST_F(SendTabFlowTest, the_favourite_toggle_adds_or_removes_only_on_a_yes) {
  const Device a = peer("a", "Fig", "10.0.0.1");
  run(flow.onFavouriteToggle(a));
  // Not yet a favourite, so the toggle opens the edit dialog with the device in its args.
  ASSERT_EQ(dialogs(), std::vector<std::string>{"FavoriteEditDialog"});
  EXPECT_EQ(ui.calls[0].args["device"]["ip"], "10.0.0.1");

  state.update([&](SendTabState& s) {
    s.favourites = {FavoriteDevice{"id", a.fingerprint, a.ip, a.port, "Fig", false}};
  });
  // Now a favourite, each toggle opens the delete dialog, and only a true answer removes it: null
  // and false leave it.
  for (const nlohmann::json& answer : {nlohmann::json(), nlohmann::json(false), nlohmann::json(true)}) {
    services.calls.clear();
    ui.answers = {answer};
    run(flow.onFavouriteToggle(a));
    EXPECT_EQ(ui.calls.back().name, "FavoriteDeleteDialog");
    EXPECT_EQ(services.calls.size(), answer == true ? 1u : 0u) << answer.dump();
  }
  EXPECT_EQ(services.calls, std::vector<std::string>{"removeFavorite " + a.fingerprint});
}

TEST_F(SendTabFlowTest, the_first_build_scans_only_when_no_device_is_known) {
  run(flow.init());
  // No known device, so init starts a scan.
  EXPECT_EQ(services.calls, std::vector<std::string>{"smartScan"});
  services.calls.clear();
  setDevices({peer("a", "Fig", "10.0.0.1")});
  run(flow.init());
  EXPECT_TRUE(services.calls.empty());
}

// The send tab is built once; its first scan's subnet fallback runs only while the tab shows. Coming
// back to the tab with no device known must scan again.
TEST_F(SendTabFlowTest, coming_to_the_tab_with_no_device_known_scans_and_with_one_known_does_not) {
  run(flow.init());
  run(flow.shown());
  // Init and shown each scan while no device is known.
  EXPECT_EQ(services.calls, (std::vector<std::string>{"smartScan", "smartScan"}));
  services.calls.clear();
  setDevices({peer("a", "Fig", "10.0.0.1")});
  run(flow.shown());
  EXPECT_TRUE(services.calls.empty());
}

// The chats get every device the tab knew, newest scan first, the two announcements of one peer
// included: the chat list makes one chat of them itself.
TEST_F(SendTabFlowTest, the_scan_button_rescans_from_the_address_or_reads_the_addresses_again) {
  setDevices({peer("a", "Fig", "10.0.0.1", 5), peer("b", "Oak", "10.0.0.2", 9), peer("c", "Elm", "10.0.0.3"),
              peer("b", "Oak", "10.0.0.4", 7)});
  // A nonempty ip rescans from that address with all 4 known devices and offers them to the chats;
  // the empty ip only rereads addresses and leaves currentIp as it was.
  flow.selectIp("192.168.1.5");
  flow.selectIp("");
  const auto chats = ::testing::PrintToString(
      std::vector<std::string>{"Oak@10.0.0.2", "Oak@10.0.0.4", "Fig@10.0.0.1", "Elm@10.0.0.3"});
  EXPECT_EQ(services.calls, (std::vector<std::string>{"rescan 192.168.1.5 4", "chats " + chats, "reread"}));
  EXPECT_EQ(state.state()->currentIp, "192.168.1.5");
}

TEST_F(SendTabFlowTest, selection_edits_happen_only_after_a_yes) {
  setSelection({file("a.jpg", 10), file("b.jpg", 5)});
  struct Case {
    const char* name;
    std::function<boost::asio::awaitable<void>()> act;
    nlohmann::json answer;
    std::vector<std::string> calls;
    std::vector<std::string> closed;
  };
  // The fake removeSelected only records the call, so the selection keeps two items across cases
  // and removeFromList(0) is never the last.
  const std::vector<Case> cases = {
      {"remove, dismissed", [&] { return flow.removeItem(1); }, nullptr, {}, {}},
      {"remove, yes", [&] { return flow.removeItem(1); }, true, {"remove 1"}, {}},
      {"remove from the list, not the last", [&] { return flow.removeFromList(0); }, true, {"remove 0"}, {}},
      {"clear, no",
       [&]() -> boost::asio::awaitable<void> {
         auto c = flow.clearSelection(true);
         co_await std::move(c);
       },
       false,
       {},
       {}},
      {"clear from the list, yes",
       [&]() -> boost::asio::awaitable<void> {
         auto c = flow.clearSelection(true);
         co_await std::move(c);
       },
       true,
       {"clear"},
       {"/SelectedFilesPage"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    services.calls.clear();
    ui.calls.clear();
    ui.answers = {c.answer};
    run(c.act());
    EXPECT_EQ(services.calls, c.calls);
    EXPECT_EQ(ui.names("close"), c.closed);
    // Only the clear cases open their confirm dialog with deleteAll true; the check looks for a
    // "clear" prefix in the case name.
    EXPECT_EQ(ui.calls.at(0).args["deleteAll"], std::string(c.name).rfind("clear", 0) == 0);
  }
  // With a single item, removing it from the list closes the list page.
  setSelection({file("a.jpg", 10)});
  ui.calls.clear();
  ui.answers = {true};
  run(flow.removeFromList(0));
  EXPECT_EQ(ui.names("close"), std::vector<std::string>{"/SelectedFilesPage"})
      << "the last item closes the list";
}

TEST_F(SendTabFlowTest, the_add_button_picks_from_the_source_chosen) {
  // A null answer and 7 pick nothing; only 1 reaches the pick port.
  for (const nlohmann::json& answer : {nlohmann::json(), nlohmann::json(1), nlohmann::json(7)}) {
    ui.answers = {answer};
    flow.add();
  }
  EXPECT_EQ(ui.names("dialog"), std::vector<std::string>(3, "AddFileDialog"));
  EXPECT_EQ(pick.calls, std::vector<std::string>{"pick 1"});
}

TEST_F(SendTabFlowTest, a_pairing_closes_its_page) {
  flow.onEvent({events::closeQrDialog, {}});
  flow.onEvent({events::closeCodeSendPage, {}});
  flow.onEvent({events::closeTransferPage, {}});
  // A closed transfer page has no page to close here, so only two closes are recorded.
  EXPECT_EQ(ui.names("close"), (std::vector<std::string>{"/SendQrCodePage", "/SendPasswordCodePage"}));
}

class FavoriteFormTest : public ::testing::Test {
 protected:
  // If confirm has not finished by the time poll returns, value() throws and the test fails
  // instead of reading a missing outcome.
  FavoriteEditForm::Outcome confirm(FavoriteEditForm& form, FavoriteEditForm::Fields fields) {
    std::optional<FavoriteEditForm::Outcome> out;
    boost::asio::co_spawn(
        io,
        [&]() -> boost::asio::awaitable<void> {
          auto c = form.confirm(fields);
          out = co_await std::move(c);
        },
        boost::asio::detached);
    io.restart();
    io.poll();
    return out.value();
  }
  boost::asio::io_context io;
  FakeServices services{io};
};

TEST_F(FavoriteFormTest, adding_probes_the_address_and_stores_the_answering_device) {
  using O = FavoriteEditForm::Outcome;
  Device answering = peer("z", "Answer", "10.0.0.7");
  struct Case {
    const char* name;
    std::optional<Device> answer;
    FavoriteEditForm::Fields fields;
    O outcome;
    std::string storedAlias;
  };
  // A blank or empty name takes the answering device's alias, and a typed name is trimmed. A port
  // that isn't a number or an empty address is ignored; no answer to the probe gives failed.
  const std::vector<Case> cases = {
      {"empty name takes the device's alias", answering, {"  ", "10.0.0.7", "7826"}, O::stored, "Answer"},
      {"a typed name is kept, trimmed", answering, {" Desk ", "10.0.0.7", "7826"}, O::stored, "Desk"},
      {"nothing answers", std::nullopt, {"", "10.0.0.7", "7826"}, O::failed, ""},
      {"port is not a number", answering, {"", "10.0.0.7", "78x"}, O::ignored, ""},
      {"empty address", answering, {"", "", "7826"}, O::ignored, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    services.added.clear();
    services.probeAnswer = c.answer;
    FavoriteEditForm form(services, std::nullopt, std::nullopt);
    EXPECT_EQ(confirm(form, c.fields), c.outcome);
    if (c.outcome == O::stored) {
      ASSERT_EQ(services.added.size(), 1u);
      EXPECT_EQ(services.added[0].alias, c.storedAlias);
      EXPECT_EQ(services.added[0].fingerprint, answering.fingerprint);
      // Stored without a custom alias flag, even when the name was typed.
      EXPECT_FALSE(services.added[0].customAlias);
      EXPECT_FALSE(services.added[0].id.empty());
    } else {
      EXPECT_TRUE(services.added.empty());
    }
  }
}

TEST_F(FavoriteFormTest, a_found_device_is_probed_with_its_own_scheme_a_typed_address_with_ours) {
  services.probeAnswer = std::nullopt;
  Device found = peer("a", "Fig", "10.0.0.1");
  found.https = true;
  found.port = 9000;
  // Started from a found device, the fields are filled from it and the probe uses that device's
  // scheme and port.
  FavoriteEditForm fromDevice(services, std::nullopt, found);
  const auto fields = fromDevice.initialFields();
  EXPECT_EQ(fields.ip, "10.0.0.1");
  EXPECT_EQ(fields.name, "Fig");
  EXPECT_EQ(fields.port, "9000");
  confirm(fromDevice, fields);
  FavoriteEditForm typed(services, std::nullopt, std::nullopt);
  // A typed address starts with our own port and is probed with our own scheme, here http.
  EXPECT_EQ(typed.initialFields().port, "7826");
  confirm(typed, {"", "10.0.0.2", "7826"});
  EXPECT_EQ(services.calls,
            (std::vector<std::string>{"probe https 10.0.0.1:9000", "probe http 10.0.0.2:7826"}));
}

TEST_F(FavoriteFormTest, editing_marks_a_custom_name_and_never_probes) {
  struct Case {
    const char* name;
    bool custom;
    std::string typed;
    std::optional<bool> storedCustom;  // none: nothing stored
  };
  // A changed name marks the alias custom, an unchanged name keeps the flag as it was, and a blank
  // name stores nothing.
  const std::vector<Case> cases = {
      {"renamed", false, "Desk", true},
      {"same name", false, "Fig", false},
      {"custom stays custom", true, "Fig", true},
      {"emptied name", false, "   ", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    services.updated.clear();
    services.calls.clear();
    FavoriteDevice stored{"id1", "FP", "10.0.0.1", 7826, "Fig", c.custom};
    FavoriteEditForm form(services, stored, std::nullopt);
    confirm(form, {c.typed, "10.0.0.9", "8000"});
    // Editing never probes, even though the address and port changed.
    EXPECT_TRUE(services.calls.empty());
    if (!c.storedCustom) {
      EXPECT_TRUE(services.updated.empty());
      continue;
    }
    ASSERT_EQ(services.updated.size(), 1u);
    EXPECT_EQ(services.updated[0].customAlias, *c.storedCustom);
    EXPECT_EQ(services.updated[0].id, "id1");
    EXPECT_EQ(services.updated[0].ip, "10.0.0.9");
    // The port text "8000" is stored as a number, along with the new ip and the same id.
    EXPECT_EQ(services.updated[0].port, 8000);
  }
}

}  // namespace
}  // namespace kestrow
