/*
 * Builds the update dialog from the start configuration. select picks the first notice of type 2
 * or 3, bounds its download address and raises plain http to https. content turns escaped line
 * breaks into newlines and clips the text. dialogArgs packs both for the dialog.
 */
#include "core/maker/update_notice.h"

#include "core/maker/outside_text.h"
#include "core/runtime/logger.h"
#include "core/util/url.h"

namespace kestrow {

std::optional<UpdateNotice> UpdateNotice::select(const AppConfig& config) {
  for (const auto& notice : config.messageInfos) {
    if (notice.messageType != 2 && notice.messageType != 3) continue;
    if (!notice.downloadUrl || notice.downloadUrl->empty()) return std::nullopt;
    auto bounded = boundedAddress(*notice.downloadUrl);
    if (!bounded) {
      Logger::named("AppConfig").warning("The update notice's download address is too long; no notice");
      return std::nullopt;
    }
    std::string url = std::move(*bounded);
    const auto parsed = Url::parse(url);
    const bool loopback = parsed && (parsed->host == "localhost" || parsed->host.starts_with("127."));
    if (url.starts_with("http://") && !loopback) url = "https://" + url.substr(7);
    // The notice's title becomes the message, and forced starts false.
    return UpdateNotice{clipText(notice.title.value_or(""), OutsideTextLimits::noticeChars), std::move(url),
                        false};
  }
  return std::nullopt;
}

std::string UpdateNotice::content(std::string_view message) {
  std::string out;
  out.reserve(message.size());
  for (std::size_t i = 0; i < message.size(); ++i) {
    // The escape is two characters, so i also skips the bar: "a\|b" gives "a", a newline, then
    // "b".
    if (message[i] == '\\' && i + 1 < message.size() && message[i + 1] == '|') {
      out.push_back('\n');
      ++i;
    } else {
      out.push_back(message[i]);
    }
  }
  return clipText(out, OutsideTextLimits::noticeChars, OutsideTextLimits::noticeLines);
}

bool UpdateNotice::isOpenable(std::string_view url) {
  const auto parsed = Url::parse(url);
  // A text that Url::parse rejects is never openable.
  return parsed && (parsed->scheme == "http" || parsed->scheme == "https");
}

Json UpdateNotice::dialogArgs() const {
  Json args = Json::object();
  // The message is converted only here, so the stored notice keeps its escaped form.
  args["content"] = content(message);
  args["forced"] = forced;
  args["downloadUrl"] = downloadUrl;
  return args;
}

}  // namespace kestrow
