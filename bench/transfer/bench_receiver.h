#pragma once

#include <string>

// The receiving process of the transfer benchmark: prints its port and fingerprint, receives into
// `destination` until its standard input closes, then prints its peak memory in MiB. Without
// `keepHistory` received files are not written to the receive history.
int runBenchReceiver(const std::string& destination, bool https, bool keepHistory, double (*peakMemoryMiB)());
