// The CTest fixture step that makes the test run's TLS identities once (see test_identity.h).
#include <cstdio>
#include <exception>

#include "support/test_identity.h"

int main(int argc, char** argv) {
  try {
    kestrow::testing::writeTestIdentities(argc > 1 ? argv[1] : kestrow::testing::testIdentityFile());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "could not write the test identities: %s\n", e.what());
    return 1;
  }
  return 0;
}
