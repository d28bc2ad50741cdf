#include <fmt/format.h>

#include "core/maker/base_api.h"
#include "core/maker/outside_text.h"

// The envelope reader on its own: it reads what the service sends, and the fuzz targets link it
// without the HTTP client.
namespace kestrow {

ApiAnswer BaseApi::readEnvelope(const std::string& body, const std::string& url, bool showErrorMessage,
                                const std::function<void(const std::string&)>& showToast) {
  Json envelope;
  try {
    envelope = readBoundedJson(body);
  } catch (const std::exception& e) {
    throw BackendError(fmt::format("Malformed answer: {}", e.what()), url);
  }
  if (!envelope.is_object()) throw BackendError("Malformed answer: not a JSON object", url);
  std::optional<std::string> message;
  if (const auto it = envelope.find("message"); it != envelope.end() && !it->is_null()) {
    if (!it->is_string()) throw BackendError("Malformed answer: \"message\" is not a text", url);
    // Shown as a toast and kept in the error record: bounded here, where it is read.
    message = clipText(it->get<std::string>(), OutsideTextLimits::messageChars);
  }
  std::optional<std::int64_t> status;
  if (const auto it = envelope.find("statusCode"); it != envelope.end() && it->is_number_integer()) {
    status = it->get<std::int64_t>();
  }
  auto toast = [&] {
    if (showToast && message && !message->empty()) showToast(*message);
  };
  if (status == 200) {
    const auto succeeded = envelope.find("isSucceed");
    if (succeeded == envelope.end() || !succeeded->is_boolean()) {
      throw BackendError("Malformed answer: \"isSucceed\" is not a boolean", url);
    }
    if (succeeded->get<bool>()) {
      const auto data = envelope.find("data");
      return ApiAnswer::succeeded(data == envelope.end() ? Json() : *data);
    }
    if (showErrorMessage) toast();
    return ApiAnswer::none();
  }
  if (status == -2 || showErrorMessage) {
    toast();
    return ApiAnswer::failed(BaseApiErrorModel{status, message});
  }
  return ApiAnswer::none();
}

}  // namespace kestrow
