// The chat store's own reader of a chat's stored messages: a text from the database file, which
// anything with access to the file may have changed. Both of its ways read the same messages (or
// fail with the same error) as the complete reader, and nothing else escapes it. Reading what can be
// read of a text never fails, and of a text read whole gives the same messages.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/chat/msg_list_reader.h"
#include "core/model/record_mapper.h"
#include "fuzz_check.h"

using namespace kestrow;

namespace {

struct Outcome {
  std::optional<std::vector<MsgInfo>> messages;
  std::string error;
};

template <class Read>
Outcome outcome(Read read) {
  try {
    return {read(), {}};
  } catch (const DecodeError& e) {
    return {std::nullopt, e.what()};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto any = outcome([&] { return MsgListReader::readAny(text); });
  const auto read = outcome([&] { return MsgListReader::read(text); });
  FUZZ_CHECK(read.messages == any.messages);
  FUZZ_CHECK(read.error == any.error);
  // The quick pass answers only what the complete reader answers too.
  if (const auto usual = MsgListReader::readUsual(text)) FUZZ_CHECK(any.messages && *usual == *any.messages);
  const auto readable = MsgListReader::readReadable(text);
  if (read.messages) FUZZ_CHECK(readable == *read.messages);
  return 0;
}
