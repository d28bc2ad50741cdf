/*
 * Checks that offers too deep or too wide to parse are each answered 400 "Request body malformed"
 * without creating a session, and that the receiver still takes an ordinary offer right after
 * them.
 */
#include <gtest/gtest.h>

#include "receive_session_fixture.h"
#include "support/json_texts.h"

namespace kestrow {
namespace {

using namespace receivetest;

TEST_F(ReceiveSessionTest, a_deeply_nested_or_huge_offer_is_refused_and_the_receiver_keeps_answering) {
  struct Case {
    std::string name;
    std::string path;
    std::string body;
  };
  // The same deep body is sent to both the v2 prepare-upload and the v1 send-request routes, and a
  // wide body with many keys goes to the v2 route.
  const std::vector<Case> cases = {
      {"deep v2", "/api/Zephrin/v2/prepare-upload", testing::deeplyNestedObject(48'000)},
      {"deep v1", "/api/Zephrin/v1/send-request", testing::deeplyNestedObject(48'000)},
      {"many keys", "/api/Zephrin/v2/prepare-upload", testing::offerWithKeys(160'000)},
  };
  for (const auto& c : cases) {
    const auto refused = post(c.path, c.body);
    EXPECT_EQ(refused.status, 400) << c.name;
    EXPECT_EQ(refused.message(), "Request body malformed") << c.name;
    EXPECT_FALSE(session()) << c.name;
  }
  // The single answer is queued after the loop, so the refused offers never consume it.
  ui.answers.push_back(selectionOf({{"f1", "after.txt"}}));
  const auto offered = post("/api/Zephrin/v2/prepare-upload", offer({{"f1", "after.txt", 5}}));
  EXPECT_EQ(offered.status, 200) << offered.body;
}

}  // namespace
}  // namespace kestrow
