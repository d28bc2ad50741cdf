#pragma once

#include <memory>

#include "core/net/http/http_client.h"

namespace kestrow {

// The download helper of the upgrade library: one instance, made on first use, holding its HTTP
// client. On the desktop the update notice only opens the download page, so it downloads nothing.
class DownloadApkHelper {
 public:
  static DownloadApkHelper& instance();

  const HttpClient& client() const { return *_client; }

 private:
  DownloadApkHelper();
  std::shared_ptr<const HttpClient> _client;
};

}  // namespace kestrow
