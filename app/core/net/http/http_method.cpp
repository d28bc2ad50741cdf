/*
 * Converts HttpMethod to request-line text and to a debug name, and back; each conversion tests
 * only for get, so post is the other branch.
 */
#include "core/net/http/http_method.h"

namespace kestrow {

std::string_view methodText(HttpMethod method) {
  return method == HttpMethod::get ? "GET" : "POST";
}

std::optional<HttpMethod> methodFromText(std::string_view text) {
  if (text == "GET") return HttpMethod::get;
  if (text == "POST") return HttpMethod::post;
  return std::nullopt;
}

std::string toString(HttpMethod method) {
  return method == HttpMethod::get ? "HttpMethod.get" : "HttpMethod.post";
}

}  // namespace kestrow
