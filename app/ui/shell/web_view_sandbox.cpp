#include "shell/web_view_sandbox.h"

#include <QtGlobal>

#include "core/runtime/logger.h"

namespace kestrow {

bool prepareWebViewSandbox(uid_t effectiveUser) {
  if (effectiveUser != 0) return false;
  // Read by the engine when it first starts, which is when the first web page opens.
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  Logger::named("Init").warning(
      "Running as root: the web pages open without the browser engine's sandbox, which cannot start "
      "for root (run Kestrow as an ordinary user to keep it)");
  return true;
}

}  // namespace kestrow
