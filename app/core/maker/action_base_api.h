#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <string>

#include "core/maker/api_answer.h"
#include "core/maker/base_api.h"
#include "core/maker/buried_point_plugin.h"

namespace kestrow {

// The transport of the analytics batches: the identity in lower-camel keys, the batch and its
// operation, the envelope as BaseApi reads it. Nothing of the user (code or token) goes into a batch.
class ActionBaseApi {
 public:
  // The fixed product code of this application at the action-report service.
  static constexpr const char* productCode = "vorl";

  // `defaultAddress`: where an operation that is not an absolute address goes.
  ActionBaseApi(MakerTransportDeps deps, std::string defaultAddress);

  // "messageId", "productId", "channelNo", "platform", "timeStamp", "innerVersion", "deviceId",
  // "deviceNumber", in this order.
  Json getCommonParameters(const ConfigInfo& info) const;
  bool isNetConnected() const { return _deps.isNetConnected && _deps.isNetConnected(); }

  // Posts the batch `records` for `operation` (an absolute address, or an operation name for the
  // default address). Throws BackendError when there is no envelope to read.
  boost::asio::awaitable<ApiAnswer> post(Json records, std::string operation);

  // Reads the identity of the platform channel; it fills the gaps of the application's identity.
  void initDefaultConfig(const BuriedPointPlugin& plugin);

  // A batch counts as delivered when the service took it, or answered status -2 (its message is
  // shown then).
  static bool delivered(const ApiAnswer& answer) {
    return answer.isSucceeded() || (answer.error() && answer.error()->msgCode == -2);
  }

 private:
  void debug(const std::string& line) const;

  MakerTransportDeps _deps;
  std::string _defaultAddress;
  std::shared_ptr<const HttpClient> _client;
};

}  // namespace kestrow
