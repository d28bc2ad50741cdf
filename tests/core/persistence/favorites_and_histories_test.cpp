/*
 * Tests the receive and send history services, the persisted list base they share, and the
 * favourites service, over a persistence fixture whose portable file starts empty in every test.
 * Each service is built on the persistence service, changes its list only through dispatched
 * actions, and writes the new list to the store; stored() reads that list back from the portable
 * file's JSON, which shows what reached disk. A restart is modelled by building a second service
 * over fx.start(). The last tests cover finding a favourite by fingerprint and the favourite's
 * JSON form.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/persistence/favorites_service.h"
#include "core/persistence/receive_history_service.h"
#include "core/persistence/send_history_service.h"
#include "support/persistence_fixture.h"

namespace kestrow {
namespace {

using testing::readFile;
using testing::writeFile;
using Json = nlohmann::ordered_json;

// Every field is fixed except the id, which also names the file and its path; isMessage marks a
// received text, which the receive history shows but never writes.
AddHistoryEntryAction received(const std::string& id, bool isMessage = false) {
  return AddHistoryEntryAction{id,          id + ".txt", FileType::text,
                               "/in/" + id, false,       isMessage,
                               5,           "Peer",      DateTime::utc(2024, 5, 6, 7, 8, 9)};
}

// The send counterpart of received(): an image entry whose name and path are built from the id.
AddSendHistoryEntryAction sent(const std::string& id) {
  return AddSendHistoryEntryAction{
      id, id + ".jpg", FileType::image, "/out/" + id, 7, "Them", DateTime::utc(2024, 5, 6, 7, 8, 9)};
}

std::vector<std::string> ids(const std::vector<ReceiveHistoryEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.id);
  return out;
}

class HistoriesTest : public ::testing::Test {
 protected:
  // An empty portable file makes the store portable, so stored() can read what every service
  // writes from that one file.
  HistoriesTest() {
    writeFile(fx.portableFile(), "");
    persistence = fx.start();
  }
  // A key that was never written reads as an empty array, so an unwritten list and an emptied one
  // compare alike.
  Json stored(const char* key) const {
    auto json = Json::parse(readFile(fx.portableFile()));
    return json.contains(key) ? json[key] : Json::array();
  }

  testing::PersistenceFixture fx;
  std::shared_ptr<PersistenceService> persistence;
};

// The list already holds 999 entries, old0 first and old998 last; one more add keeps the size at
// 999 by dropping old998 from the back, which leaves old997 last and new first.
TEST_F(HistoriesTest, the_thousandth_entry_pushes_the_oldest_out) {
  std::vector<ReceiveHistoryEntry> full;
  for (int i = 0; i < 999; ++i) {
    full.push_back(ReceiveHistoryEntry{"old" + std::to_string(i), "f", FileType::other, std::nullopt, false,
                                       false, 1, "P", DateTime::utc(2024, 1, 1)});
  }
  // Both histories hold the same entry type, so one list seeds both of them.
  persistence->setReceiveHistory(full);
  persistence->setSendHistory(full);
  ReceiveHistoryService receive(persistence);
  SendHistoryService send(persistence);

  receive.dispatch(received("new"));
  send.dispatch(sent("new"));
  // Both services must behave alike, so one loop checks each state.
  for (const auto* history : {&*receive.state(), &*send.state()}) {
    ASSERT_EQ(history->size(), 999u);
    EXPECT_EQ(history->front().id, "new");
    EXPECT_EQ(history->back().id, "old997");
  }
  EXPECT_EQ(stored("kestrow.ls_receive_history").size(), 999u);
  EXPECT_EQ(stored("kestrow.ls_send_history").size(), 999u);
}

TEST_F(HistoriesTest, with_saving_to_history_off_only_the_send_history_grows) {
  // This flag stops only receive adds; the send add still lands, with isMessage and savedToGallery
  // both false.
  persistence->preferences()->setBool("ls_save_to_history", false);
  ReceiveHistoryService receive(persistence);
  SendHistoryService send(persistence);
  receive.dispatch(received("r"));
  send.dispatch(sent("s"));
  EXPECT_TRUE(receive.state()->empty());
  EXPECT_EQ(ids(*send.state()), std::vector<std::string>{"s"});
  EXPECT_FALSE(send.state()->front().isMessage);
  EXPECT_FALSE(send.state()->front().savedToGallery);
}

// The text goes into state ahead of the file, but only the file is written, so the store holds one
// entry.
TEST_F(HistoriesTest, a_received_text_shows_until_the_next_start_but_is_never_stored) {
  ReceiveHistoryService receive(persistence);
  receive.dispatch(received("file"));
  receive.dispatch(received("text", /*isMessage=*/true));
  EXPECT_EQ(ids(*receive.state()), (std::vector<std::string>{"text", "file"}));
  EXPECT_EQ(stored("kestrow.ls_receive_history").size(), 1u);

  // A new persistence service reads only the stored file entry, which equals the file entry of the
  // first run.
  ReceiveHistoryService afterRestart(fx.start());
  EXPECT_EQ(ids(*afterRestart.state()), std::vector<std::string>{"file"});
  EXPECT_EQ(afterRestart.state()->front(), receive.state()->back());
}

