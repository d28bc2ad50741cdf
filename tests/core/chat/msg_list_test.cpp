/*
 * Tests MsgList, a newest-first list of messages grown with pushFront. The first test checks
 * iteration order and front, back and index access across many lengths. Others check that a copy
 * stays independent and that the unread count tracks every change. The last test covers
 * addedSince, which gives how many messages a list gained at its front relative to an earlier
 * list, or nullopt for any other difference. The helper grown pushes ids 0..count-1 in order, so
 * position p holds id count-1-p.
 */
#include "core/chat/msg_list.h"

#include <gtest/gtest.h>

namespace kestrow {
namespace {

// Both id and sendTime are `id`. The default read of 1 marks the message read, and 0 makes it
// count as unread.
MsgInfo listedMessage(std::int64_t id, std::int64_t read = 1) {
  MsgInfo m;
  m.uuid = "peer";
  m.id = id;
  m.sendTime = id;
  m.isRead = read;
  m.msg = "text " + std::to_string(id);
  return m;
}

// Messages 0..count-1 added one by one, so the newest is count-1.
MsgList grown(std::size_t count, std::int64_t read = 1) {
  MsgList list;
  for (std::size_t i = 0; i < count; ++i) list.pushFront(listedMessage(static_cast<std::int64_t>(i), read));
  return list;
}

TEST(MsgList, messages_read_back_newest_first_at_every_length_the_structure_changes_shape) {
  // Includes the empty list and pairs of neighbouring lengths, so each length where the layout
  // changes is seen from both sides.
  for (const std::size_t count : {0u, 1u, 31u, 32u, 33u, 64u, 1024u, 1025u, 1056u, 1057u, 33'000u, 33'825u}) {
    const MsgList list = grown(count);
    ASSERT_EQ(list.size(), count);
    std::size_t position = 0;
    for (const auto& m : list) {
      // Ids were pushed 0..count-1, so position p must hold id count-1-p. For count 33, that is id
      // 32 at position 0 and id 0 at position 32.
      ASSERT_EQ(m.id, static_cast<std::int64_t>(count - 1 - position)) << count << " at " << position;
      ++position;
    }
    ASSERT_EQ(position, count);
    if (count > 0) {
      EXPECT_EQ(list.front().id, static_cast<std::int64_t>(count - 1));
      EXPECT_EQ(list.back().id, 0);
      // Index access in the middle: for count 31, list[15] must be id 15 (31-1-15).
      EXPECT_EQ(list[count / 2].id, static_cast<std::int64_t>(count - 1 - count / 2));
    }
  }
}

TEST(MsgList, a_copy_keeps_its_messages_while_the_original_grows_and_both_read_the_same_from_a_vector) {
  MsgList original = grown(100);
  // The copy is taken before the original grows, so pushing onto the original must leave the copy
  // at 100 messages with 99 in front.
  const MsgList copy = original;
  original.pushFront(listedMessage(100));
  EXPECT_EQ(copy.size(), 100u);
  EXPECT_EQ(copy.front().id, 99);
  EXPECT_EQ(original.front().id, 100);
  // Rebuilding from toVector gives a list equal to the copy, so equality compares contents, and
  // the one extra message makes the original unequal.
  EXPECT_EQ(MsgList(copy.toVector()), copy);
  EXPECT_NE(original, copy);
}

TEST(MsgList, the_unread_count_follows_every_change) {
  // 40 unread messages, ids 0..39.
  MsgList list = grown(40, 0);
  EXPECT_EQ(list.unread(), 40);
  // A read message leaves the unread count as it is.
  list.pushFront(listedMessage(40, 1));
  EXPECT_EQ(list.unread(), 40);
  // eraseIf returns true when it removed something. Ids 0..9 were unread, so 30 unread remain.
  EXPECT_TRUE(list.eraseIf([](const MsgInfo& m) { return m.id < 10; }));
  EXPECT_EQ(list.unread(), 30);
  EXPECT_TRUE(list.markAllRead());
  EXPECT_EQ(list.unread(), 0);
  // markAllRead returns false when nothing was unread. 41 messages minus the 10 erased leaves 31.
  EXPECT_FALSE(list.markAllRead());
  EXPECT_EQ(list.size(), 31u);
}

// What the store and the window are told: only a list that merely gained messages at the front is
// an append; anything else is written or shown anew.
TEST(MsgList, only_messages_added_at_the_front_count_as_added) {
  const MsgList base = grown(50, 0);
  struct Case {
    const char* name;
    std::function<MsgList()> make;
    std::optional<std::size_t> added;
  };
  // Each case gives the expected addedSince(base). An eraseIf that matches nothing still leaves an
  // append. A list rebuilt from base's vector gives nullopt although its contents are equal,
  // unlike the plain copy, which gives 0.
  const std::vector<Case> cases = {
      {"unchanged", [&] { return base; }, 0},
      {"three added",
       [&] {
         auto l = base;
         for (int i = 0; i < 3; ++i) l.pushFront(listedMessage(100 + i));
         return l;
       },
       3},
      {"nothing matched by a removal",
       [&] {
         auto l = base;
         l.eraseIf([](const MsgInfo&) { return false; });
         l.pushFront(listedMessage(100));
         return l;
       },
       1},
      {"one removed",
       [&] {
         auto l = base;
         l.eraseIf([](const MsgInfo& m) { return m.id == 3; });
         l.pushFront(listedMessage(100));
         l.pushFront(listedMessage(101));
         return l;
       },
       std::nullopt},
      {"marked read",
       [&] {
         auto l = base;
         l.markAllRead();
         return l;
       },
       std::nullopt},
      {"read back from a vector", [&] { return MsgList(base.toVector()); }, std::nullopt},
      {"shorter", [&] { return grown(49, 0); }, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(c.make().addedSince(base), c.added) << c.name;

  // Two lists grown apart from one: neither is the other with messages added.
  auto a = base;
  a.pushFront(listedMessage(200));
  auto b = base;
  b.pushFront(listedMessage(300));
  b.pushFront(listedMessage(301));
  // Both lists grew from base but neither extends the other, so both directions give nullopt.
  EXPECT_EQ(b.addedSince(a), std::nullopt);
  EXPECT_EQ(a.addedSince(b), std::nullopt);
  // Against an empty list, all 52 messages (50 plus 2) count as added.
  EXPECT_EQ(b.addedSince(MsgList()), 52u);
}

}  // namespace
}  // namespace kestrow
