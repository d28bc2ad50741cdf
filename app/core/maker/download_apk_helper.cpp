/*
 * Holds the single, lazily created download helper and its HTTP client.
 */
#include "core/maker/download_apk_helper.h"

#include "core/maker/base_api.h"

namespace kestrow {

DownloadApkHelper::DownloadApkHelper() : _client(BaseApi::makeClient(CertificateTrust{})) {}

DownloadApkHelper& DownloadApkHelper::instance() {
  // A function-local static is built on the first call, and that initialisation is thread-safe in
  // C++11 and later.
  static DownloadApkHelper helper;
  return helper;
}

}  // namespace kestrow
