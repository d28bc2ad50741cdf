#include "hostile_fixture.h"

namespace kestrow::hostile {
namespace {

// {"info": ..., "files": {"a": {..., "metadata": [[[ ... ]]]}}}: a valid offer but for one value
// nested `depth` deep.
std::string deeplyNestedOffer(std::size_t depth) {
  std::string body = offer({{"a", "a.txt", 3}});
  const std::string marker = R"("size":3)";
  const auto at = body.find(marker) + marker.size();
  body.insert(at, ",\"metadata\":" + std::string(depth, '[') + std::string(depth, ']'));
  return body;
}

// A valid offer followed by `count` more keys in the same object.
std::string offerWithKeys(std::size_t count) {
  std::string body = offer({{"a", "a.txt", 3}});
  body.pop_back();  // the closing brace
  body.reserve(body.size() + count * 14);
  for (std::size_t i = 0; i < count; ++i) body += ",\"k" + std::to_string(i) + "\":0";
  body += '}';
  return body;
}

TEST_F(HostileTest, deeply_nested_offer_is_refused_and_the_receiver_survives) {
  start();
  const std::string body = deeplyNestedOffer(48'000);
  ASSERT_GT(body.size(), 95'000u);

  const Reply reply = post(hostileDevice, offerPath, body);

  EXPECT_EQ(reply.status, 400) << reply.body;
  ASSERT_TRUE(receiver->alive());
  offerAccepted(honestDevice, {{"a", "a.txt", 3}});
}

TEST_F(HostileTest, offer_with_160000_keys_is_answered_without_stalling_the_receiver) {
  start();
  const Reply reply = post(hostileDevice, offerPath, offerWithKeys(160'000), 10s);

  ASSERT_FALSE(reply.timedOut) << "no answer within 10 s";
  EXPECT_GE(reply.status, 400) << reply.body;
  EXPECT_LT(reply.status, 500) << reply.body;
  ASSERT_TRUE(receiver->alive());
  offerAccepted(honestDevice, {{"a", "a.txt", 3}});
}

}  // namespace
}  // namespace kestrow::hostile
