#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrow {

// The only two methods the transfer server routes; anything else is answered like an unknown path.
enum class HttpMethod { get, post };

// The exact request-line text a request must carry to match: "GET", "POST".
std::string_view methodText(HttpMethod method);
// Exact, case-sensitive: "get" or "HEAD" match nothing.
std::optional<HttpMethod> methodFromText(std::string_view text);
// "HttpMethod.get"
std::string toString(HttpMethod method);

}  // namespace kestrow
