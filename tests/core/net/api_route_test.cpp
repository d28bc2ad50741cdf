#include "core/protocol/api_route.h"

#include <gtest/gtest.h>

namespace kestrow {
namespace {

Device peer(std::string ip, std::int64_t port, bool https, std::string version) {
  Device device;
  device.ip = std::move(ip);
  device.port = port;
  device.https = https;
  device.version = std::move(version);
  return device;
}

TEST(ApiRoute, version_one_peers_get_v1_paths_and_every_other_version_v2) {
  struct Case {
    ApiRoute route;
    std::string version;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {ApiRoute::prepareUpload, "1.0", "http://10.0.0.5:7826/api/Zephrin/v1/send-request"},
      {ApiRoute::upload, "1.0", "http://10.0.0.5:7826/api/Zephrin/v1/send"},
      {ApiRoute::prepareUpload, "2.1", "http://10.0.0.5:7826/api/Zephrin/v2/prepare-upload"},
      {ApiRoute::upload, "1.0.0", "http://10.0.0.5:7826/api/Zephrin/v2/upload"},
      {ApiRoute::cancel, "1", "http://10.0.0.5:7826/api/Zephrin/v2/cancel"},
      {ApiRoute::registerRoute, "2.0", "http://10.0.0.5:7826/api/Zephrin/v2/register"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(target(c.route, peer("10.0.0.5", 7826, false, c.version)), c.expected) << c.version;
  }
}

TEST(ApiRoute, default_port_is_left_out_and_ipv6_hosts_are_bracketed) {
  EXPECT_EQ(target(ApiRoute::info, peer("10.0.0.5", 443, true, "2.1")),
            "https://10.0.0.5/api/Zephrin/v2/info");
  EXPECT_EQ(target(ApiRoute::info, peer("10.0.0.5", 80, false, "2.1")),
            "http://10.0.0.5/api/Zephrin/v2/info");
  EXPECT_EQ(target(ApiRoute::info, peer("10.0.0.5", 80, true, "2.1")),
            "https://10.0.0.5:80/api/Zephrin/v2/info");
  EXPECT_EQ(target(ApiRoute::info, peer("fe80::1", 7826, true, "2.1")),
            "https://[fe80::1]:7826/api/Zephrin/v2/info");
  EXPECT_EQ(targetRaw(ApiRoute::info, "10.0.0.5", 443, true), "https://10.0.0.5:443/api/Zephrin/v1/info");
}

TEST(ApiRoute, query_keeps_its_order_and_is_escaped_and_absent_query_leaves_no_question_mark) {
  const auto device = peer("10.0.0.5", 7826, false, "2.1");
  EXPECT_EQ(target(ApiRoute::cancel, device), "http://10.0.0.5:7826/api/Zephrin/v2/cancel");
  EXPECT_EQ(
      target(ApiRoute::upload, device,
             QueryParameters{{"sessionId", "s 1"}, {"fileId", "a&b"}, {"token", "t=1"}, {"isChat", "false"}}),
      "http://10.0.0.5:7826/api/Zephrin/v2/upload?sessionId=s+1&fileId=a%26b&token=t%3D1&isChat=false");
}

TEST(ApiRoute, raw_show_target_on_loopback_uses_v1_path_and_port) {
  EXPECT_EQ(targetRaw(ApiRoute::show, "127.0.0.1", 7826, false), "http://127.0.0.1:7826/api/Zephrin/v1/show");
  EXPECT_EQ(toString(ApiRoute::registerRoute), "ApiRoute.register");
  EXPECT_EQ(toString(ApiRoute::pinRegister), "ApiRoute.pinRegister");
}

TEST(Url, parses_what_the_clients_send_to_and_refuses_the_rest) {
  auto url = Url::parse("https://[fe80::1]:7826/api/x?a=1#frag");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->host, "fe80::1");
  EXPECT_EQ(url->port, 7826);
  EXPECT_EQ(url->target, "/api/x?a=1");
  EXPECT_EQ(Url::parse("http://10.0.0.5")->target, "/");
  EXPECT_EQ(Url::parse("http://10.0.0.5")->port, 80);
  for (const auto* bad :
       {"ftp://x/", "http://", "http://x:0/", "http://x:70000/", "http://u@x/", "10.0.0.5:80"}) {
    EXPECT_FALSE(Url::parse(bad)) << bad;
  }
  EXPECT_EQ(decodeQuery("a=1&b=x+y%21&a=2&flag")["a"], "2");
  EXPECT_EQ(decodeQuery("b=x+y%21")["b"], "x y!");
  // A percent sign without two hexadecimal digits after it stays as it is.
  const std::pair<std::string_view, std::string_view> components[] = {
      {"", ""},         {"plain", "plain"}, {"a%", "a%"}, {"%4", "%4"},     {"%zz1", "%zz1"},
      {"%41%42", "AB"}, {"%2B+", "+ "},     {"++", "  "}, {"x%%41", "x%A"}, {"%c3%A9", "\xc3\xa9"}};
  for (const auto& [encoded, decoded] : components)
    EXPECT_EQ(decodeQueryComponent(encoded), decoded) << encoded;
  EXPECT_EQ(maskQueryValues("http://h/p?pin=1&x=2&token=abc", {"pin", "token"}),
            "http://h/p?pin=***&x=2&token=***");
}

}  // namespace
}  // namespace kestrow
