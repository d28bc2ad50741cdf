#include "core/util/uuid.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <set>
#include <string>
#include <thread>

namespace kestrow {
namespace {

const std::regex v4Shape("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

// Ids serve as upload tokens: each is new, across the blocks of random bytes and across threads.
TEST(UuidTest, v4_ids_have_the_standard_shape_and_never_repeat) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string id = Uuid::v4();
    ASSERT_TRUE(std::regex_match(id, v4Shape)) << id;
    ASSERT_TRUE(seen.insert(id).second) << id;
  }
  std::set<std::string> other;
  std::thread([&] {
    for (int i = 0; i < 1000; ++i) other.insert(Uuid::v4());
  }).join();
  for (const auto& id : other) EXPECT_FALSE(seen.contains(id)) << id;
}

// A forked child must not hand out the ids its parent will.
TEST(UuidTest, a_forked_child_draws_other_ids_than_its_parent) {
  (void)Uuid::v4();  // the parent has a block under way
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::string id = Uuid::v4();
    (void)!::write(pipeFds[1], id.data(), id.size());
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  const std::string mine = Uuid::v4();
  char buffer[64];
  const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
  ::close(pipeFds[0]);
  ::waitpid(child, nullptr, 0);
  ASSERT_EQ(n, 36);
  EXPECT_NE(std::string(buffer, 36), mine);
}

}  // namespace
}  // namespace kestrow
