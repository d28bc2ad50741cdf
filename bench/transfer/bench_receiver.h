#pragma once

#include <string>

// The receiving process of the transfer benchmark: prints its port and fingerprint, receives into
// `destination` until its standard input closes, then prints its peak memory in MiB.
int runBenchReceiver(const std::string& destination, bool https, double (*peakMemoryMiB)());
