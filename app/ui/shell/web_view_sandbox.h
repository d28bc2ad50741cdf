#pragma once

#include <sys/types.h>

namespace kestrow {

// The maker's pages (the user agreement, the web log-in, customer service) open in an embedded
// browser engine. Its sandbox cannot start for the root user, and the engine then ends the whole
// process ("Running as root without --no-sandbox is not supported"). For the root user the sandbox is
// turned off before the engine first starts, with a warning in the log saying why; for every other
// user it stays on. True when it was turned off.
bool prepareWebViewSandbox(uid_t effectiveUser);

}  // namespace kestrow
