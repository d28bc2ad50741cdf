/*
 * Writes an error record as JSON, with null for an absent code or message.
 */
#include "core/maker/base_api_error_model.h"

namespace kestrow {

Json BaseApiErrorModel::toJson() const {
  Json out = Json::object();
  out["msgCode"] = msgCode ? Json(*msgCode) : Json();
  out["message"] = message ? Json(*message) : Json();
  return out;
}

}  // namespace kestrow
