/*
 * Builds analytics upload records and posts them through ActionBaseApi, turning every outcome into
 * a delivered flag. Each record is stamped with the clock at upload time. The common-parameters
 * request sends a single start record of type 0.
 */
#include "core/maker/buried_point_api.h"

#include "core/maker/string_utils.h"
#include "core/runtime/logger.h"

namespace kestrow {

Json BuriedPointApi::startRecord(std::int64_t now) {
  BuriedPointModel empty;
  empty.eventTime = now;
  Json record = empty.toUploadRecord(now);
  // The type is set after toUploadRecord, so it overrides whatever type the empty model writes.
  record["type"] = 0;
  return record;
}

boost::asio::awaitable<bool> BuriedPointApi::requestUploadBuriedPoint(std::vector<BuriedPointModel> events,
                                                                      std::string uploadUrl) {
  Json records = Json::array();
  // The clock is read once per event at upload time, not once for the whole batch.
  for (const auto& event : events) records.push_back(event.toUploadRecord(_clock.nowMillis()));
  auto sending = send(std::move(records), uploadUrl);
  co_return co_await std::move(sending);
}

boost::asio::awaitable<bool> BuriedPointApi::requestCommonParams(std::string uploadUrl) {
  auto sending = send(Json::array({startRecord(_clock.nowMillis())}), uploadUrl);
  co_return co_await std::move(sending);
}

boost::asio::awaitable<bool> BuriedPointApi::send(Json records, const std::string& uploadUrl) {
  try {
    auto posting =
        _transport.post(std::move(records), StringUtils::isNull(uploadUrl) ? _traceAddress : uploadUrl);
    co_return ActionBaseApi::delivered(co_await std::move(posting));
  } catch (const std::exception& e) {
    Logger::named("BuriedPointApi").fine(e.what());
    co_return false;
  }
}

}  // namespace kestrow
