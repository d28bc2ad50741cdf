/*
 * Tests lenient decoding of peer records. Ports, booleans, text and enumerations are read from
 * other kinds of JSON values, and unknown keys are ignored. Missing or null required keys fail
 * with a DecodeError that names the key or the dotted path to it. It also checks toDevice, which
 * fills a Device from an InfoRegisterDto, RegisterDto, InfoDto or MulticastDto plus the address
 * and fallbacks passed in, with the message's own values winning.
 */
#include <gtest/gtest.h>

#include "core/model/device.h"
#include "core/model/device_conversions.h"
#include "core/model/info_register_dto.h"
#include "core/model/multicast_dto.h"
#include "core/model/prepare_upload_request_dto.h"
#include "core/model/register_dto.h"

namespace kestrow {
namespace {

// A complete Device record that decodes; the helpers change one key at a time.
Json deviceJson() {
  return Json::parse(
      R"({"id":"d","ip":"10.0.0.2","version":"2.1","port":7826,"https":false,"fingerprint":"F",)"
      R"("alias":"A","deviceModel":"macOS","deviceType":"desktop","download":false,"scanTime":0})");
}

// Sets or adds key in the base record, then decodes it, throwing DecodeError when that value
// cannot be read.
Device deviceWith(const char* key, Json value) {
  Json json = deviceJson();
  json[key] = std::move(value);
  return fromJson<Device>(json);
}

TEST(LenientDecoding, port_reads_from_numeric_text_and_rounds_fractions_half_away_from_zero) {
  // Text is trimmed and read as a number, so 1e3 gives 1000. Halves round away from zero: 7826.5
  // gives 7827 and -2.5 gives -3.
  struct Case {
    Json raw;
    std::int64_t port;
  } cases[] = {
      {Json("7826"), 7826}, {Json(" 8080 "), 8080}, {Json(7826.5), 7827}, {Json(7826.49), 7826},
      {Json("100.5"), 101}, {Json(-2.5), -3},       {Json("1e3"), 1000},  {Json(7), 7},
  };
  for (const auto& c : cases) EXPECT_EQ(deviceWith("port", c.raw).port, c.port) << c.raw.dump();
}

TEST(LenientDecoding, a_port_that_is_no_number_fails_and_names_the_key) {
  // Hex text, nan, a boolean, an array and a number too large to be an integer all fail. The error
  // path is the bare key port.
  for (Json raw : {Json("abc"), Json(true), Json::array(), Json("0x10"), Json("nan"), Json(1e300)}) {
    try {
      deviceWith("port", raw);
      FAIL() << raw.dump();
    } catch (const DecodeError& error) {
      EXPECT_EQ(error.path(), "port") << raw.dump();
    }
  }
}

TEST(LenientDecoding, booleans_read_from_numbers_and_the_exact_text_true) {
  // Any non-zero number is true, text is true only when it is exactly true, and other kinds such
  // as an object read as false instead of failing.
  struct Case {
    Json raw;
    bool https;
  } cases[] = {
      {Json(1), true},      {Json(0), false},        {Json(-3), true},   {Json(0.5), true},
      {Json("true"), true}, {Json("TRUE"), false},   {Json("1"), false}, {Json("yes"), false},
      {Json(true), true},   {Json::object(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(deviceWith("https", c.raw).https, c.https) << c.raw.dump();
}

TEST(LenientDecoding, text_fields_read_numbers_as_their_decimal_text) {
  // Numbers and booleans become their text, so 42 gives "42".
  EXPECT_EQ(deviceWith("alias", Json(42)).alias, "42");
  EXPECT_EQ(deviceWith("alias", Json(true)).alias, "true");
}

TEST(LenientDecoding, unknown_enumeration_names_read_as_their_fallback) {
  // Names match case-sensitively. An unknown name or a value that is not text gives the fallback:
  // desktop here, and https for the protocol below.
  EXPECT_EQ(deviceWith("deviceType", "robot").deviceType, DeviceType::desktop);
  EXPECT_EQ(deviceWith("deviceType", "Mobile").deviceType, DeviceType::desktop);
  EXPECT_EQ(deviceWith("deviceType", "mobile").deviceType, DeviceType::mobile);
  EXPECT_EQ(deviceWith("deviceType", 3).deviceType, DeviceType::desktop);

  auto protocolOf = [](Json raw) {
    return fromJson<RegisterDto>(Json{{"alias", "A"}, {"fingerprint", "F"}, {"protocol", raw}}).protocol;
  };
  EXPECT_EQ(protocolOf("http"), ProtocolType::http);
  EXPECT_EQ(protocolOf("HTTP"), ProtocolType::https);
  EXPECT_EQ(protocolOf("ftp"), ProtocolType::https);
  // A null protocol stays absent rather than taking the fallback.
  EXPECT_EQ(protocolOf(nullptr), std::nullopt);
}

TEST(LenientDecoding, a_device_without_a_required_key_does_not_decode_and_names_the_key) {
  for (const char* key : {"id", "ip", "version", "port", "https", "fingerprint", "alias", "deviceType",
                          "download", "scanTime"}) {
    // Each required key is tried both removed and set to null. Both give the same message, so null
    // counts as missing.
    for (bool asNull : {false, true}) {
      Json json = deviceJson();
      if (asNull) {
        json[key] = nullptr;
      } else {
        json.erase(key);
      }
      try {
        fromJson<Device>(json);
        FAIL() << key;
      } catch (const DecodeError& error) {
        EXPECT_EQ(std::string(error.what()), std::string("Parameter ") + key + " is missing.");
      }
    }
  }
  Json json = deviceJson();
  json.erase("deviceModel");
  EXPECT_EQ(fromJson<Device>(json).deviceModel, std::nullopt);
}

TEST(LenientDecoding, unknown_keys_are_ignored) {
  Json json = deviceJson();
  json["extra"] = Json{{"nested", 1}};
  EXPECT_EQ(fromJson<Device>(json).id, "d");
}

TEST(LenientDecoding, a_nested_failure_names_the_path_of_keys) {
  const auto offer =
      Json::parse(R"({"info":{"alias":"A"},"files":{"f1":{"id":"f1","fileName":"x","size":"3",)"
                  R"("fileType":"text/plain"}}})");
  try {
    fromJson<PrepareUploadRequestDto>(offer);
    FAIL();
  } catch (const DecodeError& error) {
    // Unlike port, size must be a number, so text fails. The path joins the keys from the root
    // with dots.
    EXPECT_EQ(error.path(), "files.f1.size");
  }
  try {
    fromJson<PrepareUploadRequestDto>(Json::parse(R"({"info":{"port":1},"files":{}})"));
    FAIL();
  } catch (const DecodeError& error) {
    // With a path, what() is the path, a colon and then the message.
    EXPECT_EQ(std::string(error.what()), "info: Parameter alias is missing.");
  }
}

TEST(LenientDecoding, a_datagram_without_id_alias_or_fingerprint_does_not_decode) {
  const Json full = Json{{"id", "i"}, {"alias", "A"}, {"fingerprint", "F"}, {"announce", 1}};
  const auto dto = fromJson<MulticastDto>(full);
  // 1 reads as true through the lenient booleans, and announcement, which was not sent, stays
  // absent.
  EXPECT_EQ(dto.announce, true);
  EXPECT_EQ(dto.announcement, std::nullopt);
  for (const char* key : {"id", "alias", "fingerprint"}) {
    Json json = full;
    json.erase(key);
    EXPECT_THROW(fromJson<MulticastDto>(json), DecodeError) << key;
  }
  // A value that is not an object fails outright.
  EXPECT_THROW(fromJson<MulticastDto>(Json::array()), DecodeError);
}

TEST(DeviceConversions, missing_values_of_an_offer_take_the_fallbacks) {
  // Only alias is sent. The rest comes from the arguments or the fallbacks: an empty id and
  // fingerprint, version 1.0, desktop, no download and a scan time of 0.
  const auto info = fromJson<InfoRegisterDto>(Json{{"alias", "Sender"}});
  const Device device = toDevice(info, "10.0.0.9", 7826, true);
  EXPECT_EQ(device, (Device{.id = "",
                            .ip = "10.0.0.9",
                            .version = "1.0",
                            .port = 7826,
                            .https = true,
                            .fingerprint = "",
                            .alias = "Sender",
                            .deviceModel = std::nullopt,
                            .deviceType = DeviceType::desktop,
                            .download = false,
                            .scanTime = 0}));
}

TEST(DeviceConversions, the_message_values_win_over_the_fallbacks) {
  const RegisterDto reg{.alias = "R",
                        .version = "2.1",
                        .deviceType = DeviceType::mobile,
                        .fingerprint = "F",
                        .port = 1234,
                        .protocol = ProtocolType::http,
                        .download = true};
  // The message's port and http protocol override the 7826 and true passed in. The last two
  // arguments give id and scanTime.
  const Device registered = toDevice(reg, "10.0.0.3", 7826, true, "peer-id", 1700);
  EXPECT_EQ(registered.id, "peer-id");
  EXPECT_EQ(registered.port, 1234);
  EXPECT_FALSE(registered.https);
  EXPECT_EQ(registered.scanTime, 1700);
  EXPECT_TRUE(registered.download);

  const InfoDto info{.alias = "I", .fingerprint = "G", .id = "iid"};
  // Without a version in the message, the 1.0 fallback is used, and the port comes from the
  // argument.
  const Device probed = toDevice(info, "10.0.0.4", 9000, false);
  EXPECT_EQ(probed.id, "iid");
  EXPECT_EQ(probed.port, 9000);
  EXPECT_EQ(probed.version, "1.0");

  const MulticastDto multicast{.id = "m", .alias = "M", .fingerprint = "H", .protocol = ProtocolType::https};
  // The announced https protocol wins over the false passed in.
  const Device announced = toDevice(multicast, "10.0.0.5", 7826, false);
  EXPECT_TRUE(announced.https);
  EXPECT_EQ(announced.port, 7826);
  EXPECT_EQ(announced.ip, "10.0.0.5");
}

}  // namespace
}  // namespace kestrow
