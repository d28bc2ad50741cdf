/*
 * Locates the code reading module, loads it at run time and asks its exported function for a
 * reader. Any failure along the way becomes a readable error, which is logged under "Scan" and
 * returned in place of a reader.
 */
#include "pages/pairing/receive_scan_code/code_reader_module.h"

#include <dlfcn.h>

#include <QFileInfo>
#include <QLibrary>

#include "core/runtime/logger.h"

namespace kestrow {

QString CodeReaderModule::defaultPath() {
  Dl_info info{};
  // dladdr on one of this library's own functions gives the path of the file holding it; if that
  // fails, the bare file name is left to the loader's search path.
  if (dladdr(reinterpret_cast<void*>(&CodeReaderModule::defaultPath), &info) == 0 || !info.dli_fname)
    return QStringLiteral("libkestrow_code_reader.so");
  return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() + "/libkestrow_code_reader.so";
}

CodeReaderModule::Loaded CodeReaderModule::load(const QString& path, bool useCamera) {
  Loaded loaded;
  // The QLibrary object is destroyed at return without unload(), so the library stays loaded.
  QLibrary library(path);
  QString why;
  if (!QFileInfo::exists(path)) {
    why = QStringLiteral("%1 is missing").arg(path);
  } else if (!library.load()) {
    why = QStringLiteral("%1 could not be loaded (%2)").arg(path, library.errorString());
  } else if (auto create = reinterpret_cast<CreateCodeReader>(library.resolve(createCodeReaderSymbol));
             !create) {
    why = QStringLiteral("%1 is not the code reading module").arg(path);
  } else if (CodeReader* reader = create(useCamera)) {
    loaded.reader.reset(reader);
    return loaded;
  } else {
    why = QStringLiteral("%1 made no reader").arg(path);
  }
  loaded.error = QStringLiteral("Reading QR codes is not available: ") + why;
  Logger::named("Scan").warning(loaded.error.toStdString());
  return loaded;
}

}  // namespace kestrow
