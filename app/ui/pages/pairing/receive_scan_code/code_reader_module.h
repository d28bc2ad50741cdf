#pragma once

#include <QString>
#include <memory>

#include "pages/pairing/receive_scan_code/code_reader.h"

namespace kestrow {

// Loads the code reading module (see CodeReader) and makes readers from it. The library is loaded once
// and never unloaded: readers and the frames they decode run its code until the end of the run.
class CodeReaderModule {
 public:
  struct Loaded {
    std::unique_ptr<CodeReader> reader;
    // Why there is no reader (the module is missing or is not ours), for a person to read.
    QString error;
  };

  // The module beside the library of this program, where the build and the installation put it.
  static QString defaultPath();
  static Loaded load(const QString& path, bool useCamera);
};

}  // namespace kestrow
