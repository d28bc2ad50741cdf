#pragma once

#include <optional>
#include <utility>

#include "core/maker/base_api_error_model.h"
#include "core/model/bounded_json.h"

namespace kestrow {

// What a call to the maker's services answers once its envelope is read: the envelope's data, an
// error record, or nothing.
class ApiAnswer {
 public:
  // Nothing (see none()).
  ApiAnswer() = default;
  // Nothing: an error status the caller did not ask to hear of, a refusal ("isSucceed" false), or no
  // request at all (offline).
  static ApiAnswer none() { return {}; }
  // The service accepted the request; its data may be JSON null (then `isNull()` holds as well).
  static ApiAnswer succeeded(Json data) {
    ApiAnswer a;
    a._succeeded = true;
    if (!data.is_null()) a._data = std::move(data);
    return a;
  }
  static ApiAnswer failed(BaseApiErrorModel error) {
    ApiAnswer a;
    a._error = std::move(error);
    return a;
  }

  // The envelope said yes ("statusCode" 200, "isSucceed" true), whatever its data.
  bool isSucceeded() const { return _succeeded; }
  bool isNull() const { return !_data && !_error; }
  // The data when it is not null.
  const Json* data() const { return _data ? &*_data : nullptr; }
  // The data when it is a JSON object.
  const Json* object() const { return _data && _data->is_object() ? &*_data : nullptr; }
  const BaseApiErrorModel* error() const { return _error ? &*_error : nullptr; }

 private:
  bool _succeeded = false;
  std::optional<Json> _data;
  std::optional<BaseApiErrorModel> _error;
};

}  // namespace kestrow
