#pragma once

#include <boost/asio/awaitable.hpp>
#include <string>
#include <vector>

#include "core/maker/action_base_api.h"
#include "core/maker/buried_point_model.h"
#include "core/runtime/clock.h"

namespace kestrow {

// The upload requests of the analytics client.
class BuriedPointApi {
 public:
  // `traceAddress`: where batches go while no upload address is set.
  BuriedPointApi(ActionBaseApi& transport, const Clock& clock, std::string traceAddress)
      : _transport(transport), _clock(clock), _traceAddress(std::move(traceAddress)) {}

  // Sends the events as one batch (records in their order, each with the time of sending). True when
  // the batch was delivered (see ActionBaseApi::delivered); false on any failure.
  boost::asio::awaitable<bool> requestUploadBuriedPoint(std::vector<BuriedPointModel> events,
                                                        std::string uploadUrl);
  // Sends the start record alone; false on any failure.
  boost::asio::awaitable<bool> requestCommonParams(std::string uploadUrl);

  // The start record: "type" 0, every text empty, both times the time of building it.
  static Json startRecord(std::int64_t now);

 private:
  boost::asio::awaitable<bool> send(Json records, const std::string& uploadUrl);

  ActionBaseApi& _transport;
  const Clock& _clock;
  std::string _traceAddress;
};

}  // namespace kestrow
