#pragma once

#include <string>

// The receiving process of the transfer benchmark: prints its port and fingerprint, receives into
// `destination` until its standard input closes, then prints its peak memory in MiB. A line "mark"
// on its standard input starts the peak anew and is answered with the memory in use. Without
// `keepHistory` received files are not written to the receive history.
int runBenchReceiver(const std::string& destination, bool https, bool keepHistory, double (*peakMemoryMiB)(),
                     double (*markMemoryMiB)());
