/*
 * Keeps one JSON object in memory and mirrors it to a file that is rewritten whole on every set.
 */
#include "core/maker/json_file_store.h"

#include <sys/stat.h>

#include "core/persistence/atomic_file.h"
#include "core/runtime/logger.h"

namespace kestrow {

JsonFileStore::JsonFileStore(std::filesystem::path file) : _file(std::move(file)) {
  const auto text = AtomicFile::read(_file);
  // An empty file is treated like a missing one.
  if (text && !text->empty()) {
    try {
      auto content = readBoundedJson(*text);
      if (!content.is_object()) throw std::invalid_argument("not a JSON object");
      _content = std::move(content);
      return;
    } catch (const std::exception& e) {
      auto aside = _file;
      aside += ".corrupt";
      Logger::named("localStorage").warning("Unreadable store moved aside to " + aside.string(), e.what());
      // After the move, write() below creates a fresh "{}" file in its place.
      std::filesystem::rename(_file, aside);
    }
  }
  write();
}

Json JsonFileStore::get(const std::string& key) const {
  const auto it = _content.find(key);
  return it == _content.end() ? Json() : *it;
}

void JsonFileStore::set(const std::string& key, Json value) {
  _content[key] = std::move(value);
  write();
}

void JsonFileStore::write() const {
  // Writes a compact dump in which invalid UTF-8 is replaced rather than throwing. The file is
  // readable and writable by its owner only.
  AtomicFile::write(_file, _content.dump(-1, ' ', false, Json::error_handler_t::replace), S_IRUSR | S_IWUSR,
                    true);
}

}  // namespace kestrow