TEST_F(HistoriesTest, removing_one_or_all_entries_is_stored) {
  ReceiveHistoryService receive(persistence);
  // The list is newest first, so it holds a, b, a; removing a takes out only the first match,
  // leaving b, a.
  for (const auto* id : {"a", "b", "a"}) receive.dispatch(received(id));
  receive.dispatch(RemoveHistoryEntryAction{"a"});
  EXPECT_EQ(ids(*receive.state()), (std::vector<std::string>{"b", "a"}));
  // Removing an id that is not there keeps the very same state object, so nothing new is
  // published.
  const auto before = receive.state();
  receive.dispatch(RemoveHistoryEntryAction{"missing"});
  EXPECT_EQ(receive.state(), before);
  receive.dispatch(RemoveAllHistoryEntriesAction{});
  EXPECT_TRUE(receive.state()->empty());
  EXPECT_TRUE(stored("kestrow.ls_receive_history").empty());
}

TEST_F(HistoriesTest, an_add_that_cannot_be_stored_changes_nothing) {
  SendHistoryService send(persistence);
  send.dispatch(sent("kept"));
  // Putting a plain file where the directory was makes the store write fail; the add throws and
  // the state keeps only the entry already stored.
  std::filesystem::remove_all(fx.paths.executableDir);
  writeFile(fx.paths.executableDir, "");
  EXPECT_ANY_THROW(send.dispatch(sent("lost")));
  EXPECT_EQ(ids(*send.state()), std::vector<std::string>{"kept"});
}

// A list whose store step lets another action finish first, as an asynchronous write would.
class RacingList : public PersistedListNotifier<int> {
 public:
  // The lambdas capture this function's parameters by reference, so commit must run them before
  // add returns. std::exchange empties whileStoring before calling it, so the nested add runs once
  // even if commit runs the store step again.
  void add(int value, std::function<void()> whileStoring = {}) {
    commit(
        [&](const List& current) -> std::optional<List> {
          auto next = current;
          next.push_back(value);
          return next;
        },
        [&](const List& next) {
          if (whileStoring) std::exchange(whileStoring, nullptr)();
          stored = next;
        });
  }
  // The list that the store step received last.
  List stored;
};

// Add(2) runs inside the store step of add(1) and commits {2}. The expected {2, 1} means add(1)'s
// change was applied again on top of {2} and stored once more, so neither add is lost.
TEST(PersistedListNotifier, two_overlapping_adds_both_survive_in_state_and_store) {
  RacingList list;
  list.add(1, [&] { list.add(2); });
  EXPECT_EQ(*list.state(), (std::vector<int>{2, 1}));
  EXPECT_EQ(list.stored, *list.state());
}

// The listener dispatches from inside the publish of the first entry; both entries must end up in
// the state and in the store.
TEST_F(HistoriesTest, an_entry_added_while_another_is_published_is_not_lost) {
  ReceiveHistoryService receive(persistence);
  auto subscription = receive.subscribe([&](const auto& state) {
    if (state->front().id == "first") receive.dispatch(received("second"));
  });
  receive.dispatch(received("first"));
  EXPECT_EQ(ids(*receive.state()), (std::vector<std::string>{"second", "first"}));
  EXPECT_EQ(stored("kestrow.ls_receive_history").size(), 2u);
}

// Favourites reuse the history fixture's empty portable file and persistence service.
class FavoritesTest : public HistoriesTest {};

