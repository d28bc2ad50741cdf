#include <gtest/gtest.h>

#include "core/model/device.h"
#include "core/model/file_dto.h"
#include "core/model/info_dto.h"
#include "core/model/info_register_dto.h"
#include "core/model/multicast_dto.h"
#include "core/model/prepare_upload_request_dto.h"
#include "core/model/prepare_upload_response_dto.h"
#include "core/model/receive_request_response_dto.h"
#include "core/model/register_dto.h"
#include "core/model/stored_security_context.h"

namespace kestrow {
namespace {

// Expected texts are written out by hand from the field tables: key order is part of the wire format.

Device sampleDevice() {
  return Device{.id = "d-1",
                .ip = "192.168.1.5",
                .version = "2.1",
                .port = 7826,
                .https = true,
                .fingerprint = "AB12",
                .alias = "Desk",
                .deviceModel = std::nullopt,
                .deviceType = DeviceType::headless,
                .download = false,
                .scanTime = 0};
}

TEST(WireRecords, device_is_written_with_all_eleven_keys_in_table_order) {
  EXPECT_EQ(toJson(sampleDevice()).dump(),
            R"({"id":"d-1","ip":"192.168.1.5","version":"2.1","port":7826,"https":true,"fingerprint":"AB12",)"
            R"("alias":"Desk","deviceModel":null,"deviceType":"headless","download":false,"scanTime":0})");
}

TEST(WireRecords, info_dto_writes_id_last_and_nulls_for_unknown_values) {
  InfoDto info{.alias = "Phone", .version = "2.1", .deviceType = DeviceType::mobile, .id = "x"};
  EXPECT_EQ(toJson(info).dump(),
            R"({"alias":"Phone","version":"2.1","deviceModel":null,"deviceType":"mobile","fingerprint":null,)"
            R"("download":null,"id":"x"})");
}

TEST(WireRecords, register_and_multicast_messages_keep_their_key_order) {
  RegisterDto reg{.alias = "A",
                  .version = "2.1",
                  .deviceModel = "macOS",
                  .deviceType = DeviceType::desktop,
                  .fingerprint = "F",
                  .port = 7826,
                  .protocol = ProtocolType::http,
                  .download = true};
  EXPECT_EQ(toJson(reg).dump(),
            R"({"alias":"A","version":"2.1","deviceModel":"macOS","deviceType":"desktop","fingerprint":"F",)"
            R"("port":7826,"protocol":"http","download":true})");

  MulticastDto announcement{.id = "i",
                            .alias = "A",
                            .version = "2.1",
                            .deviceType = DeviceType::web,
                            .fingerprint = "F",
                            .port = 1,
                            .protocol = ProtocolType::https,
                            .download = false,
                            .announcement = true,
                            .announce = true};
  EXPECT_EQ(
      toJson(announcement).dump(),
      R"({"id":"i","alias":"A","version":"2.1","deviceModel":null,"deviceType":"web","fingerprint":"F",)"
      R"("port":1,"protocol":"https","download":false,"announcement":true,"announce":true})");
}

TEST(WireRecords, upload_offer_nests_sender_and_files_in_offer_order) {
  PrepareUploadRequestDto offer;
  offer.info = InfoRegisterDto{.uuid = "u", .alias = "A", .port = 7826, .protocol = ProtocolType::https};
  offer.files.insertOrAssign("z",
                             FileDto{.id = "z", .fileName = "b.txt", .size = 3, .fileType = FileType::text});
  offer.files.insertOrAssign(
      "a", FileDto{.id = "a", .fileName = "a.PNG", .size = 10, .fileType = FileType::image});
  EXPECT_EQ(toJson(offer).dump(),
            R"({"info":{"uuid":"u","alias":"A","version":null,"deviceModel":null,"deviceType":null,)"
            R"("fingerprint":null,"port":7826,"protocol":"https","download":null},)"
            R"("files":{"z":{"id":"z","fileName":"b.txt","size":3,"fileType":"text/plain"},)"
            R"("a":{"id":"a","fileName":"a.PNG","size":10,"fileType":"image/png"}}})");

  const auto decoded = fromJson<PrepareUploadRequestDto>(toJson(offer));
  EXPECT_EQ(decoded, offer);
  EXPECT_EQ(decoded.files.keys(), (std::vector<std::string>{"z", "a"}));
}

TEST(WireRecords, upload_answer_and_web_share_answer_keep_their_key_order) {
  PrepareUploadResponseDto answer{.sessionId = "s", .files = {{"f1", "t1"}, {"f0", "t0"}}};
  EXPECT_EQ(toJson(answer).dump(), R"({"sessionId":"s","files":{"f1":"t1","f0":"t0"}})");

  ReceiveRequestResponseDto web{.info = InfoDto{.alias = "Me"}, .sessionId = "10.0.0.2"};
  web.files.insertOrAssign("f", FileDto{.id = "f", .fileName = "n", .size = 0, .fileType = FileType::other});
  EXPECT_EQ(toJson(web).dump(),
            R"({"info":{"alias":"Me","version":null,"deviceModel":null,"deviceType":null,"fingerprint":null,)"
            R"("download":null,"id":null},"sessionId":"10.0.0.2",)"
            R"("files":{"f":{"id":"f","fileName":"n","size":0,"fileType":"application/octet-stream"}}})");
}

TEST(WireRecords, security_context_round_trips_but_never_prints_its_keys) {
  StoredSecurityContext context{.privateKey = "-----BEGIN PRIVATE KEY-----secret",
                                .publicKey = "-----BEGIN PUBLIC KEY-----pub",
                                .certificate = "-----BEGIN CERTIFICATE-----cert",
                                .certificateHash = "ABCDEF"};
  EXPECT_EQ(
      toJson(context).dump(),
      R"({"privateKey":"-----BEGIN PRIVATE KEY-----secret","publicKey":"-----BEGIN PUBLIC KEY-----pub",)"
      R"("certificate":"-----BEGIN CERTIFICATE-----cert","certificateHash":"ABCDEF"})");
  EXPECT_EQ(fromJson<StoredSecurityContext>(toJson(context)), context);
  EXPECT_EQ(toString(context),
            "StoredSecurityContext(<privateKey>, <publicKey>, <certificate>, <certificateHash>)");
  std::ostringstream printed;
  printed << context;
  EXPECT_EQ(printed.str().find("secret"), std::string::npos);
}

TEST(WireRecords, upload_tokens_are_masked_in_the_text_form) {
  PrepareUploadResponseDto answer{.sessionId = "s", .files = {{"f1", "token-1"}}};
  EXPECT_EQ(toString(answer), "PrepareUploadResponseDto(sessionId: s, files: {f1: ***})");
}

TEST(WireRecords, device_text_form_follows_the_generic_rule) {
  EXPECT_EQ(toString(sampleDevice()),
            "Device(id: d-1, ip: 192.168.1.5, version: 2.1, port: 7826, https: true, fingerprint: AB12, "
            "alias: Desk, deviceModel: null, deviceType: DeviceType.headless, download: false, scanTime: 0)");
}

}  // namespace
}  // namespace kestrow
