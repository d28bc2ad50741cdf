#include <gtest/gtest.h>

#include <deque>

#include "core/persistence/receive_history_service.h"
#include "support/persistence_fixture.h"

namespace kestrow {
namespace {

// A burst of additions is stored once per write-behind period, never lost, and flushed at shutdown.
TEST(HistoryWriteBehind, a_burst_of_additions_is_stored_once_and_nothing_is_lost) {
  testing::PersistenceFixture fixture;
  auto persistence = fixture.start();
  ReceiveHistoryService history(persistence);
  std::vector<std::pair<std::chrono::milliseconds, Task>> timers;
  history.storeAdditionsEvery(
      [&](std::chrono::milliseconds d, Task t) { timers.emplace_back(d, std::move(t)); },
      std::chrono::milliseconds(200));

  // Listeners see the first addition at once and the rest of the burst together when it ends.
  std::vector<std::size_t> published;
  auto subscription = history.subscribe([&](const auto& list) { published.push_back(list->size()); });
  for (int i = 0; i < 50; ++i) {
    AddHistoryEntryAction add;
    add.id = "e" + std::to_string(i);
    add.fileName = "f" + std::to_string(i) + ".txt";
    history.dispatch(add);
  }
  EXPECT_EQ(published, std::vector<std::size_t>{1});
  EXPECT_TRUE(persistence->getReceiveHistory().empty()) << "and stored later, together";
  ASSERT_EQ(timers.size(), 1u);
  EXPECT_EQ(timers[0].first, std::chrono::milliseconds(200));
  timers[0].second();
  EXPECT_EQ(published, (std::vector<std::size_t>{1, 50}));
  EXPECT_EQ(persistence->getReceiveHistory().size(), 50u);
  EXPECT_EQ(persistence->getReceiveHistory().front().id, "e49") << "newest first";

  AddHistoryEntryAction last;
  last.id = "late";
  last.fileName = "late.txt";
  history.dispatch(last);
  history.flush();  // shutdown before the timer fires
  EXPECT_EQ(persistence->getReceiveHistory().front().id, "late");
  EXPECT_EQ(ReceiveHistoryService(persistence).state()->size(), 51u);
}

// A burst longer than the list keeps only its newest entries, in order, and holds no more meanwhile.
TEST(HistoryWriteBehind, a_burst_longer_than_the_list_keeps_its_newest_entries) {
  testing::PersistenceFixture fixture;
  auto persistence = fixture.start();
  ReceiveHistoryService history(persistence);
  std::vector<Task> timers;
  history.storeAdditionsEvery([&](std::chrono::milliseconds, Task t) { timers.push_back(std::move(t)); },
                              std::chrono::milliseconds(1000));
  const int count = static_cast<int>(historyLimit) + 700;
  for (int i = 0; i < count; ++i) {
    AddHistoryEntryAction add;
    add.id = "e" + std::to_string(i);
    history.dispatch(add);
  }
  ASSERT_EQ(timers.size(), 1u);
  timers[0]();
  const auto stored = persistence->getReceiveHistory();
  ASSERT_EQ(stored.size(), historyLimit);
  EXPECT_EQ(stored.front().id, "e" + std::to_string(count - 1));
  EXPECT_EQ(stored.back().id, "e" + std::to_string(count - static_cast<int>(historyLimit)));
  EXPECT_EQ(*history.state(), stored);
}

}  // namespace
}  // namespace kestrow