TEST_F(FavoritesTest, favourites_are_added_updated_and_removed_by_their_keys) {
  FavoritesService favorites(persistence);
  const auto a = FavoriteDevice::fromValues("FP-A", "10.0.0.2", 7826, "Desk");
  const auto b = FavoriteDevice::fromValues("FP-B", "10.0.0.3", 7826, "Phone");
  const auto a2 = FavoriteDevice::fromValues("FP-A", "10.0.0.9", 7826, "Desk again");
  EXPECT_NE(a.id, b.id);
  // Index 14 of a UUID string is its version digit, and 1 is the time-based version.
  EXPECT_EQ(a.id[14], '1') << "a time-based id";
  favorites.dispatch(AddFavoriteAction{a});
  favorites.dispatch(AddFavoriteAction{b});
  // a2 shares FP-A with a, so the list holds a, b and a2.
  favorites.dispatch(AddFavoriteAction{a2});

  auto renamed = b;
  renamed.alias = "My phone";
  renamed.customAlias = true;
  favorites.dispatch(UpdateFavoriteAction{renamed});
  // The remove action takes a fingerprint, and only the first favourite holding it goes.
  favorites.dispatch(RemoveFavoriteAction{"FP-A"});
  EXPECT_EQ(*favorites.state(), (std::vector<FavoriteDevice>{renamed, a2})) << "only the first FP-A goes";

  FavoritesService afterRestart(fx.start());
  EXPECT_EQ(*afterRestart.state(), *favorites.state());
}

TEST_F(FavoritesTest, updating_an_unknown_favourite_stores_nothing) {
  FavoritesService favorites(persistence);
  favorites.dispatch(AddFavoriteAction{FavoriteDevice::fromValues("FP", "10.0.0.2", 7826, "Desk")});
  // The file is read before the no-op actions, so any rewrite would show up in the comparison.
  const auto file = readFile(fx.portableFile());
  int notified = 0;
  auto subscription = favorites.subscribe([&](const auto&) { ++notified; });
  // fromValues gives this favourite a new id while the fingerprint stays FP, so finding no match
  // means updates are found by id.
  favorites.dispatch(UpdateFavoriteAction{FavoriteDevice::fromValues("FP", "10.0.0.2", 7826, "Other")});
  favorites.dispatch(RemoveFavoriteAction{"nobody"});
  EXPECT_EQ(notified, 0);
  EXPECT_EQ(readFile(fx.portableFile()), file);
}

TEST(FavoriteDevice, a_device_is_found_by_fingerprint_and_never_by_an_empty_one) {
  // The fields are id, fingerprint, ip, port, alias and customAlias. Two favourites share FP, and
  // the first has an empty fingerprint.
  const std::vector<FavoriteDevice> favorites{{"1", "", "10.0.0.1", 1, "blank", false},
                                              {"2", "FP", "10.0.0.2", 2, "Desk", false},
                                              {"3", "FP", "10.0.0.3", 3, "Twin", false}};
  Device device;
  device.fingerprint = "FP";
  ASSERT_NE(findDevice(favorites, device), nullptr);
  // With two matches, the first one in the list is returned.
  EXPECT_EQ(findDevice(favorites, device)->id, "2");
  device.fingerprint = "";
  // An empty fingerprint matches nothing, not even the favourite whose fingerprint is also empty.
  EXPECT_EQ(findDevice(favorites, device), nullptr);
  device.fingerprint = "OTHER";
  EXPECT_EQ(findDevice(favorites, device), nullptr);
}

TEST(FavoriteDevice, a_stored_favourite_without_custom_alias_reads_as_not_custom) {
  // The port arrives as the string "7826" and customAlias is absent; reading gives the integer
  // port and false.
  const auto favorite = fromJson<FavoriteDevice>(
      Json::parse(R"({"id":"1","fingerprint":"FP","ip":"a","port":"7826","alias":"D"})"));
  EXPECT_FALSE(favorite.customAlias);
  EXPECT_EQ(favorite.port, 7826);
  // Writing puts the port as a number and customAlias explicitly, with keys in declaration order,
  // which ordered_json keeps.
  EXPECT_EQ(toJson(favorite).dump(),
            R"({"id":"1","fingerprint":"FP","ip":"a","port":7826,"alias":"D","customAlias":false})");
}

}  // namespace
}  // namespace kestrow
